#pragma once

#include "accounting/records/RecordEditModule.h"
#include "assets/engine/FinancialYears.h"
#include "platform/core/Currency.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

ZEPH_DECLARE_EXCEPTION(ECreditsBails_DM, EZEPHException);

namespace rz {
class QueryRowSource;
class RowGuard;
} // namespace rz

/// The goods held under a finance lease or a rental contract
/// (IM_CreditsBails, read one at a time through IMV_CreditsBails with the
/// labels of their groupings). Like the asset module, a browse list of every
/// lease (cldsCreditBailBrowse: identifier, code and name, by code, changed
/// in memory only) drives which lease the edited dataset holds
/// (LoadCldsMain); a lease another user deleted leaves the list as the list
/// moves onto it.
///
/// Saving is explicit (ApplyPost) and goes through the record pattern's saver:
/// one transaction holding the lease's row (rz::RowGuard), the lease must
/// still be there (error index 1) and its DateModif must be the one read
/// within 2.1 ms (index 2), grouping labels typed on the card filed through
/// the folder's one routine; a failure writes nothing. Once saved, the browse
/// list follows, the lease is read again, and the open lists hear
/// UM_LIST_REFRESH (2, 0); lookup code 21.
///
/// Field rules: ticking SoumisTaxeProf copies ValeurHT into BaseTaxeProf
/// (kept following it), unticking empties it; BaseTaxeProf is read-only
/// while SoumisTaxeProf is not set. A post needs a non-zero amount, a start
/// date and a start not after the end; DateModif is stamped at every post.
///
/// The folder must hold a financial year ("Aucun exercice n'est défini").
/// Owned by its window (a Qt child), which hears UM_RECORD_CHANGED after
/// every load, save and cancel, and UM_OPTIONS_CHANGED when the business-tax
/// switch changes.
class TCreditsBails_DM : public rz::RecordEditModule
{
    Q_OBJECT
public:
    static constexpr int LookupCode = 21;
    /// The natures of a lease: IM_Enums rows above 1200 and below 1300.
    static constexpr int DefaultNature = 1201;

    /// Does NOT take ownership of \a globals. Opens the lists and, unless
    /// \a bOnlyRefTables, the browse list on its first lease, loaded.
    explicit TCreditsBails_DM(TGlobalDataModule &globals, QObject *parent = nullptr, bool bOnlyRefTables = false);
    ~TCreditsBails_DM() override;

    rz::DataSet &cldsCreditBailBrowse() const { return *m_browse; }
    rz::DataSet &cldsNatures() const { return *m_natures; }
    rz::DataSet &cldsRegroupements(int n) const { return *m_groupings.at(size_t(n - 1)); }
    rz::DataSet &cldsExercices() const { return *m_years; }
    /// The accounting's establishments; null in an independent folder.
    rz::DataSet *cldsEtablissements() const { return m_establishments; }

    /// Reads the lease \a id into the edited dataset (0: none); false when
    /// the folder has no such lease.
    bool LoadCldsMain(int id);
    /// Saves the pending changes first (a failure stops here), then starts a
    /// new lease with the default code.
    void NewCreditBail();
    /// Saves the edited lease; true when saved or nothing to save. With
    /// \a errors, the texts of the failure go there instead of message
    /// boxes and the changes are dropped.
    bool ApplyPost(QStringList *errors = nullptr, bool bRecursiveCall = false);
    /// Drops the pending changes (after the options' confirmation); a new
    /// lease never saved gives way to the browse list's lease.
    void ApplyCancel();
    /// Deletes the lease (after CheckRefresh and the confirmation); the next
    /// lease of the list loads.
    void ApplyDelete();
    bool DataModified() const;
    bool CanDeleteMain() const;
    /// Whether another user deleted the lease (the next one of the list is
    /// loaded) or saved it since it was read (read again); \a bVerbose tells
    /// the user. True when either happened: the caller's action stops.
    bool CheckRefresh(bool bVerbose);
    /// Reads the lists, the browse list and the lease again.
    void RefreshAll();
    /// Drops the pending changes and reads the lease again.
    void RefreshMasterRecord();
    /// Reads again the lists of a reference table that changed: 16 the
    /// groupings, 8 the years and their bounds, 0 every list.
    void RefreshLookupSources(int idTable);
    /// Moves the browse list to the lease \a id (saving first); false when
    /// the list has no such lease.
    bool SelectCreditBail(int id);
    /// Moves the browse list to the lease of \a code, case ignored.
    bool SelectCode(const QString &code);

    /// The code a new lease takes.
    const QString &DefaultCode() const { return FsDefaultCode; }
    void SetDefaultCode(const QString &code) { FsDefaultCode = code; }
    /// The bounds of the open years (not used by the lease itself).
    rz::DateTime FirstNotClosedEx() const { return m_yearBounds.FirstNotClosedEx(); }
    rz::DateTime LastNotClosedEx() const { return m_yearBounds.LastNotClosedEx(); }
    /// The VAT of the amount at the folder's default rate and decimals.
    rz::Currency DefaultTVA() const;

    /// The query of the help list "Liste des biens en crédit bail ou
    /// location": the leases with the groupings that show, under the folder's
    /// captions (each a quoted alias).
    QString HelpListSql() const;

    /// Told the field a post refused (the window shows its page and edit).
    std::function<void(const QString &fieldName)> onFieldRefused;

protected:
    void SetupFields(rz::DataSet &dataSet) override;
    void SetNewRecordDefaults(rz::DataSet &dataSet) override;
    void BeforePost(rz::DataSet &dataSet) override;
    void CheckUpdateRecord(rz::ChangeRecord &change, rz::UpdateKind kind) override;
    void LockRows() override;
    bool ShowsErrors() const override { return m_errorList == nullptr; }

private:
    rz::DataSet &declareList(const QString &name, const QString &sql, const QString &key);
    void OpenDataSets(bool bOnlyRefTables);
    void yearsChanged();
    /// Loads the browse list's lease, dropping from the list the leases gone
    /// from the folder; false when the first one tried was gone.
    bool SynchroMain();
    /// The browse list takes the saved lease and stands on it.
    void SynchroBrowse();
    /// The window hears UM_RECORD_CHANGED.
    void SynchroFrmCode();
    void SoumisTaxeProfChange();
    void ValeurHTChange();
    /// BaseTaxeProf read-only unless SoumisTaxeProf.
    void SetTaxBaseReadOnly();
    [[noreturn]] void Refuse(const QString &fieldName, const QString &message);
    bool OwnedByWindow() const;
    int CurrentId() const;

    QString FsDefaultCode;
    bool FbInhibSynchroMain = false;
    bool FbInLoadingMain = false;
    QStringList *m_errorList = nullptr;
    int m_savedId = 0; // the lease a save writes, locked first
    rz::FinancialYears m_yearBounds;
    std::unique_ptr<rz::RowGuard> m_rowGuard;
    std::vector<std::unique_ptr<rz::QueryRowSource>> m_queries;
    std::vector<std::unique_ptr<rz::DataSet>> m_lists;
    rz::DataSet *m_browse = nullptr;
    rz::DataSet *m_natures = nullptr;
    std::array<rz::DataSet *, 3> m_groupings{};
    rz::DataSet *m_years = nullptr;
    rz::DataSet *m_establishments = nullptr;
};
