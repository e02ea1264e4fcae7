#pragma once

#include "accounting/records/RecordEditModule.h"

#include <memory>

ZEPH_DECLARE_EXCEPTION(EPlafonds_DM, EZEPHException);

namespace rz {
class QueryRowSource;
}

/// The ceilings of depreciable values by category and date of application
/// (IM_Plafonds), edited through the record editing pattern. The category is
/// a type of IM_Enums 801-899, shown by its label (Catégorie); the amount
/// takes the folder's format. A new ceiling takes the category of the one
/// shown. No ceiling is ever refused for deletion: the plans read the
/// ceiling in force at their dates, never a ceiling's key. A saved change
/// tells the windows that the ceilings changed (lookup code 13).
class TPlafonds_DM : public rz::RecordEditModule
{
    Q_OBJECT
public:
    static constexpr int LookupCode = 13;

    /// Does NOT take ownership of \a globals. Opens the types and the ceilings.
    explicit TPlafonds_DM(TGlobalDataModule &globals, QObject *parent = nullptr);
    ~TPlafonds_DM() override;

    /// The ceiling types (Id_Enum, Libellé), read-only.
    rz::DataSet &cldsCategories() const { return *m_categories; }

protected:
    void SetupFields(rz::DataSet &dataSet) override;
    void SetNewRecordDefaults(rz::DataSet &dataSet) override;

private:
    std::unique_ptr<rz::QueryRowSource> m_categoryQuery;
    std::unique_ptr<rz::DataSet> m_categories;
    QVariant m_categoryShown; // of the row shown when a ceiling is added
};
