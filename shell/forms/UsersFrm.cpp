/*
 * Edits the users held by a TUsers_DM child through a grid and two edits bound to its jvmUsers
 * set, with five data-set actions driving the buttons and the grid's context menu. A change of the
 * set's state swaps the browsing buttons for the editing ones and enables "revert all" while there
 * are changes. Nothing reaches the server until done(), which saves and keeps the dialog open
 * after a first failed save.
 */
#include "shell/forms/UsersFrm.h"

#include "framework/forms/KVAppOptions.h"
#include "framework/forms/ZEPHDBActions.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/HelpFile.h"
#include "ui_UsersFrm.h"

#include <QtWidgets/QPushButton>

namespace {

/// Gives \a button to \a action: a click triggers it, and it follows the
/// action's enabled state.
void bind(QPushButton *button, QAction *action)
{
    QObject::connect(button, &QPushButton::clicked, action, [action] { action->trigger(); });
    QObject::connect(action, &QAction::enabledChanged, button, &QPushButton::setEnabled);
    // enabledChanged reports only later changes, so the current state is copied once here.
    button->setEnabled(action->isEnabled());
}

} // namespace

TUsers_Frm::TUsers_Frm(TGlobalDataModule &globals, const rz::AdminDialogContext &context,
                       TUsers_DM::PasswordConverter convert, QWidget *parent)
    : rz::AdminDialog(context, QStringLiteral("TUsers_Frm"), 0, parent),
      m_users(new TUsers_DM(globals, *context.admin, std::move(convert), this)),
      m_ui(std::make_unique<Ui::TUsers_Frm>())
{
    m_ui->setupUi(this);
    m_users->SetCaption(windowTitle());
    rz::DataSet &users = m_users->jvmUsers();
    m_ui->dbgUsers->setDataSet(&users);
    m_ui->dbgUsers->setReadOnly(true);
    m_ui->edUserName->setDataSet(&users);
    m_ui->edUserName->setDataField(QStringLiteral("UserName"));
    m_ui->edPassWord->setDataSet(&users);
    m_ui->edPassWord->setDataField(QStringLiteral("PassWord"));

    m_append = new TZEPHDataSetAppend(this);
    m_append->setText(QStringLiteral("Ajouter"));
    m_edit = new TZEPHDataSetEdit(this);
    m_edit->setText(QStringLiteral("Modifier"));
    m_delete = new TZEPHDataSetDelete(this);
    m_delete->setText(QStringLiteral("Supprimer"));
    m_post = new TZEPHDataSetPost(this);
    m_post->setText(QStringLiteral("OK"));
    m_cancel = new TZEPHDataSetCancel(this);
    m_cancel->setText(QStringLiteral("Annuler"));
    // Each action works on the users' set and focuses the user name; the edit action then focuses
    // the password instead.
    for (TZEPHDataSetAction *action : {m_append, m_edit, m_delete, m_post, m_cancel}) {
        action->setDataSet(&users);
        action->SetFocusToControl(m_ui->edUserName);
    }
    m_edit->SetFocusToControl(m_ui->edPassWord);
    // The edit action has no button of its own and is reached only through this context menu.
    m_ui->dbgUsers->addActions({m_append, m_edit, m_delete});
    m_ui->dbgUsers->setContextMenuPolicy(Qt::ActionsContextMenu);
    bind(m_ui->btNew, m_append);
    bind(m_ui->btDelete, m_delete);
    bind(m_ui->btOk, m_post);
    bind(m_ui->btCancel, m_cancel);

    // Reloading discards every change not yet saved.
    connect(m_ui->btRevertAll, &QPushButton::clicked, this, rz::guarded([this] { m_users->LoadUsers(); }));
    connect(m_ui->btClose, &QPushButton::clicked, this, &QDialog::accept);
    m_ui->btHelp->setEnabled(rz::HelpFile::available() && helpContext() > 0);
    connect(&users, &rz::DataSet::stateChanged, this, [this] {
        SetEditButtonsVisible();
        m_ui->btRevertAll->setEnabled(m_users->Modified());
    });
    // When the user name switches between read-only and editable, the application options are
    // applied to the dialog again; without options nothing happens.
    m_users->OnUserNameReadOnlyChanged = [this] {
        if (TKVApplicationOptions *options = GetKVApplicationOptions())
            options->ApplyOptionsTo(this, true);
    };
    m_users->LoadUsers();
    SetEditButtonsVisible();
    // The users were just loaded, so there is nothing to revert.
    m_ui->btRevertAll->setEnabled(false);
}

TUsers_Frm::~TUsers_Frm() = default;

void TUsers_Frm::SetEditButtonsVisible()
{
    const rz::DataSetState state = m_users->jvmUsers().state();
    const bool editing = state == rz::DataSetState::Edit || state == rz::DataSetState::Insert;
    m_ui->btNew->setVisible(!editing);
    m_ui->btDelete->setVisible(!editing);
    m_ui->btOk->setVisible(editing);
    m_ui->btCancel->setVisible(editing);
}

void TUsers_Frm::done(int result)
{
    bool saved = false;
    // saved stays false unless SaveUsers returns true. Accept and reject both reach done(), so
    // every way of closing saves first, and the dialog stays open only while SaveAttemptCount is
    // under 2.
    rz::guarded([&] { saved = m_users->SaveUsers(); })();
    if (!saved && m_users->SaveAttemptCount() < 2)
        return;
    rz::AdminDialog::done(result);
}
