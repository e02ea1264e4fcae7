#pragma once

#include "accounting/parameters/CoefficientGrid.h"
#include "framework/ZEPHException.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <array>
#include <memory>

class TGlobalDataModule;
class TZEPHDBXErrors;

namespace rz {
class DataSet;
class Provider;
class QueryRowSource;
class StoredProc;
struct UpdateError;
} // namespace rz

ZEPH_DECLARE_EXCEPTION(EParamsGenEcr_DM, EZEPHException);

/// The settings the generation of entries and the declining-balance plans
/// rely on: the journal of each kind of entry (one row of IM_ParamsJournaux),
/// the thirteen accounts of each asset nature 101 to 104 (one row each of
/// IM_ParamsComptes) and the declining-balance coefficients (IM_Coefficients,
/// edited as a grid: Coefficients()). Six datasets with cached updates, saved
/// together by one ApplyUpdates in one transaction, in this order: journals,
/// natures 101 to 104, coefficients. A failure anywhere undoes the whole
/// save; every change then stays pending and each error collected from the
/// providers is shown in its own box.
///
/// Owned by its window (a Qt child). Does NOT take ownership of the global
/// data module.
class TParamsGenEcr_DM : public QObject
{
    Q_OBJECT
public:
    static constexpr int FirstNature = 101;
    static constexpr int NatureCount = 4;
    /// The lookup codes a saved change broadcasts, in order.
    static constexpr int JournalsLookupCode = 12;
    static constexpr int AccountsLookupCode = 11;
    /// The journals' own lookup code: their list is read again on it.
    static constexpr int JournauxLookupCode = 9;

    /// The journal columns the save checks (every one but Id_JournDotInterm).
    static const QStringList CheckedJournalFields;
    /// The thirteen account columns of a nature.
    static const QStringList AccountFields;
    /// The question asked before a save when the options ask for it.
    static const QString UpdateConfirmation;
    static const QString MissingJournalsWarning;
    static const QString MissingAccountsPrefix;
    static const QString FillLaterText;

    /// Does NOT take ownership of \a globals.
    explicit TParamsGenEcr_DM(TGlobalDataModule &globals, QObject *parent = nullptr);
    ~TParamsGenEcr_DM() override;

    /// Opens every dataset and reads the coefficients' axes.
    void OpenDataSets();

    /// Saves the pending changes of the six datasets; true when there was
    /// nothing to save, when the user refused the confirmation (the changes
    /// stay pending) or when everything was saved. Missing journals or
    /// accounts are warned about and saved. Accounts that the accounting does
    /// not have raise EParamsGenEcr_DM, nothing written. A refusal of the
    /// folder rolls everything back, shows the collected errors and returns
    /// false: every change stays pending.
    bool ApplyUpdates();
    /// After the options' cancel confirmation, drops every pending change and
    /// reads the coefficients' axes again; false when the user refused.
    bool CancelUpdates();
    /// Reads the eight datasets again (the axes too); see CanRefreshData.
    void RefreshData();
    /// The six edited datasets are open, at rest and without pending change.
    bool CanRefreshData() const;
    /// One of the six edited datasets is being edited or holds changes.
    bool IsInEditMode() const;
    /// The caption of nature \a idNature (101 to 104).
    QString getNatureLibs(int idNature) const;
    /// A reference table changed (0: all): the journals' list is read again
    /// on their code.
    void RefreshLookupSources(int idTable);

    // The coefficients' axes, edited through the grid (see CoefficientGrid).
    bool AddDate(rz::DateTime date) { return m_grid->AddDate(date); }
    bool AddDuration(int months) { return m_grid->AddDuration(months); }
    void DeleteDate(rz::DateTime date) { m_grid->DeleteDate(date); }
    void DeleteDuration(int months) { m_grid->DeleteDuration(months); }
    rz::CoefficientGrid &Coefficients() const { return *m_grid; }

    rz::DataSet &cldsJournaux() const;
    /// The accounts of nature \a idNature (101 to 104).
    rz::DataSet &cldsComptes(int idNature) const;
    rz::DataSet &cldsCoeffs() const;
    /// The journals to choose from (read-only).
    rz::DataSet &cldsListJournaux() const { return *m_journalList; }
    /// The six edited datasets, in the order they are saved.
    QList<rz::DataSet *> EditedDataSets() const;
    TZEPHDBXErrors &DbxErrors() const { return *FDbxErrors; }

signals:
    /// The pending state may have changed (IsInEditMode, CanRefreshData).
    void PendingChanged();

private:
    struct Edited;

    Edited &addEdited(const QString &table, const QString &sql, const QString &key, const QString &naming);
    void setNewRecordDefaults(Edited &table, rz::DataSet &dataSet);
    void dsProviUpdateError(const Edited &table, const rz::UpdateError &error);
    void checkJournals() const;
    void checkAccounts() const;

    TGlobalDataModule &m_globals;
    std::unique_ptr<rz::StoredProc> m_incId;
    std::vector<std::unique_ptr<Edited>> m_edited; // journals, natures 101-104, coefficients
    std::unique_ptr<rz::QueryRowSource> m_journalListSource;
    std::unique_ptr<rz::DataSet> m_journalList;
    std::unique_ptr<rz::CoefficientGrid> m_grid;
    std::unique_ptr<TZEPHDBXErrors> FDbxErrors;
    QHash<int, QString> m_natureLabels;
};
