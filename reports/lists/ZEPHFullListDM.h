#pragma once

#include "framework/ZEPHBlobIniFile.h"
#include "framework/data/DataSetIniField.h"
#include "framework/data/ZEPHDbxData.h"
#include "framework/lists/ZEPHList.h"
#include "reports/selection/ListColumns.h"
#include "reports/selection/ListFieldKinds.h"
#include "reports/selection/ListFilter.h"
#include "reports/selection/ListProfile.h"
#include "reports/selection/ListSql.h"

#include <QtCore/QObject>

#include <functional>
#include <memory>
#include <vector>

namespace rz {
class Connection;
class DataSet;
class Provider;
class QueryRowSource;
class StoredProc;

/// The distinct level values of a list's tree, in display order.
struct ListTreeRows
{
    QList<ListTreeLevelExpr> levels;
    std::vector<QVariantList> rows; ///< one value per level
};
} // namespace rz

/// The data of a list window: the user's list profiles stored in the
/// folder (those of this list that the user owns, and every public one),
/// the rows of the list, its tree, the memory tables of the profile wizard
/// (available fields, tree levels) and of the classic filter, and the checks
/// of filter rows.
///
/// The current profile is an ini text held by BlobIniFile() over the
/// "Profil" column of the profile list; writing into it puts the profile in
/// edit, and the profile is saved when the list moves to another profile or
/// the window closes. A profile of another user is read only: what is
/// written into its ini stays in memory. The wizard works on its own copy of
/// the profile list with BlobIniFileEdit().
///
/// Created and owned by its window (a Qt child); reads the connection, SQL
/// text, user and states of the list component, which outlives it.
class TZEPHFullList_DM : public QObject
{
    Q_OBJECT
public:
    /// The confirmation asked before a profile is deleted (%s: its code).
    static const QString DeleteConfirmText;
    /// The refusal of a profile of another user.
    static const QString NotOwnerDeleteText;
    /// Rows of the list read first (the first screen and some), then at a time.
    static constexpr int RowsPerPacket = 200;
    static constexpr int RowsPerLaterPacket = 2000;

    explicit TZEPHFullList_DM(TZEPHFullList &AList, QObject *parent = nullptr);
    ~TZEPHFullList_DM() override;

    TZEPHFullList &List() const { return m_list; }
    rz::Connection &Connection() const { return m_connection; }

    // ---- profiles ----
    /// Opens the profile list of the component (SQL errors propagate).
    void OpenProfiles();
    /// Loads the current profile and hands it to the window
    /// (onProfileApplied), unless the window is loading, the wizard is open
    /// or the profiles are being read again.
    void ApplyCurentProfil();
    /// Reads the profile list again (staying on the same profile when it is
    /// still there), then applies the current profile.
    void RefreshDataSet();
    /// Leaves edit mode and writes the pending changes of a profile list;
    /// shows the collected errors, one box each, and answers false when
    /// there were any (the changes then stay pending).
    bool ApplyUpdates(rz::DataSet &DataSet);
    /// The collected errors shown (full texts or not), then forgotten.
    void CheckDbxError(bool bErrorFullDisplay);

    rz::DataSet &cldsProfils() const { return *m_profiles; }
    rz::DataSet &cldsProfilsEdit() const { return *m_profilesEdit; }
    TBlobIniFile &BlobIniFile() { return *FBlobInifile; }
    TBlobIniFile &BlobIniFileEdit() { return *FBlobInifileEdit; }
    rz::ListProfile Profile() { return rz::ListProfile(*FBlobInifile); }
    rz::ListProfile ProfileEdit() { return rz::ListProfile(*FBlobInifileEdit); }
    bool HasProfiles() const;
    /// The owner of the current profile, and whether it is the user.
    QString ProfileOwner() const;
    bool ProfileOwned() const;
    /// The current profile's "Code", "Intitulé" (as plain text) and key.
    QString ProfileCode() const;
    QString ProfileLabel() const;
    int ProfileId() const;
    /// Moves the profile list to a profile; false when there is none of that key / code.
    bool LocateProfile(int idProfil);
    bool LocateProfileCode(const QString &code);
    /// Called once the current profile is loaded (the window shows it).
    std::function<void()> onProfileApplied;

    // ---- the wizard's profiles ----
    /// Opens the wizard's copy of the profile list on the list's current profile.
    void OpenEditProfiles();
    /// Cancels what the wizard left pending and closes its copy.
    void CloseEditProfiles();
    /// Inserts a new profile in the wizard's list: a new key, private, owned
    /// by the user, a copy of the current profile with the default row colours.
    void NewEditProfile();
    bool EditProfileModifiable() const;
    /// The wizard's profile read again after a move or a cancelled creation:
    /// read only when another user owns it, its ini loaded.
    void RefreshEditProfileState() { ProfilesEditAfterScroll(); }

    // ---- rows and tree ----
    /// Describes the rows' columns before any row is read; does nothing once done.
    void CheckColumns();
    /// Describes the rows' columns and prepares the rows' fields (the rows
    /// opened empty when they were never read); does nothing once done.
    void CheckDetailFields();
    const rz::ListColumns &Columns() const { return m_columns; }
    /// The SQL builder over the rows (valid while this module lives).
    rz::ListSql Sql() const;
    /// Reads the rows of \a sql; the list's fields are prepared again.
    void SetDetailCommandText(const rz::SqlPart &sql);
    rz::DataSet &cldsDetail() const { return *m_detail; }
    /// The tree of the current profile's levels among the rows \a filter leaves.
    rz::ListTreeRows ReadTree(const rz::SqlPart &filter);
    /// The title of a column of the rows (its display label), or the name itself.
    QString ColumnTitle(const QString &fieldName) const;

    // ---- fields of the wizard ----
    static rz::ListFieldKind ConvertFieldDataType(rz::FieldType type) { return rz::listFieldKind(type); }
    static int RetrieveIndexOfPartValue(rz::ListFieldKind kind, const QString &part)
    {
        return rz::listFieldPartIndex(kind, part);
    }
    void LoadMemAvailableFields();
    void LoadMemUsedFieldsFrom(const QList<rz::ListTreeLevel> &levels);
    QList<rz::ListTreeLevel> SaveMemUsedFieldsTo() const;
    /// Appends the current available field as a level of the whole value.
    void AppendMemUsedFields();
    rz::DataSet &mdAvailableFields() const { return *m_availableFields; }
    rz::DataSet &mdUsedFields() const { return *m_usedFields; }
    bool MemUsedFieldsModified() const { return FMemUsedFieldsModified; }
    void SetMemUsedFieldsModified(bool modified) { FMemUsedFieldsModified = modified; }

    // ---- classic filter ----
    /// The profile's filter rows into the memory table (unchecked).
    void LoadClassicFilterRows();
    /// The filter rows of the memory table, in order.
    QList<rz::ListFilterRow> ClassicFilterRows() const;
    rz::DataSet &mdClassicFilter() const { return *m_filterRows; }

private:
    void CreateProfileDataSet(rz::DataSet &dataSet, std::unique_ptr<rz::QueryRowSource> &source,
                              std::unique_ptr<rz::Provider> &provider);
    QString ProfilesSql() const;
    void ProfilesAfterOpen(rz::DataSet &dataSet);
    void ProfilesAfterScroll();
    void ProfilesEditAfterScroll();
    void ProfilesBeforeDelete(rz::DataSet &dataSet);
    void ProfilesEditNewRecord();
    void CheckFilterRow(rz::DataSet &dataSet);
    void UsedFieldsChanged();
    rz::Provider &ProviderOf(rz::DataSet &dataSet) const;
    bool HasState(TZEPHFullList::TFullListState state) const { return m_list.HasFullListState(state); }

    TZEPHFullList &m_list;
    rz::Connection &m_connection;
    rz::DataSet *m_profiles; // Qt children
    rz::DataSet *m_profilesEdit;
    rz::DataSet *m_detail;
    rz::DataSet *m_availableFields;
    rz::DataSet *m_usedFields;
    rz::DataSet *m_filterRows;
    std::unique_ptr<rz::QueryRowSource> m_profilesSource;
    std::unique_ptr<rz::QueryRowSource> m_profilesEditSource;
    std::unique_ptr<rz::QueryRowSource> m_detailSource;
    std::unique_ptr<rz::Provider> m_profilesProvider;
    std::unique_ptr<rz::Provider> m_profilesEditProvider;
    std::unique_ptr<rz::StoredProc> m_incId;
    rz::DataSetIniField m_profileField;
    rz::DataSetIniField m_profileEditField;
    rz::ListColumns m_columns;
    bool m_columnsKnown = false;
    bool m_fieldsKnown = false; // the rows opened at least once
    bool m_applying = false;

    TZEPHDBXErrors FDbxErrors;
    std::unique_ptr<TBlobIniFile> FBlobInifile;
    std::unique_ptr<TBlobIniFile> FBlobInifileEdit;
    bool FMemUsedFieldsModified = false;
};
