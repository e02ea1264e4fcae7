/*
 * Holds the data behind a full list: two profile datasets (the list's own and the wizard's copy),
 * the detail rows, the wizard's available and used fields, and the classic filter rows. Profiles
 * are read by a query on the profile table filtered by component, user and scope. Changes go back
 * through a provider whose errors are collected in FDbxErrors and then shown. Moving to another
 * profile row loads its blob values and filter rows and calls onProfileApplied, unless the list's
 * state flags mark loading, profile editing or a refresh. The columns and detail fields are
 * described lazily, once, before the tree, the wizard fields or the filter check read them.
 */
#include "reports/lists/ZEPHFullListDM.h"

#include "framework/db/ZEPHDbxUtils.h"
#include "platform/core/Format.h"
#include "platform/core/MessageBox.h"
#include "platform/core/RichText.h"
#include "platform/data/DataSet.h"
#include "platform/dataprovider/Provider.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"

#include <QtCore/QScopeGuard>

// The %s is replaced by the profile's Code through rz::Format in ProfilesBeforeDelete.
const QString TZEPHFullList_DM::DeleteConfirmText = QStringLiteral("Confirmez-vous la suppression du profil '%s'?");
const QString TZEPHFullList_DM::NotOwnerDeleteText =
    QStringLiteral("Ce profil de liste ne vous appartient pas, vous ne pouvez pas le supprimer");

namespace {

const QString ProfilField = QStringLiteral("Profil");
const QString IdProfilField = QStringLiteral("Id_Profil");
/// How an update error of a profile names it.
const QString ProfileErrorMask = QStringLiteral("le profil de liste '%s'");

rz::Connection &connectionOf(TZEPHFullList &list)
{
    // Throwing here, during member initialisation, makes the constructor fail, so m_connection is
    // never bound through a null pointer.
    if (!list.SQLConnection())
        throw EZEPHFullList::CreateErrorProg(QStringLiteral("La liste '%s' n'a pas de connexion"), {list.Title()});
    return *list.SQLConnection();
}

bool isEditing(const rz::DataSet &dataSet)
{
    return dataSet.state() == rz::DataSetState::Edit || dataSet.state() == rz::DataSetState::Insert;
}

} // namespace

TZEPHFullList_DM::TZEPHFullList_DM(TZEPHFullList &AList, QObject *parent)
    : QObject(parent), m_list(AList), m_connection(connectionOf(AList)), m_profiles(new rz::DataSet(this)),
      m_profilesEdit(new rz::DataSet(this)), m_detail(new rz::DataSet(this)), m_availableFields(new rz::DataSet(this)),
      m_usedFields(new rz::DataSet(this)), m_filterRows(new rz::DataSet(this)),
      m_profileField(*m_profiles, ProfilField), m_profileEditField(*m_profilesEdit, ProfilField),
      FDbxErrors(AList.ErrorFullDisplay()), FBlobInifile(std::make_unique<TBlobIniFile>(&m_profileField)),
      FBlobInifileEdit(std::make_unique<TBlobIniFile>(&m_profileEditField))
{
    setObjectName(QStringLiteral("ZEPHFullList_DM"));
    m_profiles->setObjectName(QStringLiteral("cldsProfils"));
    m_profilesEdit->setObjectName(QStringLiteral("cldsProfilsEdit"));
    m_detail->setObjectName(QStringLiteral("cldsDetail"));
    m_detail->setReadOnly(true);
    // GetNextID uses this procedure to give each new wizard profile its Id_Profil.
    m_incId = std::make_unique<rz::StoredProc>(m_connection, QStringLiteral("IM_spIncID"));

    // Both profile datasets get the same source, parameters and hooks; their SQL is set only when
    // they are opened.
    CreateProfileDataSet(*m_profiles, m_profilesSource, m_profilesProvider);
    CreateProfileDataSet(*m_profilesEdit, m_profilesEditSource, m_profilesEditProvider);
    // The blob values are written into the Profil field before the post, only when something
    // changed them.
    m_profiles->beforePost = [this](rz::DataSet &) {
        if (FBlobInifile->Modified())
            FBlobInifile->SaveValues();
    };
    m_profiles->afterPost = [this](rz::DataSet &dataSet) {
        // ApplyUpdates calls checkBrowseMode, which can post again; m_applying stops that inner
        // post from starting a nested apply. The wizard's dataset gets no afterPost hook here, so
        // its posts wait in its change log until ApplyUpdates is called for it, and
        // CloseEditProfiles throws away whatever is left.
        if (!m_applying)
            ApplyUpdates(dataSet);
    };
    m_profiles->afterScroll = [this](rz::DataSet &) { ProfilesAfterScroll(); };
    m_profilesEdit->beforePost = [this](rz::DataSet &) {
        if (FBlobInifileEdit->Modified())
            FBlobInifileEdit->SaveValues();
    };
    m_profilesEdit->afterScroll = [this](rz::DataSet &) { ProfilesEditAfterScroll(); };
    m_profilesEdit->onNewRecord = [this](rz::DataSet &) { ProfilesEditNewRecord(); };

    m_detailSource = std::make_unique<rz::QueryRowSource>(m_connection, QString());
    // The list shows its first packet at once: the engine plans the rows'
    // query for its first rows, rather than for all of them.
    m_detailSource->setServerCursor(true);
    m_detail->setRowSource(m_detailSource.get());

    // This dataset is filled only by LoadMemAvailableFields through appendLoadedRow, so it stays
    // read-only for the user.
    m_availableFields->setObjectName(QStringLiteral("mdAvailableFields"));
    m_availableFields->addField(QStringLiteral("FieldName"), rz::FieldType::String, 128).setVisible(false);
    m_availableFields->addField(QStringLiteral("DisplayName"), rz::FieldType::String, 128)
        .setDisplayLabel(QStringLiteral("Colonnes disponibles"));
    m_availableFields->addField(QStringLiteral("DataType"), rz::FieldType::Integer).setVisible(false);
    m_availableFields->setReadOnly(true);
    m_availableFields->open();

    // SaveMemUsedFieldsTo reads FieldName and Part by position (0 and 3), so the order of these
    // fields must not change.
    m_usedFields->setObjectName(QStringLiteral("mdUsedFields"));
    m_usedFields->addField(QStringLiteral("FieldName"), rz::FieldType::String, 128).setVisible(false);
    rz::Field &display = m_usedFields->addField(QStringLiteral("DisplayName"), rz::FieldType::String, 128);
    display.setDisplayLabel(QStringLiteral("Niveau"));
    display.setReadOnly(true);
    m_usedFields->addField(QStringLiteral("MacroDataType"), rz::FieldType::Integer).setVisible(false);
    m_usedFields->addField(QStringLiteral("Part"), rz::FieldType::String, 32)
        .setDisplayLabel(QStringLiteral("Regroupement"));
    m_usedFields->open();
    m_usedFields->afterPost = [this](rz::DataSet &) { UsedFieldsChanged(); };
    m_usedFields->afterDelete = [this](rz::DataSet &) { UsedFieldsChanged(); };

    m_filterRows->setObjectName(QStringLiteral("mdClassicFilter"));
    // ClassicFilterRows and LoadClassicFilterRows use the positions RowNum 0, FieldName 1,
    // Operateur 2, Valeur 3, Logique 4 and FieldType 5.
    m_filterRows->addField(QStringLiteral("RowNum"), rz::FieldType::Integer).setVisible(false);
    m_filterRows->addField(QStringLiteral("FieldName"), rz::FieldType::String, 128)
        .setDisplayLabel(QStringLiteral("Colonne"));
    // The operator and the connector show as words, on the left.
    rz::Field &op = m_filterRows->addField(QStringLiteral("Operateur"), rz::FieldType::Integer);
    op.setDisplayLabel(QStringLiteral("Opérateur"));
    op.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_filterRows->addField(QStringLiteral("Valeur"), rz::FieldType::String, 255)
        .setDisplayLabel(QStringLiteral("Valeur"));
    rz::Field &logic = m_filterRows->addField(QStringLiteral("Logique"), rz::FieldType::Integer);
    logic.setDisplayLabel(QStringLiteral("Logique"));
    logic.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_filterRows->addField(QStringLiteral("FieldType"), rz::FieldType::Integer).setVisible(false);
    m_filterRows->open();
    // Every post of a filter line first goes through CheckFilterRow.
    m_filterRows->addPostCheck([this](rz::DataSet &dataSet) { CheckFilterRow(dataSet); });
    // A new line starts with the Egale operator and no connector. Clearing the modified flag keeps
    // these defaults from counting as a user edit.
    m_filterRows->onNewRecord = [](rz::DataSet &dataSet) {
        dataSet.fieldByName(QStringLiteral("Operateur")).setAsInteger(rz::ListFilterRow::Egale);
        dataSet.fieldByName(QStringLiteral("Logique")).setAsInteger(rz::ListFilterRow::NoConnector);
        dataSet.setModified(false);
    };
}

TZEPHFullList_DM::~TZEPHFullList_DM()
{
    // The hooks speak of this module: none may run while its parts go.
    for (rz::DataSet *dataSet : {m_profiles, m_profilesEdit, m_usedFields}) {
        dataSet->afterScroll = nullptr;
        dataSet->afterPost = nullptr;
        dataSet->afterDelete = nullptr;
        dataSet->beforePost = nullptr;
    }
    for (rz::DataSet *dataSet : {m_profiles, m_profilesEdit, m_detail})
        dataSet->close();
}

// ---------------------------------------------------------------- profiles

QString TZEPHFullList_DM::ProfilesSql() const
{
    // Rows are those of this component that belong to the user or whose Scope equals the :Scope
    // parameter, 0 as set in CreateProfileDataSet. Id_Profil breaks ties between codes that
    // collate equal, so the order is stable.
    const rz::Dialect &dialect = m_connection.dialect();
    // The table of the profiles is a setting of the component: checked
    // against the catalogue before it reaches the text.
    return QStringLiteral("SELECT * FROM %1 WHERE ListCpnt = :ListCpnt AND (UserName = :UserName OR Scope = :Scope) "
                          "ORDER BY %2, Id_Profil")
        .arg(dialect.quoteTable(m_connection, m_list.ProfilTableName()), dialect.collateFrench(QStringLiteral("Code")));
}

void TZEPHFullList_DM::CreateProfileDataSet(rz::DataSet &dataSet, std::unique_ptr<rz::QueryRowSource> &source,
                                            std::unique_ptr<rz::Provider> &provider)
{
    source = std::make_unique<rz::QueryRowSource>(m_connection, QString());
    // Id_Profil is the key; with WhereKeyOnly the provider finds rows to update or delete by it
    // alone.
    source->setKeyFields(IdProfilField);
    dataSet.setRowSource(source.get());
    dataSet.setParam(QStringLiteral("ListCpnt"), m_list.objectName());
    dataSet.setParam(QStringLiteral("UserName"), m_list.UserName());
    dataSet.setParam(QStringLiteral("Scope"), 0);
    dataSet.afterOpen = [this](rz::DataSet &ds) { ProfilesAfterOpen(ds); };
    dataSet.beforeDelete = [this](rz::DataSet &ds) { ProfilesBeforeDelete(ds); };
    dataSet.afterDelete = [this](rz::DataSet &ds) {
        // When writing the delete fails, the pending changes are cancelled, so the dataset matches
        // the table again.
        if (!ApplyUpdates(ds))
            ds.cancelUpdates();
    };
    provider = std::make_unique<rz::Provider>(m_connection, dataSet, m_list.ProfilTableName());
    provider->setUpdateMode(rz::UpdateMode::WhereKeyOnly);
    provider->onUpdateError = [this](rz::UpdateError &error) {
        FDbxErrors.BuildStandardUpdateError(error.change, error.error, error.kind, ProfileErrorMask,
                                            QStringLiteral("Code"));
        // Skip moves on past the failing change; the message collected in FDbxErrors is what
        // ApplyUpdates counts and shows.
        error.response = rz::ResolverResponse::Skip;
    };
}

void TZEPHFullList_DM::ProfilesAfterOpen(rz::DataSet &dataSet)
{
    // The required flags and labels are set again each time the dataset opens.
    for (const char *name : {"Id_Profil", "Code", "UserName", "Scope", "ListCpnt"})
        dataSet.fieldByName(QString::fromLatin1(name)).setRequired(true);
    dataSet.fieldByName(QStringLiteral("Code")).setDisplayLabel(QStringLiteral("Nom"));
    dataSet.fieldByName(QStringLiteral("Intitulé")).setDisplayLabel(QStringLiteral("Description"));
}

void TZEPHFullList_DM::OpenProfiles()
{
    m_profiles->close();
    m_profilesSource->setSql(ProfilesSql());
    m_profiles->open();
}

bool TZEPHFullList_DM::HasProfiles() const
{
    return m_profiles->isActive() && !m_profiles->isEmpty();
}

QString TZEPHFullList_DM::ProfileOwner() const
{
    return HasProfiles() ? m_profiles->fieldByName(QStringLiteral("UserName")).asString() : QString();
}

bool TZEPHFullList_DM::ProfileOwned() const
{
    return HasProfiles() && ProfileOwner() == m_list.UserName();
}

QString TZEPHFullList_DM::ProfileCode() const
{
    return HasProfiles() ? m_profiles->fieldByName(QStringLiteral("Code")).asString() : QString();
}

QString TZEPHFullList_DM::ProfileLabel() const
{
    if (!HasProfiles())
        return {};
    return rz::richTextToPlain(m_profiles->fieldByName(QStringLiteral("Intitulé")).asString()).trimmed();
}

int TZEPHFullList_DM::ProfileId() const
{
    return HasProfiles() ? int(m_profiles->fieldByName(IdProfilField).asInteger()) : 0;
}

bool TZEPHFullList_DM::LocateProfile(int idProfil)
{
    return m_profiles->isActive() && m_profiles->locate(IdProfilField, idProfil);
}

bool TZEPHFullList_DM::LocateProfileCode(const QString &code)
{
    return m_profiles->isActive() && !code.isEmpty() && m_profiles->locate(QStringLiteral("Code"), code);
}

void TZEPHFullList_DM::ProfilesAfterScroll()
{
    // While the window closes, moving rows neither changes read-only nor applies a profile.
    if (HasState(TZEPHFullList::fsFrmClosing))
        return;
    // Another user's profile is read-only; an empty list is not.
    m_profiles->setReadOnly(HasProfiles() && !ProfileOwned());
    ApplyCurentProfil();
}

void TZEPHFullList_DM::ApplyCurentProfil()
{
    // These flags make the apply wait: RefreshDataSet, for example, lifts its flag and then
    // applies once.
    if (HasState(TZEPHFullList::fsFrmLoading) || HasState(TZEPHFullList::fsEditProfil) ||
        HasState(TZEPHFullList::fsRefreshProfils))
        return;
    FBlobInifile->LoadValues();
    LoadClassicFilterRows();
    if (onProfileApplied)
        onProfileApplied();
}

void TZEPHFullList_DM::RefreshDataSet()
{
    {
        // The flag lives only in the inner block, so the reopen and relocate below do not apply
        // the profile over and over, and the single ApplyCurentProfil after the block does.
        const rz::FullListStateScope refreshing(m_list, TZEPHFullList::fsRefreshProfils);
        const int current = ProfileId();
        // A profile whose save failed was reported then: the list is read as
        // the folder holds it.
        if (m_profiles->isActive() && isEditing(*m_profiles))
            m_profiles->cancel();
        OpenProfiles();
        // If the profile is gone, the locate fails and the cursor stays where the reopen left it.
        if (current != 0)
            LocateProfile(current);
        m_profiles->setReadOnly(HasProfiles() && !ProfileOwned());
    }
    ApplyCurentProfil();
}

rz::Provider &TZEPHFullList_DM::ProviderOf(rz::DataSet &dataSet) const
{
    // Any dataset other than the wizard's maps to the list's provider.
    return &dataSet == m_profilesEdit ? *m_profilesEditProvider : *m_profilesProvider;
}

bool TZEPHFullList_DM::ApplyUpdates(rz::DataSet &DataSet)
{
    // A nested call returns true without doing anything; the outer call reports the outcome.
    if (m_applying)
        return true;
    m_applying = true;
    const auto done = qScopeGuard([this] { m_applying = false; });
    DataSet.checkBrowseMode();
    FDbxErrors.Clear();
    ProviderOf(DataSet).applyUpdates(-1);
    // Success means no error was collected during the apply; otherwise the errors are shown and
    // false is returned.
    if (FDbxErrors.Count() == 0)
        return true;
    CheckDbxError(m_list.ErrorFullDisplay());
    return false;
}

void TZEPHFullList_DM::CheckDbxError(bool bErrorFullDisplay)
{
    FDbxErrors.SetFullDisplay(bErrorFullDisplay);
    FDbxErrors.DisplayErrors();
    // Clearing after display leaves the next apply with no old errors.
    FDbxErrors.Clear();
}

void TZEPHFullList_DM::ProfilesBeforeDelete(rz::DataSet &dataSet)
{
    const QString code = dataSet.fieldByName(QStringLiteral("Code")).asString();
    // The question comes first and No is the default; any answer but Yes aborts the delete
    // quietly. Only after a Yes is another user's profile refused, with an error.
    if (rz::showMessage(rz::MessageIcon::Question, rz::Format(DeleteConfirmText, {code}),
                        rz::MessageButton::Yes | rz::MessageButton::No,
                        rz::MessageButton::No) != rz::MessageButton::Yes)
        throw rz::Abort();
    if (dataSet.fieldByName(QStringLiteral("UserName")).asString() != m_list.UserName())
        throw EZEPHFullList(NotOwnerDeleteText);
}

// ---------------------------------------------------------------- the wizard's profiles

void TZEPHFullList_DM::OpenEditProfiles()
{
    m_profilesEdit->close();
    m_profilesEditSource->setSql(ProfilesSql());
    m_profilesEdit->open();
    // The wizard opens on the profile the list shows, when there is one.
    if (const int current = ProfileId(); current != 0)
        m_profilesEdit->locate(IdProfilField, current);
}

void TZEPHFullList_DM::CloseEditProfiles()
{
    if (!m_profilesEdit->isActive())
        return;
    // An edit in progress is dropped, then the change log, so closing writes nothing.
    if (isEditing(*m_profilesEdit))
        m_profilesEdit->cancel();
    m_profilesEdit->cancelUpdates();
    m_profilesEdit->close();
}

void TZEPHFullList_DM::ProfilesEditAfterScroll()
{
    // onRow is true while inserting or on an existing row. An empty dataset is therefore not
    // read-only, and during an insert read-only stays as NewEditProfile left it.
    const bool onRow = m_profilesEdit->state() == rz::DataSetState::Insert || !m_profilesEdit->isEmpty();
    const bool owned = onRow && m_profilesEdit->fieldByName(QStringLiteral("UserName")).asString() == m_list.UserName();
    if (m_profilesEdit->state() != rz::DataSetState::Insert)
        m_profilesEdit->setReadOnly(onRow && !owned);
    FBlobInifileEdit->LoadValues();
}

void TZEPHFullList_DM::NewEditProfile()
{
    // The current row may have been another user's and made read-only, which would block the
    // append.
    m_profilesEdit->setReadOnly(false);
    m_profilesEdit->append();
}

void TZEPHFullList_DM::ProfilesEditNewRecord()
{
    rz::DataSet &ds = *m_profilesEdit;
    // The new profile gets a fresh id, Scope 1, the current user as owner and this list's
    // component.
    ds.fieldByName(IdProfilField).setAsInteger(GetNextID(m_incId.get(), m_list.ProfilTableName()));
    ds.fieldByName(QStringLiteral("Scope")).setAsInteger(1);
    ds.fieldByName(QStringLiteral("UserName")).setAsString(m_list.UserName());
    ds.fieldByName(QStringLiteral("ListCpnt")).setAsString(m_list.objectName());
    // A copy of the profile as the list shows it, with the row colours
    // that the options give a new profile.
    rz::MemIniFile copy;
    // The copy starts from the list's current profile text, so the wizard begins from what the
    // list shows.
    copy.setText(FBlobInifile->text());
    rz::ListProfile profile(copy);
    profile.writeEvenRowColor(m_list.DefEvenRowListColor());
    profile.writeOddRowColor(m_list.DefOddRowListColor());
    ds.fieldByName(ProfilField).setAsString(copy.text());
    FBlobInifileEdit->LoadValues();
    // These filled-in values alone do not mark the new profile as modified.
    ds.setModified(false);
}

bool TZEPHFullList_DM::EditProfileModifiable() const
{
    return m_profilesEdit->isActive() && !m_profilesEdit->isReadOnly() &&
           (m_profilesEdit->state() == rz::DataSetState::Insert || !m_profilesEdit->isEmpty());
}

// ---------------------------------------------------------------- rows and tree

void TZEPHFullList_DM::CheckColumns()
{
    // The columns are described once per module: m_columnsKnown is never reset here.
    if (m_columnsKnown)
        return;
    m_columns = rz::ListColumns::describe(m_connection, m_list.CommandText());
    m_columnsKnown = true;
}

void TZEPHFullList_DM::CheckDetailFields()
{
    CheckColumns();
    if (m_fieldsKnown)
        return;
    // No row to read: a plain run, which a server plans faster than a cursor.
    m_detailSource->setServerCursor(false);
    const auto cursor = qScopeGuard([this] { m_detailSource->setServerCursor(true); });
    SetDetailCommandText({QStringLiteral("SELECT * FROM (%1) DETAILVIEW WHERE 1 = 0").arg(m_list.CommandText()), {}});
}

rz::ListSql TZEPHFullList_DM::Sql() const
{
    return rz::ListSql(m_connection.dialect(), m_columns, m_list.CommandText());
}

void TZEPHFullList_DM::SetDetailCommandText(const rz::SqlPart &sql)
{
    m_detail->close();
    // The dataset is closed before the SQL and parameters change, so the new query takes effect on
    // the next open.
    m_detailSource->setSql(sql.text);
    for (const rz::Parameter &p : sql.params)
        m_detail->setParam(p.name, p.value);
    // A screen of rows and some: the window shows them at once, then reads
    // the rest in larger packets, each short enough to keep the window free.
    m_detail->setPacketRecords(RowsPerPacket);
    m_detail->open();
    // m_fieldsKnown is set only once the open succeeded, so a failed describe is tried again on
    // the next call.
    m_fieldsKnown = true;
    m_detail->setPacketRecords(RowsPerLaterPacket);
    for (int i = 0; i < m_detail->fieldCount(); ++i)
        m_list.DoInventoryField(m_detail->field(i));
}

rz::ListTreeRows TZEPHFullList_DM::ReadTree(const rz::SqlPart &filter)
{
    CheckDetailFields();
    rz::ListTreeRows tree;
    const rz::ListSql sql = Sql();
    // The profile's levels are reduced to those the ListSql keeps, and each row read holds one
    // value per kept level, in level order: with 2 levels, each row has 2 values.
    tree.levels = sql.treeLevels(Profile().levels());
    const rz::SqlPart query = sql.treeQuery(tree.levels, filter);
    if (query.isEmpty())
        return tree;
    rz::Query q(m_connection, query.text);
    for (const rz::Parameter &p : query.params)
        q.bind(p.name, p.value);
    q.exec();
    const int count = int(tree.levels.size());
    while (q.next()) {
        QVariantList row;
        row.reserve(count);
        for (int c = 0; c < count; ++c)
            row << q.value(c);
        tree.rows.push_back(std::move(row));
    }
    return tree;
}

QString TZEPHFullList_DM::ColumnTitle(const QString &fieldName) const
{
    if (const rz::Field *f = m_detail->findField(fieldName))
        return f->displayLabel();
    // A name with no detail field is used as its own title.
    return fieldName;
}

// ---------------------------------------------------------------- fields of the wizard

void TZEPHFullList_DM::LoadMemAvailableFields()
{
    CheckDetailFields();
    m_availableFields->emptyDataSet();
    for (int i = 0; i < m_detail->fieldCount(); ++i) {
        const rz::Field &f = m_detail->field(i);
        // Fields of an unusable kind are never offered in the wizard.
        if (ConvertFieldDataType(f.dataType()) == rz::ListFieldKind::Unusable)
            continue;
        m_availableFields->appendLoadedRow({f.fieldName(), f.displayLabel(), qint64(f.dataType())});
    }
    // The available fields are listed by display name.
    m_availableFields->setIndexFieldNames(QStringLiteral("DisplayName"));
    m_availableFields->first();
}

void TZEPHFullList_DM::LoadMemUsedFieldsFrom(const QList<rz::ListTreeLevel> &levels)
{
    CheckDetailFields();
    m_usedFields->emptyDataSet();
    for (const rz::ListTreeLevel &level : levels) {
        const rz::Field *f = m_detail->findField(level.fieldName);
        // Levels whose field is missing or unusable are dropped without notice, so saving them
        // back loses them.
        if (!f)
            continue;
        const rz::ListFieldKind kind = ConvertFieldDataType(f->dataType());
        if (kind == rz::ListFieldKind::Unusable)
            continue;
        // Unlike the available fields, which hold the raw data type, a used row keeps the field
        // kind from ConvertFieldDataType.
        m_usedFields->appendLoadedRow({f->fieldName(), f->displayLabel(), qint64(kind), level.part});
    }
    m_usedFields->first();
}

QList<rz::ListTreeLevel> TZEPHFullList_DM::SaveMemUsedFieldsTo() const
{
    QList<rz::ListTreeLevel> levels;
    if (!m_usedFields->isActive())
        return levels;
    for (int row = 0; row < m_usedFields->recordCount(); ++row)
        levels.append({m_usedFields->valueAt(row, 0).toString(), m_usedFields->valueAt(row, 3).toString()});
    return levels;
}

void TZEPHFullList_DM::AppendMemUsedFields()
{
    if (m_availableFields->isEmpty())
        return;
    const QString name = m_availableFields->fieldByName(QStringLiteral("FieldName")).asString();
    const rz::Field *f = m_detail->findField(name);
    if (!f)
        return;
    // Any pending edit of the used fields is finished before the append. The post below runs
    // afterPost, which flags the fields as modified.
    m_usedFields->checkBrowseMode();
    m_usedFields->append();
    m_usedFields->fieldByName(QStringLiteral("FieldName")).setAsString(f->fieldName());
    m_usedFields->fieldByName(QStringLiteral("DisplayName")).setValue(f->displayLabel());
    m_usedFields->fieldByName(QStringLiteral("MacroDataType"))
        .setAsInteger(qint64(ConvertFieldDataType(f->dataType())));
    m_usedFields->fieldByName(QStringLiteral("Part")).setAsString(QString());
    m_usedFields->post();
}

void TZEPHFullList_DM::UsedFieldsChanged()
{
    // Rows loaded from a profile into the controls do not count as a user change.
    if (!HasState(TZEPHFullList::fsProfilToCtrls))
        FMemUsedFieldsModified = true;
}

// ---------------------------------------------------------------- classic filter

void TZEPHFullList_DM::LoadClassicFilterRows()
{
    // The flag makes CheckFilterRow skip the rows loaded below.
    const rz::FullListStateScope loading(m_list, TZEPHFullList::fsLoadClassicFilterRows);
    if (isEditing(*m_filterRows))
        m_filterRows->cancel();
    m_filterRows->emptyDataSet();
    // Merging the change log after emptying keeps the reload from showing as pending changes.
    m_filterRows->mergeChangeLog();
    for (const rz::ListFilterRow &row : Profile().filterRows())
        m_filterRows->appendLoadedRow(
            {qint64(row.rowNum), row.fieldName, qint64(row.op), row.value, qint64(row.logic), qint64(row.fieldType)});
    m_filterRows->first();
}

QList<rz::ListFilterRow> TZEPHFullList_DM::ClassicFilterRows() const
{
    QList<rz::ListFilterRow> rows;
    for (int r = 0; r < m_filterRows->recordCount(); ++r) {
        rz::ListFilterRow row;
        row.rowNum = int(m_filterRows->valueAt(r, 0).toLongLong());
        row.fieldName = m_filterRows->valueAt(r, 1).toString();
        row.op = int(m_filterRows->valueAt(r, 2).toLongLong());
        row.value = m_filterRows->valueAt(r, 3).toString();
        const QVariant logic = m_filterRows->valueAt(r, 4);
        // A line with no connector stored reads as NoConnector.
        row.logic = logic.isValid() ? int(logic.toLongLong()) : rz::ListFilterRow::NoConnector;
        row.fieldType = int(m_filterRows->valueAt(r, 5).toLongLong());
        rows.append(row);
    }
    return rows;
}

void TZEPHFullList_DM::CheckFilterRow(rz::DataSet &dataSet)
{
    if (HasState(TZEPHFullList::fsLoadClassicFilterRows))
        return;
    CheckDetailFields();
    rz::ListFilterRow row;
    row.fieldName = dataSet.fieldByName(QStringLiteral("FieldName")).asString();
    row.op = int(dataSet.fieldByName(QStringLiteral("Operateur")).asInteger());
    row.value = dataSet.fieldByName(QStringLiteral("Valeur")).asString();
    // The check may rewrite the field name and value and sets the field type; all three are
    // written back to the line.
    rz::checkListFilterRow(row, m_columns);
    dataSet.fieldByName(QStringLiteral("FieldName")).setAsString(row.fieldName);
    dataSet.fieldByName(QStringLiteral("FieldType")).setAsInteger(row.fieldType);
    dataSet.fieldByName(QStringLiteral("Valeur")).setAsString(row.value);
    // A new line is numbered from the record count plus one, for example 4 when the count is 3.
    if (dataSet.fieldByName(QStringLiteral("RowNum")).isNull())
        dataSet.fieldByName(QStringLiteral("RowNum")).setAsInteger(dataSet.recordCount() + 1);
}
