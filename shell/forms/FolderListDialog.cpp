#include "shell/forms/FolderListDialog.h"

#include "platform/data/DataSet.h"
#include "platform/databind/DBGrid.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/LogPanel.h"
#include "shell/AdminDM.h"
#include "ui_FolderListDialog.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyle>

namespace rz {

FolderListDialog::FolderListDialog(const AdminDialogContext &context, const QString &className, const QString &caption,
                                   int helpContext, const QString &caution, const QString &command, QWidget *parent)
    : AdminDialog(context, className, helpContext, parent), m_ui(std::make_unique<Ui::FolderListDialog>())
{
    m_ui->setupUi(this);
    setObjectName(className.mid(1));
    setWindowTitle(caption);
    m_ui->lbCaution->setText(caution);
    m_ui->pnCaution->setVisible(!caution.isEmpty());
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    m_ui->imgCaution->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(iconSize, iconSize));
    m_ui->btAction->setText(command);

    DataSet &bases = admin().jvmBases();
    m_ui->dbgBases->setDataSet(&bases);
    m_ui->dbgBases->setReadOnly(true);
    m_ui->dbgBases->setWordWrap(false);
    m_ui->dbgBases->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ui->dbgBases->horizontalHeader()->setStretchLastSection(true);

    setUpCommands(m_ui->edLog, m_ui->sbPrintLog, m_ui->btHelp);
    connect(m_ui->btAction, &QPushButton::clicked, this, [this] { ExecuteAction(); });
    connect(m_ui->btClose, &QPushButton::clicked, this, &QDialog::reject);
    for (const auto signal : {&DataSet::currentChanged, &DataSet::rowChanged})
        connect(&bases, signal, this, [this] { UpdateAction(); });
    connect(&bases, &DataSet::dataReset, this, [this] { UpdateAction(); });
}

FolderListDialog::~FolderListDialog()
{
    // The list outlives the dialog: the grid lets go of it first.
    m_ui->dbgBases->setDataSet(nullptr);
}

DBGrid *FolderListDialog::dbgBases() const
{
    return m_ui->dbgBases;
}
QLabel *FolderListDialog::lbCaution() const
{
    return m_ui->lbCaution;
}
QPushButton *FolderListDialog::btAction() const
{
    return m_ui->btAction;
}
QPushButton *FolderListDialog::btClose() const
{
    return m_ui->btClose;
}
QPushButton *FolderListDialog::btHelp() const
{
    return m_ui->btHelp;
}
LogPanel *FolderListDialog::edLog() const
{
    return m_ui->edLog;
}
QWidget *FolderListDialog::pnExtra() const
{
    return m_ui->pnExtra;
}

void FolderListDialog::FillBases()
{
    admin().GetDataBases(TTypBases{tbIMM});
    admin().SelectBase(context().openFolder);
    // The columns that are empty on this server say nothing.
    m_ui->dbgBases->resizeColumnsToContents();
    UpdateAction();
}

bool FolderListDialog::ActionEnabled() const
{
    return !admin().SelectedBaseName().isEmpty();
}

void FolderListDialog::UpdateAction()
{
    m_ui->btAction->setEnabled(ActionEnabled());
}

void FolderListDialog::ActOnSelected(const QString &question,
                                     const std::function<void(const QString &folder)> &operation, const QString &done)
{
    const QString folder = admin().SelectedBaseName();
    if (!Confirm(question.arg(folder)) || !LeaveFolder(folder))
        return;
    RunWithHourglass([&] { operation(folder); });
    Inform(done.arg(folder));
    FillBases();
}

void FolderListDialog::ExecuteAction()
{
    runGuarded([this] {
        if (ActionEnabled())
            ActionExecute();
    });
    UpdateAction();
}

} // namespace rz
