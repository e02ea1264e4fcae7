#pragma once

#include <QtCore/QObject>

#include <memory>

class TGlobalDataModule;

namespace rz {
class AnalyticTable;
class DataSet;
} // namespace rz

/// The accounting's analytic plans (IMVkv_ANAPLANS, in code order) with the
/// sections of the current plan (IMVkv_ANASECTIONS, in code order) as their
/// detail, read-only: they belong to the accounting of an integrated folder.
/// Both are open once the module is built.
///
/// Owned by its window (a Qt child). Does NOT take ownership of the global
/// data module, whose connection must outlive the module.
class TAnaPlans_DM : public QObject
{
    Q_OBJECT
public:
    explicit TAnaPlans_DM(TGlobalDataModule &globals, QObject *parent = nullptr);
    ~TAnaPlans_DM() override;

    /// The plans.
    rz::DataSet &cldsMain() const;
    /// The sections of the current plan.
    rz::DataSet &cldsSections() const;

    /// Reads the plans and their sections again, staying on the same plan.
    void RefreshData();

private:
    // The master first: the detail is freed before it.
    std::unique_ptr<rz::AnalyticTable> m_main;
    std::unique_ptr<rz::AnalyticTable> m_sections;
};
