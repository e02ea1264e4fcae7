#pragma once

#include "assets/engine/AssetAnalytics.h"
#include "framework/ZEPHException.h"
#include "framework/ZEPHTokens.h"
#include "platform/core/Currency.h"
#include "platform/data/DataSet.h"

#include <QtCore/QHash>

#include <memory>
#include <vector>

class TGlobalDataModule;

/// Errors of the distribution being typed on the card.
ZEPH_DECLARE_EXCEPTION(EVazorAna_DM, EZEPHException);

namespace rz {
class Connection;
class QueryRowSource;

/// The codes of the plans a distribution uses, kept as the system keeps them:
/// one text of codes separated by "|".
class UsedPlans
{
public:
    UsedPlans() : m_tokens(QString(), u'|') {}
    bool contains(const QString &code) const;
    void add(const QString &code);
    void drop(const QString &code);
    void clear() { m_tokens.SetSourceString(QString()); }
    /// The first code used; empty when none.
    QString first() const;
    const TDispatchTokens &tokens() const { return m_tokens; }

private:
    TDispatchTokens m_tokens;
};

/// Gives \a dataSet, named \a name, its rows from \a sql on \a connection
/// (the spellings of the query's names kept on every engine); the source
/// goes into \a sources, which must outlive the dataset's reads.
QueryRowSource &readThrough(Connection &connection, DataSet &dataSet, const QString &name, const QString &sql,
                            std::vector<std::unique_ptr<QueryRowSource>> &sources);

/// Adds to a list of the accounting's plans (closed) the calculated field
/// WarningNonActif: empty for an active plan, else the warning that its
/// distribution is not applied.
void addInactivePlanWarning(DataSet &plans);

/// Why a row of a distribution is refused: no section, a percentage not
/// within ]0, 100], or the plan's total above 100 with \a otherRowsOfPlan
/// (the plan's other rows); empty when the row is accepted.
QString distributionRowRefusal(bool hasSection, Currency percent, Currency otherRowsOfPlan);

} // namespace rz

/// The analytic distribution of the asset shown on the card: the accounting's
/// models, plans and sections, and the buffer cldsAnaRepartition in which the
/// current distribution of the asset is typed, in percentages per plan. The
/// buffer is written into the asset's rows (AnaVazorDataSet) only by
/// SaveToRiza, which the asset module runs before each save.
class TVazorAna_DM : public rz::AssetAnalytics
{
public:
    explicit TVazorAna_DM(TGlobalDataModule &globalData);
    ~TVazorAna_DM() override;
    TVazorAna_DM(const TVazorAna_DM &) = delete;
    TVazorAna_DM &operator=(const TVazorAna_DM &) = delete;

    // rz::AssetAnalytics
    void SetAnaVazorDataSet(rz::DataSet *dataSet) override;
    void SetCurrentAnaType(int anaType) override;
    void LoadFromCurrentRiza() override;
    void LoadFromTemplate(int IdTemplate) override;
    void LoadFromSection(int IdSection) override;
    void EmptyDataSet() override;
    void SaveToRiza(int IdBien) override;
    bool DataModified() const override;
    std::optional<QString> TemplateLabel(int idModele) const override;
    std::optional<Section> FindSection(int idSection) const override;

    rz::DataSet *AnaVazorDataSet() const { return FAnaVazorDataSet; }
    int CurrentAnaType() const { return FiCurrentAnaType; }
    /// The plan \a sCodePlan has rows in the buffer.
    bool IsUsedPlan(const QString &sCodePlan) const;
    /// Restricts the section list to the sections of the plan selected.
    void SetFilterOnSections(bool bFiltered);
    /// The sum of the percentages of the plan selected (0 when it has none).
    rz::Currency TotalRepart() const;
    /// The latest date of the buffer's rows (null when empty).
    QVariant DateRepart() const;

    rz::DataSet cldsAnaTemplates;   ///< IMVkv_ANAMODELEENT, read-only
    rz::DataSet cldsAnaPlans;       ///< IMVkv_ANAPLANS with WarningNonActif, read-only
    rz::DataSet cldsAnaSections;    ///< IMVkv_ANAPLANSSECTIONS with LIBELLE, read-only
    rz::DataSet cldsAnaRepartition; ///< the buffer, in memory, a detail of the plans

private:
    /// A section of the accounting with its plan.
    struct SectionRow
    {
        qint64 id = 0;
        qint64 plan = 0;
        QString code;
        QString label;
        QString type;
        bool active = true;
        QString planCode;
        QString planLabel;
        bool planActive = true;
    };

    rz::DataSet &declareList(rz::DataSet &dataSet, const char *objectName, const QString &sql);
    void declareBuffer();
    /// Cuts the buffer from the plans, empties it and forgets the used plans;
    /// the returned guard positions the plans and restores the link.
    class Loading;
    void appendRow(int idParamBien, const QVariant &idSection, rz::Currency percent, const QVariant &dateEffet);
    void useSection(rz::RowValues &row, const QVariant &idSection);
    void readSections();
    const SectionRow *sectionById(const QVariant &id) const;
    const SectionRow *sectionByCode(const QString &code) const;
    void positionPlans();
    void filterPlans();
    void attachToPlans();
    void detachFromPlans();
    /// The sum of the percentages of the plan of the current row, the row
    /// itself left out.
    rz::Currency planTotalWithoutCurrent() const;

    void cldsAnaRepartitionBeforeInsert();
    void cldsAnaRepartitionBeforePost();
    void cldsAnaRepartitionAfterPost();
    void cldsAnaRepartitionBeforeDelete();
    void cldsAnaRepartitionAfterDelete();
    void ANSCODEChange();

    TGlobalDataModule &m_globalData;
    std::vector<std::unique_ptr<rz::QueryRowSource>> m_queries;
    rz::DataSet *FAnaVazorDataSet = nullptr; // not owned
    rz::Field *FfIdAnaParamRepart = nullptr;
    rz::Field *FfIdBien = nullptr;
    rz::Field *FfIdSection = nullptr;
    rz::Field *FfAnEPourcent = nullptr;
    rz::Field *FfDateEffet = nullptr;
    rz::UsedPlans FusedPlans;
    int FiCurrentAnaType = 0;
    bool FbAnaRepartitionModified = false;
    bool FbInLoadingAnaRepartition = false;
    bool m_sectionsFiltered = false;
    rz::Currency FdBufferTotPct;
    QHash<qint64, SectionRow> m_sections;
    QHash<QString, qint64> m_sectionsByCode;
};
