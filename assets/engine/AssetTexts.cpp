/*
 * Builds the French texts of the asset module's calculated fields from plain values passed in by
 * the caller. Each function stands alone, keeps no state and returns an empty string when there is
 * nothing to show. Amounts go through Format with printf-style width and precision specifiers.
 */
#include "assets/engine/AssetTexts.h"

#include "platform/core/DateTimeFormat.h"
#include "platform/core/Format.h"

namespace rz {

// Both ceilings zero: a named category gives "Pas encore en vigueur", and no category gives empty
// text. Equal positive ceilings give one line. Otherwise each positive ceiling gets its own line,
// so 0 at acquisition and 15000 at service gives the service line alone.
QString AssetTexts::Plafonds(Currency atAcquisition, Currency atService, bool hasCategory)
{
    const Currency zero;
    if (atAcquisition.isZero() && atService.isZero())
        return hasCategory ? QStringLiteral("Pas encore en vigueur") : QString();
    if (atService == atAcquisition && atAcquisition > zero)
        return Format(QStringLiteral("En vigueur: %-10.2f"), {atAcquisition});
    QString text;
    if (atAcquisition > zero)
        text = Format(QStringLiteral("En vigueur à la date d'acquisition: %-10.2f "), {atAcquisition});
    if (atService > zero) {
        if (!text.isEmpty())
            text += u'\n';
        text += Format(QStringLiteral("En vigueur à la date de mise en service: %-10.2f"), {atService});
    }
    return text;
}

QString AssetTexts::BienCedeLe(DateTime dateCession, bool induced)
{
    // A null date means no disposal, so nothing is shown.
    if (dateCession.isNull())
        return {};
    return (induced ? QStringLiteral("Cession induite le ") : QStringLiteral("Cédée le ")) + DateToStr(dateCession);
}

QString AssetTexts::LibPMV(bool rebuildPending, Currency shortTerm, Currency longTerm)
{
    // A pending rebuild hides the amounts, which may be stale.
    if (rebuildPending)
        return QStringLiteral("<En attente de recalcul du plan>");
    const Currency zero;
    if (shortTerm.isZero() && longTerm.isZero())
        return QStringLiteral("Aucune plus value");
    QString text;
    // A loss is written as its magnitude after "Moins value". With a zero short term and a 500
    // long-term gain, the text is "Pas de plus value à court terme" followed by the long-term
    // part.
    if (shortTerm > zero)
        text = Format(QStringLiteral("Plus value à court terme : %-12.2f"), {shortTerm});
    else if (shortTerm < zero)
        text = Format(QStringLiteral("Moins value à court terme : %-12.2f"), {-shortTerm});
    else
        text = QStringLiteral("Pas de plus value à court terme");
    // A zero long term adds nothing to the text.
    if (longTerm > zero)
        text += Format(QStringLiteral(" , plus value à long terme : %-12.2f"), {longTerm});
    else if (longTerm < zero)
        text += Format(QStringLiteral(" , moins value à long terme : %-12.2f"), {-longTerm});
    return text;
}

QString AssetTexts::ComponentDescript(const QString &code, const QString &intitule)
{
    return Format(QStringLiteral("Composant de [%s] [%s]"), {code, intitule});
}

QString AssetTexts::RizaTypeDescript(int idTypeRiza, const QString &componentDescript)
{
    // The composite type is checked before the component types; a simple or unknown type gives
    // empty text.
    if (idTypeRiza == CompositeAsset)
        return QStringLiteral("Immobilisation composée");
    if (isComponent(idTypeRiza))
        return componentDescript;
    return {};
}

QString AssetTexts::MtInduitStr(Currency montantInduit, int idTypeRiza)
{
    // A zero amount gives empty text whatever the type.
    if (montantInduit.isZero())
        return {};
    if (idTypeRiza == CompositeAsset)
        return Format(QStringLiteral("Dont %-.2f induit par le(s) composant(s)"), {montantInduit});
    if (isComponent(idTypeRiza))
        return Format(QStringLiteral("Dont %-.2f induit par le composé"), {montantInduit});
    return {};
}

// 18 months gives prefix + "1 an et 6 mois", 6 months gives prefix + "6 mois", and 0 gives empty
// text; the prefix appears only once.
QString AssetTexts::GetEllapsedYM(int months, const QString &prefix)
{
    const int years = months / 12;
    const int rest = months % 12;
    QString text;
    if (years == 1)
        text = Format(QStringLiteral("%s%d an"), {prefix, years});
    else if (years > 1)
        text = Format(QStringLiteral("%s%d ans"), {prefix, years});
    if (rest > 0)
        text += years > 0 ? Format(QStringLiteral(" et %d mois"), {rest})
                          : Format(QStringLiteral("%s%d mois"), {prefix, rest});
    return text;
}

QString AssetTexts::Annuite(DateTime debutEx, DateTime finEx)
{
    return Format(QStringLiteral("%s - %s"), {DateToStr(debutEx), DateToStr(finEx)});
}

QString AssetTexts::WarningAnaSection(const AssetAnalytics::Section &section)
{
    // Each condition that holds replaces the text of the one before.
    QString warning;
    if (!section.active)
        warning = QStringLiteral("La section choisie est inactive!\n");
    // The comparison is exact, so an empty type also counts as a totalling section.
    if (section.type != QStringLiteral("S"))
        warning = QStringLiteral("La section choisie est une section de totalisation!\n");
    // The plan warning has no trailing newline, unlike the two before it.
    if (!section.planActive)
        warning = Format(QStringLiteral("Le plan (%s %s) associé à la section est inactif!"),
                         {section.planCode, section.planLabel});
    return warning;
}

} // namespace rz
