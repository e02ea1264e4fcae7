#pragma once

#include "accounting/records/RecordEditModule.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <array>
#include <memory>

ZEPH_DECLARE_EXCEPTION(ETemplates_DM, EZEPHException);

class TAnaModeles_DM;

namespace rz {
class AnalyticTable;
struct ReferenceListQuery;
}

/// The asset templates (IM_Profils, read through IMV_Profils with the labels
/// of their groupings), edited through the record editing pattern: each
/// value comes with its apply flag (App + the column's name), which the
/// asset module's ApplyTemplate follows.
///
/// - A new template takes the default code (SetDefaultCode) and every flag
///   and switch false.
/// - Before a post the five accounts are checked against the folder's chart
///   (one refusal naming every account not found), and the analytic model
///   and section are applied with the analytic type, whole or not at all.
/// - The grouping labels (LibRegr_1..3) are typed freely: the save files the
///   template under the grouping of that label, created when new, through
///   the global data module's one routine (bound values; the windows hear of
///   a new grouping once the save committed); an empty label clears it.
/// - In an integrated folder, the labels of the model and the section and
///   the warning of the section (LibAnaModele, LibAnaSection,
///   WarningAnaSection) are calculated, and the module owns the analytic
///   models module that shows the distribution of the model chosen.
/// - After a post, a move, a cancel or a refresh the window hears
///   UM_RECORD_CHANGED (SynchroFrmCode), with 1 when the analytic models
///   module stands on the template's model.
///
/// No in-use test: a template can always be deleted. Lookup code 14.
class TTemplates_DM : public rz::RecordEditModule
{
    Q_OBJECT
public:
    static constexpr int LookupCode = 14;
    /// The account columns, checked on post and helped by the account list.
    static const QStringList AccountFields;

    /// Does NOT take ownership of \a globals. Opens the lists and the templates.
    explicit TTemplates_DM(TGlobalDataModule &globals, QObject *parent = nullptr);
    ~TTemplates_DM() override;

    // The lists the card chooses from (Id_Enum, Libellé; read-only).
    rz::DataSet &cldsNatures() const;
    rz::DataSet &cldsTypesAnnee() const;
    rz::DataSet &cldsPlafonds() const;
    rz::DataSet &cldsTypesAnalytiques() const;
    /// The calculation rules (IM_RèglesCalcul).
    rz::DataSet &cldsRegles() const;
    /// The rows of grouping \a n (1 to 3), by label.
    rz::DataSet &cldsRegroupements(int n) const;
    /// The accounting's models and sections; null in an independent folder.
    rz::DataSet *cldsAnaModeles() const;
    rz::DataSet *cldsAnaSections() const;
    /// The analytic models module; null in an independent folder.
    TAnaModeles_DM *AnaModule() const { return FAnaModule.get(); }

    /// The code a new template takes.
    const QString &DefaultCode() const { return FsDefaultCode; }
    void SetDefaultCode(const QString &code) { FsDefaultCode = code; }

    /// Reads again the lists of a reference table that changed: 16 the
    /// groupings, 18 the rules, 0 both.
    void RefreshLookupSources(int idTable);
    /// Reads the lists, then the templates, again, staying on the template.
    void RefreshData();
    /// Positions the analytic models module on the template's model and tells
    /// the window (UM_RECORD_CHANGED, 1 when the model exists), when the
    /// window is built or when \a forced. Answers whether the model exists.
    bool SynchroFrmCode(bool forced = false);

protected:
    void SetupFields(rz::DataSet &dataSet) override;
    void SetNewRecordDefaults(rz::DataSet &dataSet) override;
    void BeforePost(rz::DataSet &dataSet) override;
    void CheckUpdateRecord(rz::ChangeRecord &change, rz::UpdateKind kind) override;

private:
    /// A read-only list of the folder, open.
    rz::DataSet &openList(const QString &name, const rz::ReferenceListQuery &query);
    void cldsMainCalcFields(rz::DataSet &dataSet);

    QString FsDefaultCode;
    std::unique_ptr<TAnaModeles_DM> FAnaModule;
    std::vector<std::unique_ptr<rz::AnalyticTable>> m_lists;
    rz::DataSet *m_natures = nullptr;
    rz::DataSet *m_yearTypes = nullptr;
    rz::DataSet *m_ceilings = nullptr;
    rz::DataSet *m_analyticTypes = nullptr;
    rz::DataSet *m_rules = nullptr;
    std::array<rz::DataSet *, 3> m_groupings{};
    rz::DataSet *m_models = nullptr;
    rz::DataSet *m_sections = nullptr;
};
