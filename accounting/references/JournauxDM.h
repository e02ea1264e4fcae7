#pragma once

#include "accounting/records/RecordEditModule.h"

ZEPH_DECLARE_EXCEPTION(EJournaux_DM, EZEPHException);

/// The accounting journals into which the entries of the assets go, read
/// from IMV_Journaux (the folder's own IM_Journaux, or the accounting's
/// journals in an integrated folder) and written to IM_Journaux, in Code
/// order, through the record editing pattern.
///
/// In an integrated folder the journals are the accounting's: the rows are
/// read-only and any change that reaches the save is refused. A journal that
/// the entry parameters name (any kind of entry, the intermediate
/// depreciation included) or that an entry uses cannot be deleted. A saved
/// change tells the windows that the journals changed (lookup code 9).
class TJournaux_DM : public rz::RecordEditModule
{
    Q_OBJECT
public:
    static constexpr int LookupCode = 9;

    /// Does NOT take ownership of \a globals. Opens the journals.
    explicit TJournaux_DM(TGlobalDataModule &globals, QObject *parent = nullptr);

    /// The folder is integrated: the journals are the accounting's.
    bool Integrated() const { return m_integrated; }

protected:
    void SetupFields(rz::DataSet &dataSet) override;
    bool IsInUse(int id) override;
    void CheckUpdateRecord(rz::ChangeRecord &change, rz::UpdateKind kind) override;

private:
    bool m_integrated;
};
