/*
 * Shows the save-as dialog for a report and, on OK, decides between saving over the current report
 * and copying it under a new name first. The OK button is enabled only while the trimmed name is
 * not blank. accept() treats a name equal to the initial one, ignoring case and surrounding
 * blanks, as the same report. Any other name goes through copyUnder(), which asks the data module
 * to check the name, set the standard flag and create the copy. If that check or write fails,
 * copyUnder() undoes its changes and the dialog stays open.
 */
#include "reports/repository/ZEPHFR4SaveAsFrm.h"

#include "platform/data/DataSet.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/ExceptionGuard.h"
#include "reports/repository/RepositoryColumns.h"
#include "reports/repository/ZEPHReportsManagerDM.h"

#include "ui_ZEPHFR4SaveAsFrm.h"

#include <QtWidgets/QPushButton>

using rz::reportcol::IdLayout;

TZEPHFR4SaveAs_Frm::TZEPHFR4SaveAs_Frm(TZEPHReportsManager_DM &dm, const QString &initialName, int maxLength,
                                       QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::ZEPHFR4SaveAsFrm>()), m_dm(dm), m_initialName(initialName),
      m_finalName(initialName)
{
    ui->setupUi(this);
    rz::addOkCancelButtons(ui->buttons, this);
    // The box is offered only in administration mode, and copyUnder() checks AdminMode() again, so
    // a hidden box never asks for a standard copy.
    ui->chkStandard->setVisible(dm.AdminMode());
    ui->chkStandard->setChecked(false);
    // A maxLength of zero or less falls back to 30 characters.
    ui->edDescription->setMaxLength(maxLength > 0 ? maxLength : 30);
    ui->edDescription->setText(initialName);
    ui->edDescription->selectAll();
    const auto enableOk = [this] { OkButton()->setEnabled(!ui->edDescription->text().trimmed().isEmpty()); };
    connect(ui->edDescription, &QLineEdit::textChanged, this, enableOk);
    // The text was set before the connection was made, so its textChanged never reached enableOk;
    // this call sets the initial state.
    enableOk();
    adjustSize();
}

TZEPHFR4SaveAs_Frm::~TZEPHFR4SaveAs_Frm() = default;

QLineEdit *TZEPHFR4SaveAs_Frm::DescriptionEdit() const
{
    return ui->edDescription;
}

QCheckBox *TZEPHFR4SaveAs_Frm::StandardBox() const
{
    return ui->chkStandard;
}

QPushButton *TZEPHFR4SaveAs_Frm::OkButton() const
{
    // The button is found by its object name among the button box's children.
    return ui->buttons->findChild<QPushButton *>(QStringLiteral("btnOK"));
}

void TZEPHFR4SaveAs_Frm::accept()
{
    const QString typed = ui->edDescription->text().trimmed();
    if (typed.isEmpty())
        return;
    // For example, an initial " Ventes " and a typed "ventes" match here: m_finalName keeps "
    // Ventes " exactly, and m_copied stays false.
    if (typed.compare(m_initialName.trimmed(), Qt::CaseInsensitive) == 0) {
        // The same report: the save goes over it under its own name.
        m_finalName = m_initialName;
        QDialog::accept();
        return;
    }
    // When the copy is refused, the dialog stays open with the typed text so the name can be
    // changed.
    if (!copyUnder(typed))
        return;
    m_copied = true;
    m_finalName = typed;
    QDialog::accept();
}

bool TZEPHFR4SaveAs_Frm::copyUnder(const QString &name)
{
    rz::DataSet &layouts = m_dm.cldsReportLayout();
    // The source record's ID is remembered so abandon() can return the cursor to it; it stays null
    // when the dataset is empty, and then no relocation is tried.
    const QVariant sourceID = layouts.isEmpty() ? QVariant() : layouts.fieldByName(IdLayout).value();
    // Whatever refuses the copy (the name among the objects of its type and
    // standard number, or the write), nothing of it stays: the dialog stays
    // open on the report as it was.
    const auto abandon = [&] {
        m_dm.SetStdRequired(false);
        if (layouts.state() == rz::DataSetState::Insert)
            layouts.cancel();
        if (layouts.hasPendingChanges())
            layouts.cancelUpdates();
        if (sourceID.isValid())
            layouts.locate(IdLayout, sourceID);
    };
    bool copied = false;
    const bool ran = rz::runGuarded([&] {
        try {
            m_dm.CheckReportObjectExist(layouts, name);
            m_dm.SetStdRequired(m_dm.AdminMode() && ui->chkStandard->isChecked());
            m_dm.CreateNewReportAs(name);
        } catch (...) {
            abandon();
            throw;
        }
        // Success is judged from the dataset: it is back in Browse, nothing is pending, and the
        // cursor sits on a record whose ID differs from the source's, which is the new copy.
        copied = layouts.state() == rz::DataSetState::Browse && !layouts.hasPendingChanges() &&
                 layouts.fieldByName(IdLayout).value() != sourceID;
        if (!copied) // the write failed and said why
            abandon();
    });
    // Both the guarded run's result and the copy check must hold; the exception rethrown above is
    // left to runGuarded.
    return ran && copied;
}
