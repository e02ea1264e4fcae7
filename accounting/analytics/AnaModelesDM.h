#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

class TGlobalDataModule;

namespace rz {
class AnalyticTable;
class DataSet;
} // namespace rz

/// The accounting's analytic distribution models (IMVkv_ANAMODELEENT, in
/// code order), read-only. Under the current model, the plans it distributes
/// over (cldsPlans, in code order) with the total of their percentages
/// (TOTALREPART, exact to the cent on both engines) and, for an inactive
/// plan, the warning WarningNonActif; under the current plan, its sections
/// and their percentages (cldsSections). The three levels are open once the
/// module is built.
///
/// The template card owns one to show a template's model (SynchroAnaModele).
/// Owned by its window (a Qt child). Does NOT take ownership of the global
/// data module, whose connection must outlive the module.
class TAnaModeles_DM : public QObject
{
    Q_OBJECT
public:
    /// The warning of a model's plan that is not active.
    static const QString InactivePlanWarning;

    explicit TAnaModeles_DM(TGlobalDataModule &globals, QObject *parent = nullptr);
    ~TAnaModeles_DM() override;

    /// The models.
    rz::DataSet &cldsMain() const;
    /// The plans of the current model.
    rz::DataSet &cldsPlans() const;
    /// The sections of the current plan of the current model.
    rz::DataSet &cldsSections() const;

    /// Moves to the model \a id (ANMID); false, the position unchanged, when
    /// there is none.
    bool SynchroAnaModele(int id);
    /// Reads the models and their details again, staying on the same model.
    void RefreshData();

private:
    void cldsPlansCalcFields(rz::DataSet &dataSet);

    // Masters first: each detail is freed before its master.
    std::unique_ptr<rz::AnalyticTable> m_main;
    std::unique_ptr<rz::AnalyticTable> m_plans;
    std::unique_ptr<rz::AnalyticTable> m_sections;
};
