#include "shell/UsersDM.h"

#include "platform/core/MessageBox.h"
#include "platform/db/Connection.h"
#include "platform/db/ServerAdmin.h"
#include "shell/AdminDM.h"
#include "shell/GlobalDM.h"

namespace {

const QString UserNameField = QStringLiteral("UserName");
const QString PassWordField = QStringLiteral("PassWord");
const QString ChangedField = QStringLiteral("PassWordChanged");
const QString StateField = QStringLiteral("State");

QString messageOf(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const rz::Exception *>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}

} // namespace

TUsers_DM::TUsers_DM(TGlobalDataModule &globals, TAdmin_DM &admin, PasswordConverter convert, QObject *parent)
    : QObject(parent), m_globals(globals), m_admin(admin), m_convert(std::move(convert))
{
    setObjectName(QStringLiteral("Users_DM"));
    DefineTable();
}

TUsers_DM::~TUsers_DM() = default;

void TUsers_DM::DefineTable()
{
    rz::Field &user = m_jvmUsers.addField(UserNameField, rz::FieldType::String, 128);
    user.setDisplayLabel(QStringLiteral("Utilisateur"));
    rz::Field &password = m_jvmUsers.addField(PassWordField, rz::FieldType::String, 128);
    password.setVisible(false);
    m_jvmUsers.addField(ChangedField, rz::FieldType::Boolean).setVisible(false);
    m_jvmUsers.addField(StateField, rz::FieldType::Integer).setVisible(false);
    // Typing a password marks it as typed.
    password.onChange = [this](rz::Field &) {
        if (!FbReading && !m_saving)
            m_jvmUsers.fieldByName(ChangedField).setAsBoolean(true);
    };
    m_jvmUsers.setFilter([](rz::DataSet &ds) { return ds.fieldByName(StateField).asInteger() != StateDeleted; });
    m_jvmUsers.setFiltered(true);

    m_jvmUsers.beforePost = [this](rz::DataSet &ds) {
        if (m_saving)
            return;
        rz::Field &state = ds.fieldByName(StateField);
        if (ds.state() == rz::DataSetState::Edit && state.asInteger() == StateUnchanged)
            state.setAsInteger(StateChanged);
        else if (ds.state() == rz::DataSetState::Insert)
            state.setAsInteger(FbReading ? StateUnchanged : StateNew);
        CheckUser();
    };
    m_jvmUsers.beforeEdit = [this](rz::DataSet &) { m_nameBeforeEdit = CurrentUser(); };
    m_jvmUsers.afterPost = [this](rz::DataSet &ds) {
        if (m_saving || FbReading)
            return;
        const QString name = ds.fieldByName(UserNameField).asString().trimmed();
        // A new row renamed before the save leaves its first name free.
        if (!m_nameBeforeEdit.isEmpty() && m_nameBeforeEdit.compare(name, Qt::CaseInsensitive) != 0)
            forgetName(m_nameBeforeEdit);
        m_nameBeforeEdit.clear();
        if (!FslUsers.contains(name, Qt::CaseInsensitive))
            FslUsers.append(name);
        FbModified = true;
        UpdateUserNameReadOnly();
    };
    m_jvmUsers.beforeDelete = [this](rz::DataSet &ds) {
        if (m_saving)
            return;
        const int state = int(ds.fieldByName(StateField).asInteger());
        const QString name = ds.fieldByName(UserNameField).asString().trimmed();
        if (state == StateNew) {
            forgetName(name); // never on the server: simply dropped
            return;
        }
        if (m_globals.ISAdminUser(name))
            throw EUsers_DM(QStringLiteral("L'utilisateur '%s' ne peut être supprimé"), {name}, 1);
        // Marked, and so out of view; the server forgets it at the save.
        m_saving = true;
        try {
            ds.edit();
            ds.fieldByName(StateField).setAsInteger(StateDeleted);
            ds.post();
        } catch (...) {
            m_saving = false;
            throw;
        }
        m_saving = false;
        m_nameBeforeEdit.clear();
        FbModified = true;
        throw rz::Abort();
    };
    const rz::DataSet::Hook update = [this](rz::DataSet &) { UpdateUserNameReadOnly(); };
    m_jvmUsers.afterScroll = update;
    m_jvmUsers.afterCancel = [this](rz::DataSet &) {
        m_nameBeforeEdit.clear();
        UpdateUserNameReadOnly();
    };
    m_jvmUsers.afterInsert = update;
    m_jvmUsers.afterEdit = update;
    m_jvmUsers.open();
}

QString TUsers_DM::CurrentUser() const
{
    return m_jvmUsers.fieldByName(UserNameField).asString().trimmed();
}

QString TUsers_DM::Folder() const
{
    return m_globals.BaseName();
}

void TUsers_DM::LoadUsers()
{
    FbReading = true;
    try {
        FslUsers.clear();
        FNotAllowedUsers.clear();
        if (m_jvmUsers.state() != rz::DataSetState::Browse)
            m_jvmUsers.cancel();
        const rz::ControlsDisabler disabled(m_jvmUsers);
        m_jvmUsers.emptyDataSet();
        rz::ServerAdmin &server = m_admin.ServerAdministration();
        const QString folder = Folder();
        QStringList names;
        for (const QString &login : server.folderLogins(folder))
            names.append(m_globals.DropBaseNameFromUser(login));
        for (const QString &login : server.administratorLogins()) {
            if (login.toUpper() != u"SA")
                names.append(m_globals.DropBaseNameFromUser(login));
        }
        FNotAllowedUsers = server.reservedUserNames(folder);
        for (const QString &name : std::as_const(names)) {
            rz::RowValues row(size_t(m_jvmUsers.fieldCount()));
            row[size_t(m_jvmUsers.fieldByName(UserNameField).index())] = name;
            row[size_t(m_jvmUsers.fieldByName(PassWordField).index())] = QString();
            row[size_t(m_jvmUsers.fieldByName(ChangedField).index())] = false;
            row[size_t(m_jvmUsers.fieldByName(StateField).index())] = int(StateUnchanged);
            m_jvmUsers.appendLoadedRow(std::move(row));
            FslUsers.append(name);
        }
        m_jvmUsers.first();
    } catch (...) {
        FbReading = false;
        throw;
    }
    FbReading = false;
    FbModified = false;
    FiSaveAttemptCount = 0;
    UpdateUserNameReadOnly();
}

void TUsers_DM::CheckUser()
{
    const int state = int(m_jvmUsers.fieldByName(StateField).asInteger());
    if (FbReading || state == StateDeleted)
        return;
    const QString name = CurrentUser();
    if (name.isEmpty())
        throw EUsers_DM(QStringLiteral("Le nom de l'utilisateur n'est pas renseigné"), 1);
    if (state == StateNew) {
        if (m_globals.ISAdminUser(name))
            throw EUsers_DM(QStringLiteral("Vous ne pouvez pas créer l'utilisateur '%s' ou '%s'"),
                            {QStringLiteral("sa"), TGlobalDataModule::QKZ}, 1);
        // A new row edited again is not its own duplicate.
        const bool itself =
            m_jvmUsers.state() == rz::DataSetState::Edit && m_nameBeforeEdit.compare(name, Qt::CaseInsensitive) == 0;
        if (!itself && FslUsers.contains(name, Qt::CaseInsensitive))
            throw EUsers_DM(QStringLiteral("L'utilisateur '%s' existe déja"), {name}, 1);
        try {
            // The name reaches the server as part of a login: letters,
            // digits, "_" and "-", and a login that fits the server's names.
            rz::ServerAdmin::checkLoginName(name);
            rz::ServerAdmin::checkLoginName(m_globals.AddBaseNameToUser(name));
        } catch (const rz::Exception &) {
            throw EUsers_DM(rz::ServerAdmin::InvalidLoginMessage, 1);
        }
        if (FNotAllowedUsers.contains(name.toUpper()))
            throw EUsers_DM(
                QStringLiteral("L'utilisateur '%s' est un utilisateur réservé, vous ne pouvez pas le créer"), {name},
                1);
    } else if (state == StateChanged && m_globals.ISAdminUser(name)) {
        const rz::MessageButton answer = rz::showMessage(
            rz::MessageIcon::Question,
            QStringLiteral("L'Utilisateur '%1' est commun à tous les dossiers, son mot de passe sera donc modifié pour "
                           "tous les dossiers. Est ce que vous souhaitez?")
                .arg(name),
            rz::MessageButton::Yes | rz::MessageButton::No, rz::MessageButton::No, m_caption);
        if (answer != rz::MessageButton::Yes)
            throw rz::Abort();
    }
    if ((state == StateNew || m_jvmUsers.fieldByName(ChangedField).asBoolean()) &&
        m_jvmUsers.fieldByName(PassWordField).asString().isEmpty())
        throw EUsers_DM(QStringLiteral("Veuillez renseigner le mot de passe pour l'utilisateur '%s'"), {name}, 1);
}

void TUsers_DM::UpdateUserNameReadOnly()
{
    rz::Field &user = m_jvmUsers.fieldByName(UserNameField);
    const bool editable = m_jvmUsers.state() == rz::DataSetState::Insert ||
                          (!m_jvmUsers.isEmpty() && m_jvmUsers.fieldByName(StateField).asInteger() == StateNew);
    if (user.isReadOnly() == !editable)
        return;
    user.setReadOnly(!editable);
    if (OnUserNameReadOnlyChanged)
        OnUserNameReadOnlyChanged();
}

QString TUsers_DM::ConvertUserPassword() const
{
    const QString name = CurrentUser();
    return m_convert(name, m_jvmUsers.fieldByName(PassWordField).asString(), m_globals.ISAdminUser(name));
}

bool TUsers_DM::RunAction(QStringList &errors,
                          const std::function<void(const QString &login, const QString &folder)> &action)
{
    const QString name = CurrentUser();
    try {
        action(m_globals.AddBaseNameToUser(name), Folder());
        return true;
    } catch (const std::exception &error) {
        errors.append(messageOf(error));
        return false;
    }
}

bool TUsers_DM::CreateUserLogin(QStringList &errors)
{
    return RunAction(errors, [this](const QString &login, const QString &folder) {
        m_admin.ServerAdministration().createLogin(folder, login, ConvertUserPassword());
    });
}

bool TUsers_DM::ChangeUserPassword(QStringList &errors)
{
    return RunAction(errors, [this](const QString &login, const QString &folder) {
        m_admin.ServerAdministration().changeLoginPassword(folder, login, ConvertUserPassword());
    });
}

bool TUsers_DM::DropUserLogin(QStringList &errors)
{
    return RunAction(errors, [this](const QString &login, const QString &folder) {
        m_admin.ServerAdministration().dropLogin(folder, login);
    });
}

void TUsers_DM::forgetName(const QString &name)
{
    FslUsers.removeIf([&name](const QString &n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
}

void TUsers_DM::SettleRow()
{
    // What the server now holds: the row is unchanged, its password forgotten.
    m_jvmUsers.edit();
    m_jvmUsers.fieldByName(StateField).setAsInteger(StateUnchanged);
    m_jvmUsers.fieldByName(ChangedField).setAsBoolean(false);
    m_jvmUsers.fieldByName(PassWordField).setAsString(QString());
    m_jvmUsers.post();
}

bool TUsers_DM::SaveUsers()
{
    QStringList errors;
    if (m_jvmUsers.state() != rz::DataSetState::Browse)
        m_jvmUsers.post();
    m_saving = true;
    try {
        const rz::ControlsDisabler disabled(m_jvmUsers);
        m_jvmUsers.setFiltered(false);
        // The removals first, then the creations and changes in the table's
        // order. A removed user leaves the table and its name is free again.
        for (int row = 0; row < m_jvmUsers.recordCount();) {
            m_jvmUsers.moveTo(row);
            if (m_jvmUsers.fieldByName(StateField).asInteger() == StateDeleted && DropUserLogin(errors)) {
                forgetName(CurrentUser());
                m_jvmUsers.deleteRecord();
                continue;
            }
            ++row;
        }
        for (int row = 0; row < m_jvmUsers.recordCount(); ++row) {
            m_jvmUsers.moveTo(row);
            const int state = int(m_jvmUsers.fieldByName(StateField).asInteger());
            if ((state == StateNew && CreateUserLogin(errors)) || (state == StateChanged && ChangeUserPassword(errors)))
                SettleRow();
        }
        m_jvmUsers.mergeChangeLog();
    } catch (...) {
        m_saving = false;
        m_jvmUsers.setFiltered(true);
        ++FiSaveAttemptCount;
        throw;
    }
    m_saving = false;
    m_jvmUsers.setFiltered(true);
    m_jvmUsers.first();
    ++FiSaveAttemptCount;
    if (!errors.isEmpty())
        rz::showMessage(rz::MessageIcon::Error, errors.join(u'\n'), int(rz::MessageButton::Ok), rz::MessageButton::None,
                        m_caption);
    return errors.isEmpty();
}
