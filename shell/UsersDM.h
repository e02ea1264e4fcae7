#pragma once

#include "framework/ZEPHException.h"
#include "platform/data/DataSet.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>

class TAdmin_DM;
class TGlobalDataModule;

ZEPH_DECLARE_EXCEPTION(EUsers_DM, EZEPHException);

/// The users of the open independent folder and their logins (the user's
/// name, "_" and the folder's: U2_VENTES), edited in jvmUsers and applied to
/// the server when the dialog closes (SaveUsers).
///
/// A user's login is given the SQL password that the login dialog will send
/// for it: the typed one for an administrator, the one derived from it for
/// anyone else (ConvertUserPassword). It opens that folder only: on
/// PostgreSQL a LOGIN role member of the folder's group role and of nothing
/// else, with no right on the server; on SQLite a login of the catalogue,
/// with the salted hash of its password.
///
/// Each action on the server (a creation, a change of password, a removal)
/// is one step that a failure undoes whole; the actions that succeeded are
/// settled at once (their rows go back to "unchanged"), so that a second try
/// replays only what failed.
///
/// Does NOT take ownership of the modules, which must outlive it.
class TUsers_DM : public QObject
{
    Q_OBJECT
public:
    /// The SQL password of \a sUser for the typed \a sPwd (TKVPwd2SQLdb's
    /// ConvertPwdForUSer with AdminUser set to \a bAdminUser).
    using PasswordConverter = std::function<QString(const QString &sUser, const QString &sPwd, bool bAdminUser)>;

    enum RowState { StateUnchanged = 0, StateNew = 1, StateChanged = 2, StateDeleted = 3 };

    TUsers_DM(TGlobalDataModule &globals, TAdmin_DM &admin, PasswordConverter convert, QObject *parent = nullptr);
    ~TUsers_DM() override;

    /// UserName ("Utilisateur"), PassWord, PassWordChanged, State; the rows
    /// marked deleted are filtered out.
    rz::DataSet &jvmUsers() { return m_jvmUsers; }

    /// Reads the users of the open folder ("sa" is never listed) and the
    /// reserved names, dropping every pending change.
    void LoadUsers();
    /// Applies the pending changes: the removals first, then the creations
    /// and the changes of password in the table's order. Every failure is
    /// collected; they are shown together in one error box. True when none
    /// failed.
    bool SaveUsers();
    /// The current row's SQL password.
    QString ConvertUserPassword() const;
    /// Validation of the current row (raises EUsers_DM, or rz::Abort when an
    /// administrator's change of password is not confirmed).
    void CheckUser();
    void UpdateUserNameReadOnly();
    /// The server actions of the current row; a failure's message is added
    /// to \a errors. True on success.
    bool CreateUserLogin(QStringList &errors);
    bool ChangeUserPassword(QStringList &errors);
    bool DropUserLogin(QStringList &errors);

    /// A row was posted since the users were read.
    bool Modified() const { return FbModified; }
    int SaveAttemptCount() const { return FiSaveAttemptCount; }
    /// The upper-cased names no new user may take.
    const QStringList &NotAllowedUsers() const { return FNotAllowedUsers; }

    /// The caption of the question boxes (the dialog's).
    void SetCaption(const QString &caption) { m_caption = caption; }
    /// Told when UserName changes between read-only and editable (the
    /// dialog applies the options' colours again).
    std::function<void()> OnUserNameReadOnlyChanged;

private:
    void DefineTable();
    QString CurrentUser() const;
    QString Folder() const;
    bool RunAction(QStringList &errors, const std::function<void(const QString &login, const QString &folder)> &action);
    void SettleRow();
    void forgetName(const QString &name);

    TGlobalDataModule &m_globals;
    TAdmin_DM &m_admin;
    PasswordConverter m_convert;
    rz::DataSet m_jvmUsers;
    QString m_caption;

    QStringList FslUsers;
    QStringList FNotAllowedUsers;
    bool FbReading = false;
    bool FbModified = false;
    int FiSaveAttemptCount = 0;
    bool m_saving = false; // SaveUsers settles rows: no state change, no check
    QString m_nameBeforeEdit;
};
