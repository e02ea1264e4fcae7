#pragma once

#include <QtCore/QString>

#include <optional>

namespace rz {

class DataSet;

/// The analytic distribution of the asset shown by the asset module: the
/// editing buffer of its current distribution and the accounting's models and
/// sections it is checked against. The asset module creates one only in an
/// integrated folder and for the owners that edit assets (the card, the
/// import); without it every analytic step is skipped.
class AssetAnalytics
{
public:
    /// A section of the accounting's analytic plans, with its plan.
    struct Section
    {
        QString label;
        bool active = true;
        QString type; ///< "S" for a section that takes amounts, other for a totalling one
        QString planCode;
        QString planLabel;
        bool planActive = true;
    };

    /// The analytic types of an asset (Id_TypeAnalytique): by a model of the
    /// accounting, on one section, a distribution of its own.
    static constexpr int ByTemplate = 1301;
    static constexpr int BySection = 1302;
    static constexpr int OwnDistribution = 1303;

    virtual ~AssetAnalytics() = default;

    /// The asset module's distribution rows (cldsAnaParamRepart; not owned).
    virtual void SetAnaVazorDataSet(DataSet *dataSet) = 0;
    /// The asset's analytic type (Id_TypeAnalytique; 0 for none).
    virtual void SetCurrentAnaType(int anaType) = 0;
    /// The buffer takes the current asset's distribution.
    virtual void LoadFromCurrentRiza() = 0;
    /// The buffer takes the lines of the accounting's model \a IdTemplate.
    virtual void LoadFromTemplate(int IdTemplate) { (void)IdTemplate; }
    /// The buffer takes the section \a IdSection at 100 %.
    virtual void LoadFromSection(int IdSection) { (void)IdSection; }
    /// The buffer holds no row.
    virtual void EmptyDataSet() {}
    /// Writes the buffer into the current distribution rows of the asset \a IdBien.
    virtual void SaveToRiza(int IdBien) { (void)IdBien; }
    /// The buffer differs from the asset's rows, or is being edited.
    virtual bool DataModified() const = 0;
    /// The label of the model \a idModele; nullopt when the accounting has none.
    virtual std::optional<QString> TemplateLabel(int idModele) const = 0;
    /// The section \a idSection; nullopt when the accounting has none.
    virtual std::optional<Section> FindSection(int idSection) const = 0;
};

} // namespace rz
