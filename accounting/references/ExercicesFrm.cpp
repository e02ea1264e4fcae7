#include "accounting/references/ExercicesFrm.h"

#include "accounting/references/ExercicesDM.h"
#include "framework/forms/ZEPHDBActions.h"
#include "platform/data/DataSet.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/HelpFile.h"
#include "ui_ExercicesFrm.h"

TExercices_Frm::TExercices_Frm(TGlobalDataModule &globals, QWidget *parent)
    : rz::RecordEditForm(new TExercices_DM(globals), parent), m_ui(std::make_unique<Ui::ExercicesFrm>())
{
    setWindowTitle(QStringLiteral("Exercices"));
    setMinimumSize(520, 400);
    rz::setHelpContext(this, HelpContext);
    m_ui->setupUi(dataBox());

    rz::DataSet *ds = &Exercices_DM().cldsMain();
    m_ui->edDebut->setDataSet(ds);
    m_ui->edDebut->setDataField(QStringLiteral("Début"));
    m_ui->edFin->setDataSet(ds);
    m_ui->edFin->setDataField(QStringLiteral("Fin"));
    m_ui->cbClos->setDataSet(ds);
    m_ui->cbClos->setDataField(QStringLiteral("Clos"));
    m_ui->edNote->setDataSet(ds);
    m_ui->edNote->setDataField(QStringLiteral("Note"));
    setFirstEdit(m_ui->edDebut);

    // "Ajouter" stays available on a closed year, whose row is read-only:
    // it lifts that state, then appends.
    auto *append = static_cast<TZEPHDataSetAppend *>(appendAction());
    append->onUpdate = [](const rz::DataSet &d) { return d.isActive() && d.state() == rz::DataSetState::Browse; };
    append->onExecute = [append](rz::DataSet &d) {
        if (QWidget *edit = append->FocusToControl())
            edit->setFocus();
        d.setReadOnly(false);
        d.append();
    };
    append->updateTarget();
}

TExercices_Frm::~TExercices_Frm() = default;

TExercices_DM &TExercices_Frm::Exercices_DM() const
{
    return static_cast<TExercices_DM &>(module());
}

bool TExercices_Frm::FormCloseQuery()
{
    if (!RecordEditForm::FormCloseQuery())
        return false;
    bool mayClose = false;
    rz::runGuarded([&] {
        TExercices_DM &years = Exercices_DM();
        if (!years.CheckIfExercicesJoined()) {
            // The window stays open either way, so that the user sees the years.
            if (TExercices_DM::AskCreateMissingYears())
                years.JoinExercices();
            return;
        }
        years.CheckAnnuiteIdEx();
        years.CheckExercBoundModified();
        mayClose = true;
    });
    return mayClose;
}
