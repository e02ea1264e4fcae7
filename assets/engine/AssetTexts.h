#pragma once

#include "assets/engine/AssetAnalytics.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"

#include <QtCore/QString>

namespace rz {

/// The texts that the asset module's calculated fields show, from the values
/// they read: ceilings, disposal, gains, place in the family, induced
/// amounts, annuity periods and analytic warnings. Amounts are written with
/// the system's format rule (French decimal comma).
struct AssetTexts
{
    /// Asset types (Id_TypeRiza).
    static constexpr int SimpleAsset = 1001;
    static constexpr int CompositeAsset = 1002;
    static constexpr int AttachedComponent = 1003;
    static constexpr int SplitComponent = 1004;
    static bool isComponent(int idTypeRiza) { return idTypeRiza == AttachedComponent || idTypeRiza == SplitComponent; }

    /// The ceilings in force: \a atAcquisition at the acquisition date,
    /// \a atService at the date of entry into service (0 without one);
    /// \a hasCategory: the asset names a ceiling category.
    static QString Plafonds(Currency atAcquisition, Currency atService, bool hasCategory);
    /// "Cédée le " or, for a disposal induced by the family, "Cession induite le " and the date.
    static QString BienCedeLe(DateTime dateCession, bool induced);
    /// The disposal's short- and long-term gains or losses, or the wait for
    /// the plan's rebuild while one is pending.
    static QString LibPMV(bool rebuildPending, Currency shortTerm, Currency longTerm);
    /// The description of a component of the composite \a code, \a intitule.
    static QString ComponentDescript(const QString &code, const QString &intitule);
    /// The record's place in its family: the composite, or \a componentDescript for a component.
    static QString RizaTypeDescript(int idTypeRiza, const QString &componentDescript);
    /// The part of a provision or revaluation induced by the family, for an
    /// asset of type \a idTypeRiza; empty when it is 0 or for a simple asset.
    static QString MtInduitStr(Currency montantInduit, int idTypeRiza);
    /// The period of an annuity: "début - fin".
    static QString Annuite(DateTime debutEx, DateTime finEx);
    /// A duration of \a months as years and months ("1 an et 6 mois"), each
    /// part after \a prefix; empty for 0.
    static QString GetEllapsedYM(int months, const QString &prefix);
    /// The warning about the section chosen for the asset: the last of the
    /// conditions that holds (inactive section, totalling section, inactive plan).
    static QString WarningAnaSection(const AssetAnalytics::Section &section);
};

} // namespace rz
