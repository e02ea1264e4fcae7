#pragma once

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/data/DataSet.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <optional>

// The names of the asset module's columns, and the small readers of fields
// and rows that every section of the module uses.

namespace rz::fields {

/// A field or index name written in the source's UTF-8.
inline QString name(const char *text)
{
    return QString::fromUtf8(text);
}

/// The integer of a field; 0 when null.
inline int intOf(const Field &field)
{
    return field.isNull() ? 0 : int(field.asInteger());
}

/// A flag as the folder stores it (0 or 1); null is clear.
inline bool flagOf(const Field &field)
{
    return !field.isNull() && field.asInteger() != 0;
}

/// The date of a field; null when the field is.
inline DateTime dateOf(const Field &field)
{
    return field.isNull() ? DateTime() : field.asDateTime();
}

/// A date that is null or 0 is no date.
inline bool hasDate(const Field &field)
{
    return !field.isNull() && !field.asDateTime().isNull();
}

/// The amount of a field; 0 when null.
inline Currency currencyOf(const Field &field)
{
    return field.isNull() ? Currency() : field.asCurrency();
}

/// The amount of a field; none when null.
inline std::optional<Currency> amountOf(const Field &field)
{
    if (field.isNull())
        return std::nullopt;
    return field.asCurrency();
}

/// An amount as a field value; none is null.
inline QVariant amountValue(const std::optional<Currency> &amount)
{
    return amount ? QVariant::fromValue(*amount) : QVariant();
}

/// Writes \a value into \a field when it differs, its read-only state lifted for the write.
inline void writeWhenDifferent(Field &field, const QVariant &value)
{
    if (field.isNull() && !value.isValid())
        return;
    if (!field.isNull() && value.isValid() && field.value() == value)
        return;
    const bool readOnly = field.isReadOnly();
    field.setReadOnly(false);
    field.setValue(value);
    field.setReadOnly(readOnly);
}

/// The integer of \a field in \a row of \a dataSet, without moving; 0 when null.
inline int intAt(const DataSet &dataSet, int row, const Field &field)
{
    const QVariant v = dataSet.valueAt(row, field.index());
    return v.isValid() && !v.isNull() ? int(v.toLongLong()) : 0;
}

} // namespace rz::fields

/// The columns the asset module reads and writes and the fields it
/// calculates, each spelt once for the whole module. An accented column keeps
/// its spelling in the string and loses its accents in the constant's name.
namespace rz::col {

inline const QString AGenerer = QStringLiteral("AGénérer");
inline const QString AmortDerog = QStringLiteral("AmortDérog");
inline const QString AmortDerogatoire = QStringLiteral("AmortDérogatoire");
inline const QString AnaDateEffet = QStringLiteral("AnaDateEffet");
inline const QString AnClos = QStringLiteral("AnClos");
inline const QString Annuite = QStringLiteral("Annuité");
inline const QString Annulee = QStringLiteral("Annulée");
inline const QString ATransferer = QStringLiteral("ATransferer");
inline const QString BaseComptable = QStringLiteral("BaseComptable");
inline const QString BaseFiscale = QStringLiteral("BaseFiscale");
inline const QString BaseTaxeProf = QStringLiteral("BaseTaxeProf");
inline const QString BaseVBA = QStringLiteral("BaseVBA");
inline const QString BienCedeLe = QStringLiteral("BienCedeLe");
inline const QString CalculRetrospectif = QStringLiteral("CalculRetrospectif");
inline const QString CategEcr = QStringLiteral("CategEcr");
inline const QString CessionInduite = QStringLiteral("CessionInduite");
inline const QString Clos = QStringLiteral("Clos");
inline const QString Code = QStringLiteral("Code");
inline const QString CodeJournal = QStringLiteral("CodeJournal");
inline const QString Compte = QStringLiteral("Compte");
inline const QString CompteAchat = QStringLiteral("CompteAchat");
inline const QString CompteAmortissement = QStringLiteral("CompteAmortissement");
inline const QString CompteCession = QStringLiteral("CompteCession");
inline const QString CompteDotation = QStringLiteral("CompteDotation");
inline const QString CompteProvision = QStringLiteral("CompteProvision");
inline const QString CompteRiza = QStringLiteral("CompteRiza");
inline const QString CpntListStatus = QStringLiteral("CpntListStatus");
inline const QString Credit = QStringLiteral("Crédit");
inline const QString CumulDCCalc = QStringLiteral("CumulDCCalc");
inline const QString CumulDFCalc = QStringLiteral("CumulDFCalc");
inline const QString CumulDureeComptable = QStringLiteral("CumulDuréeComptable");
inline const QString CumulDureeFiscale = QStringLiteral("CumulDuréeFiscale");
inline const QString DateAcquisition = QStringLiteral("DateAcquisition");
inline const QString DateAppAnalyt = QStringLiteral("DateAppAnalyt");
inline const QString DateCession = QStringLiteral("DateCession");
inline const QString DateEffet = QStringLiteral("DateEffet");
inline const QString DateMiseEnService = QStringLiteral("DateMiseEnService");
inline const QString DateModif = QStringLiteral("DateModif");
inline const QString DateModifAnalyt = QStringLiteral("DateModifAnalyt");
inline const QString DateProvision = QStringLiteral("DateProvision");
inline const QString DateReval = QStringLiteral("DateReval");
inline const QString DateTransfert = QStringLiteral("DateTransfert");
inline const QString Debit = QStringLiteral("Débit");
inline const QString Debut = QStringLiteral("Début");
inline const QString DebutEx = QStringLiteral("DébutEx");
inline const QString Derogatoire = QStringLiteral("Dérogatoire");
inline const QString DotationComp = QStringLiteral("DotationComp");
inline const QString DotationComptable = QStringLiteral("DotationComptable");
inline const QString DotationFiscale = QStringLiteral("DotationFiscale");
inline const QString DotCptAcquisition = QStringLiteral("DotCptAcquisition");
inline const QString DotCptProv = QStringLiteral("DotCptProv");
inline const QString DotCptReeval = QStringLiteral("DotCptRééval");
inline const QString DotCptValResid = QStringLiteral("DotCptValRésid");
inline const QString DotDerog = QStringLiteral("DotDérog");
inline const QString DotExcept = QStringLiteral("DotExcept");
inline const QString DotFiscAcquisition = QStringLiteral("DotFiscAcquisition");
inline const QString DotFiscProv = QStringLiteral("DotFiscProv");
inline const QString DotFiscReeval = QStringLiteral("DotFiscRééval");
inline const QString DotFiscValResid = QStringLiteral("DotFiscValRésid");
inline const QString DotProvision = QStringLiteral("DotProvision");
inline const QString DureeComptable = QStringLiteral("DuréeComptable");
inline const QString DureeFiscale = QStringLiteral("DuréeFiscale");
inline const QString DureeMinAn = QStringLiteral("DuréeMinAn");
inline const QString DureeMinimale = QStringLiteral("DuréeMinimale");
inline const QString DureeMinMois = QStringLiteral("DuréeMinMois");
inline const QString DureeVieComptable = QStringLiteral("DuréeVieComptable");
inline const QString DureeVieComptableAn = QStringLiteral("DuréeVieComptableAn");
inline const QString DureeVieComptableMois = QStringLiteral("DuréeVieComptableMois");
inline const QString DureeVieFiscale = QStringLiteral("DuréeVieFiscale");
inline const QString DureeVieFiscaleAn = QStringLiteral("DuréeVieFiscaleAn");
inline const QString DureeVieFiscaleMois = QStringLiteral("DuréeVieFiscaleMois");
inline const QString EcartEclatement = QStringLiteral("EcartEclatement");
inline const QString EcartRevalorisation = QStringLiteral("EcartRevalorisation");
inline const QString ExClosComputedDotCpt = QStringLiteral("ExClosComputedDotCpt");
inline const QString ExClosComputedDotFisc = QStringLiteral("ExClosComputedDotFisc");
inline const QString ExClosStockDotCpt = QStringLiteral("ExClosStockDotCpt");
inline const QString ExClosStockDotFisc = QStringLiteral("ExClosStockDotFisc");
inline const QString ExerciceProratise = QStringLiteral("ExerciceProratisé");
inline const QString Fin = QStringLiteral("Fin");
inline const QString FinEx = QStringLiteral("FinEx");
inline const QString GenererAchat = QStringLiteral("GénérerAchat");
inline const QString GenererCession = QStringLiteral("GénérerCession");
inline const QString GenererDotation = QStringLiteral("GénérerDotation");
inline const QString GenererProvision = QStringLiteral("GénérerProvision");
inline const QString GenererReevaluation = QStringLiteral("GénérerRéévaluation");
inline const QString Historique = QStringLiteral("Historique");
inline const QString Id_AnaModele = QStringLiteral("Id_AnaModele");
inline const QString Id_AnaParamRepart = QStringLiteral("Id_AnaParamRepart");
inline const QString Id_AnaSection = QStringLiteral("Id_AnaSection");
inline const QString Id_Annuite = QStringLiteral("Id_Annuité");
inline const QString Id_Bien = QStringLiteral("Id_Bien");
inline const QString Id_BienComponent = QStringLiteral("Id_BienComponent");
inline const QString Id_Ecriture = QStringLiteral("Id_Ecriture");
inline const QString Id_EcrWS = QStringLiteral("Id_EcrWS");
inline const QString Id_Enum = QStringLiteral("Id_Enum");
inline const QString Id_Etablissement = QStringLiteral("Id_Etablissement");
inline const QString Id_Exercice = QStringLiteral("Id_Exercice");
inline const QString Id_JournAcquisition = QStringLiteral("Id_JournAcquisition");
inline const QString Id_Journal = QStringLiteral("Id_Journal");
inline const QString Id_JournCession = QStringLiteral("Id_JournCession");
inline const QString Id_JournDotation = QStringLiteral("Id_JournDotation");
inline const QString Id_JournDotInterm = QStringLiteral("Id_JournDotInterm");
inline const QString Id_JournProvision = QStringLiteral("Id_JournProvision");
inline const QString Id_JournReval = QStringLiteral("Id_JournReval");
inline const QString Id_Nature = QStringLiteral("Id_Nature");
inline const QString Id_ParamComptes = QStringLiteral("Id_ParamComptes");
inline const QString Id_ParamJournaux = QStringLiteral("Id_ParamJournaux");
inline const QString Id_Parent = QStringLiteral("Id_Parent");
inline const QString Id_Plafond = QStringLiteral("Id_Plafond");
inline const QString Id_Profil = QStringLiteral("Id_Profil");
inline const QString Id_Provision = QStringLiteral("Id_Provision");
inline const QString Id_RefExt = QStringLiteral("Id_RefExt");
inline const QString Id_RegleCalcul = QStringLiteral("Id_RègleCalcul");
inline const QString Id_RegleCalculComptable = QStringLiteral("Id_RègleCalculComptable");
inline const QString Id_RegleCalculFiscale = QStringLiteral("Id_RègleCalculFiscale");
inline const QString Id_Regroupement = QStringLiteral("Id_Regroupement");
inline const QString Id_Revalorisation = QStringLiteral("Id_Revalorisation");
inline const QString Id_Type = QStringLiteral("Id_Type");
inline const QString Id_TypeAnalytique = QStringLiteral("Id_TypeAnalytique");
inline const QString Id_TypeAnnee = QStringLiteral("Id_TypeAnnée");
inline const QString Id_TypeCession = QStringLiteral("Id_TypeCession");
inline const QString Id_TypeRiza = QStringLiteral("Id_TypeRiza");
inline const QString InfoAnalytique = QStringLiteral("InfoAnalytique");
inline const QString Intitule = QStringLiteral("Intitulé");
inline const QString IssueEclatement = QStringLiteral("IssueEclatement");
inline const QString LibAnaModele = QStringLiteral("LibAnaModele");
inline const QString LibAnaSection = QStringLiteral("LibAnaSection");
inline const QString Libelle = QStringLiteral("Libellé");
inline const QString LibPMV = QStringLiteral("LibPMV");
inline const QString LibRegr_1 = QStringLiteral("LibRegr_1");
inline const QString LibRegr_2 = QStringLiteral("LibRegr_2");
inline const QString LibRegr_3 = QStringLiteral("LibRegr_3");
inline const QString LibTransfert = QStringLiteral("LibTransfert");
inline const QString LocSeq = QStringLiteral("LocSeq");
inline const QString Montant = QStringLiteral("Montant");
inline const QString MontantCession = QStringLiteral("MontantCession");
inline const QString MontantInduit = QStringLiteral("MontantInduit");
inline const QString MontantTVA = QStringLiteral("MontantTVA");
inline const QString MtInduitStr = QStringLiteral("MtInduitStr");
inline const QString Note = QStringLiteral("Note");
inline const QString Plafonds = QStringLiteral("Plafonds");
inline const QString PlusOuMoinsValueCT = QStringLiteral("PlusOuMoinsValueCT");
inline const QString PlusOuMoinsValueLT = QStringLiteral("PlusOuMoinsValueLT");
inline const QString ProdCessElAct = QStringLiteral("ProdCessElAct");
inline const QString Quantite = QStringLiteral("Quantité");
inline const QString ReadOnly = QStringLiteral("ReadOnly");
inline const QString RepDotExcept = QStringLiteral("RepDotExcept");
inline const QString ReprDotDerog = QStringLiteral("ReprDotDérog");
inline const QString ReprDotProvision = QStringLiteral("ReprDotProvision");
inline const QString RizaTypeDescript = QStringLiteral("RizaTypeDescript");
inline const QString SoldeAmortDerogatoire = QStringLiteral("SoldeAmortDérogatoire");
inline const QString SoumisTaxeProf = QStringLiteral("SoumisTaxeProf");
inline const QString TVACollectee = QStringLiteral("TVACollectée");
inline const QString TVADeductible = QStringLiteral("TVADeductible");
inline const QString TVAInduite = QStringLiteral("TVAInduite");
inline const QString TVAReversee = QStringLiteral("TVAReversée");
inline const QString TVAReversInduite = QStringLiteral("TVAReversInduite");
inline const QString TypeEcr = QStringLiteral("TypeEcr");
inline const QString ValeurHT = QStringLiteral("ValeurHT");
inline const QString ValeurResiduelle = QStringLiteral("ValeurRésiduelle");
inline const QString ValeurTTC = QStringLiteral("ValeurTTC");
inline const QString ValHTInduite = QStringLiteral("ValHTInduite");
inline const QString VCEAC = QStringLiteral("VCEAC");
inline const QString VNCFinComptable = QStringLiteral("VNCFinComptable");
inline const QString VNCFinFiscale = QStringLiteral("VNCFinFiscale");
inline const QString WarningAnaSection = QStringLiteral("WarningAnaSection");

} // namespace rz::col
