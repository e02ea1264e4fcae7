/*
 * Turns an asset's data into the debit and credit lines of its accounting entries, one entry type
 * per call, and checks them before they go further. BuildEcrLines records the type in m_type and
 * empties m_lines. One builder per type then reads the asset, its annuities, provisions and
 * revaluations from m_src and calls AddEcrLine, which drops zero amounts, moves negative ones to
 * the other side, grades the account and labels the line through EcrLabels. Interim depreciation
 * takes its figures from a partial-plan callback, which partialPlansOf builds from the stored
 * plans. CheckEcrLines and EcrLineErrors turn the first faulty line of an open year into an error
 * message.
 */
#include "assets/engine/EcrLines.h"

#include "assets/engine/DerogatoryBalance.h"
#include "assets/engine/DotsObject.h"
#include "assets/engine/EVazor_DM.h"
#include "assets/engine/EcrLabels.h"
#include "assets/engine/PartialPlan.h"
#include "assets/engine/PlanRebuild.h"

#include <QtCore/QStringList>
#include <algorithm>

namespace rz {

namespace {

// Account kinds (CptType) of the lines; a kind's label is CptTypeLib[kind].
enum AccountKind : int {
    kindAchat = 1,
    kindTVADeductible = 2,
    kindRiza = 3,
    kindAmortissement = 4,
    kindDotation = 5,
    kindAmortDrog = 6,
    kindDotDrog = 7,
    kindReprDotDrog = 8,
    kindEcartRevalorisation = 9,
    kindProvision = 10,
    kindDotProvision = 11,
    kindDotExcept = 12,
    kindVCEAC = 13,
    kindCession = 14,
    kindTVACollecte = 15,
    kindProdCessElAct = 16,
    kindReprDotProvision = 17,
    kindEcartEclatement = 18,
};

// Id_TypeRiza values tested by hasOwnPlan, buildAchat and buildEcartDot.
constexpr int Simple = 1001;
constexpr int Composite = 1002;
constexpr int SplitComponent = 1004;

// Id_TypeCession codes: only Sale books the price and VAT lines, and NoEntryDisposal, like 0,
// makes buildCession return without a line.
constexpr int Sale = 301;
constexpr int NoEntryDisposal = 306;

DateTime laterOf(DateTime a, DateTime b)
{
    return a < b ? b : a;
}

DateTime earlierOf(DateTime a, DateTime b)
{
    return b < a ? b : a;
}

// An absent amount counts as zero, and AddEcrLine then drops the line.
Currency orZero(const std::optional<Currency> &value)
{
    return value.value_or(Currency());
}

/// Simple assets and components carry a plan of their own; a composite does not.
bool hasOwnPlan(int idTypeRiza)
{
    return idTypeRiza != Composite;
}

} // namespace

PartialPlanSource partialPlansOf(const StoredPlans &plans)
{
    // Each call throws a programming error naming the type when a piece that type needs is
    // missing. Otherwise it builds a throwaway plan over [since, until] and returns its partial
    // depreciation together with the end of its last annuity.
    return [plans](TDotType type, DateTime since, DateTime until) {
        if (!plans.Engine || !plans.Asset || !plans.Rules[type] || !plans.Formulas[type] || !plans.Rows)
            throw EVazor_DM::CreateErrorProg(QStringLiteral("Plan %d incomplet"), {static_cast<int>(type)});
        TDotsObject dots;
        PartialPlan(*plans.Engine)
            .BuildPartialPlan(dots, *plans.Asset, *plans.Rules[type], *plans.Formulas[type], *plans.Rows, type, since,
                              until);
        // For an empty plan this asks for index -1, which getDotObject answers with nullptr, so
        // PlanEnd is a null date.
        const TDotObject *last = dots.getDotObject(dots.Count() - 1);
        return PartialCumulation{dots.StoredPartialCumsDot(), last ? last->finPer() : DateTime()};
    };
}

bool EcrAsset::AGenerer(TEcrType et) const
{
    // The three depreciation types share GenererDotation; a type that is not listed gives false.
    switch (et) {
    case etAchat:
        return GenererAchat;
    case etCession:
        return GenererCession;
    case etReval:
        return GenererReevaluation;
    case etProvision:
        return GenererProvision;
    case etDotation:
    case etPartDot:
    case etEcartDot:
        return GenererDotation;
    }
    return false;
}

std::vector<TEcrLine> EcrLines::BuildEcrLines(TEcrType et, int row, const EcrInterimDate *interim)
{
    // m_type must be set before any line is built, because AddEcrLine reads it for the label and
    // for AGenerer.
    m_type = et;
    m_lines.clear();
    switch (et) {
    case etAchat:
        buildAchat();
        break;
    case etDotation:
        buildDotation(row);
        break;
    case etCession:
        buildCession();
        break;
    case etReval:
        buildReval(row);
        break;
    case etProvision:
        buildProvision(row);
        break;
    case etPartDot:
        // Only etPartDot needs the interim date; the other types ignore it.
        if (!interim)
            throw EVazor_DM::CreateErrorProg(QStringLiteral("Date de dotation intermédiaire absente"));
        buildPartDot(*interim);
        break;
    case etEcartDot:
        buildEcartDot();
        break;
    }
    return std::move(m_lines);
}

void EcrLines::AddEcrLine(const QString &account, DateTime date, int side, Currency amount, int cptType, int categ)
{
    // A line with a zero amount or a side that is neither Debit nor Credit is dropped.
    if (amount.isZero() || (side != Debit && side != Credit))
        return;
    // A negative amount moves to the other side: Debit -50 becomes Credit 50.
    if (amount < Currency()) {
        amount = -amount;
        side = side == Debit ? Credit : Debit;
    }
    TEcrLine line;
    line.Compte = account;
    line.DateEffet = date;
    (side == Debit ? line.Debit : line.Credit) = amount;
    line.CptType = cptType;
    if (!account.isEmpty())
        line.CptState = !m_src.IsCptFound || m_src.IsCptFound(account) ? 0 : 2;
    else
        line.CptState = m_src.Asset.AGenerer(m_type) ? 1 : 0;
    line.DateEmpty = date.isNull();
    line.CategEcr = categ;
    line.Libelle = EcrLabels::NewEcrLabel(m_type, categ, m_src.Asset.Intitule, m_src.Asset.Code);
    m_lines.push_back(std::move(line));
}

void EcrLines::buildAchat()
{
    const EcrAsset &a = m_src.Asset;
    const DateTime date = a.DateAcquisition;
    // Induced parts are left out of the purchase. For example, HT 1000 less 200 induced and VAT
    // 200 less 40 induced credit 960 to the purchase account and debit 160 and 800, which
    // balances.
    const Currency ht = a.ValeurHT - a.ValHTInduite;
    const Currency tva = a.MontantTVA - a.TVAInduite;
    AddEcrLine(a.CompteAchat, date, Credit, ht + tva, kindAchat);
    AddEcrLine(m_src.Params.TVADeductible, date, Debit, tva, kindTVADeductible);
    AddEcrLine(a.CompteRiza, date, Debit, ht, kindRiza);

    // A split component whose asset account is not the composite's moves its value from one to the other.
    if (a.Id_TypeRiza == SplitComponent && a.CompteRiza != a.MainCptRiza) {
        // The transfer uses the full ValeurHT and is dated at the later of acquisition and the
        // start of the first open year.
        const DateTime transfer = laterOf(a.DateAcquisition, m_src.FirstNotClosedEx);
        AddEcrLine(a.CompteRiza, transfer, Debit, a.ValeurHT, kindRiza);
        AddEcrLine(a.MainCptRiza, transfer, Credit, a.ValeurHT, kindRiza);
    }
}

void EcrLines::addDerogatory(Currency amount, DateTime date, int categ, bool reversed)
{
    const EcrAccountParams &p = m_src.Params;
    // reversed swaps both sides, for the counter-entries of an interim depreciation.
    const int debit = reversed ? Credit : Debit;
    const int credit = reversed ? Debit : Credit;
    // A positive amount is an allocation and a negative one a reversal to ReprDotDrog; zero adds
    // nothing.
    if (amount > Currency()) {
        AddEcrLine(p.AmortDrog, date, credit, amount, kindAmortDrog, categ);
        AddEcrLine(p.DotDrog, date, debit, amount, kindDotDrog, categ);
    } else if (amount < Currency()) {
        AddEcrLine(p.AmortDrog, date, debit, -amount, kindAmortDrog, categ);
        AddEcrLine(p.ReprDotDrog, date, credit, -amount, kindReprDotDrog, categ);
    }
}

void EcrLines::buildDotation(int row)
{
    const EcrAsset &a = m_src.Asset;
    // Composites have no plan of their own and so no depreciation lines.
    if (!hasOwnPlan(a.Id_TypeRiza))
        return;
    if (row < 0 || row >= static_cast<int>(m_src.Annuites.size()))
        throw EVazor_DM::CreateErrorProg(QStringLiteral("Annuité %d absente"), {row});
    const AnnuityRow &annuity = m_src.Annuites[static_cast<std::size_t>(row)];
    // The lines are dated at the end of the annuity's year and use the accounting plan's
    // depreciation.
    const DateTime date = annuity.FinEx;
    const Currency dot = orZero(annuity.plan(dtComptable).Dotation);
    AddEcrLine(a.CompteAmortissement, date, Credit, dot, kindAmortissement);
    AddEcrLine(a.CompteDotation, date, Debit, dot, kindDotation);
    if (a.Derogatoire)
        addDerogatory(orZero(annuity.AmortDerogatoire), date, 0, false);
}

Currency EcrLines::carriedClosed(TDotType type) const
{
    const EcrAsset &a = m_src.Asset;
    // The first annuity with a part in this plan type goes to carriedClosedDepreciation, nullptr
    // when there is none, together with that type's closed stock and base.
    const auto first = std::find_if(m_src.Annuites.begin(), m_src.Annuites.end(),
                                    [type](const AnnuityRow &r) { return r.plan(type).hasPart(); });
    return carriedClosedDepreciation(type, a.DateAcquisition, m_src.FirstNotClosedEx,
                                     type == dtComptable ? a.ExClosStockDotCpt : a.ExClosStockDotFisc,
                                     type == dtComptable ? a.BaseComptable : a.BaseFiscale,
                                     first == m_src.Annuites.end() ? nullptr : &*first);
}

void EcrLines::buildCession()
{
    const EcrAsset &a = m_src.Asset;
    const EcrAccountParams &p = m_src.Params;
    if (a.Id_TypeCession == 0 || a.Id_TypeCession == NoEntryDisposal)
        return;
    const DateTime date = a.DateCession;

    if (hasOwnPlan(a.Id_TypeRiza)) {
        // Accounting depreciation and the derogatory amounts are summed over every annuity, not
        // only the closed ones.
        Currency sumDot, sumDerog, sumProv, sumReval;
        for (const AnnuityRow &annuity : m_src.Annuites) {
            sumDot += orZero(annuity.plan(dtComptable).Dotation);
            sumDerog += orZero(annuity.AmortDerogatoire);
        }
        // An asset brought into the folder with its closed years'
        // depreciation holds that depreciation outside its plan's annuities:
        // it leaves the accounts with the asset all the same, and so does
        // the derogatory provision those years left (none when their
        // accounting depreciation was the larger).
        const Currency carriedCpt = carriedClosed(dtComptable);
        sumDot += carriedCpt;
        sumDerog += DerogatoryBalance(carriedClosed(dtFiscale) - carriedCpt).balance();
        for (const EcrDetailRow &provision : m_src.Provisions)
            sumProv += provision.Montant;
        for (const EcrDetailRow &revaluation : m_src.Revaluations)
            sumReval += revaluation.Montant;

        switch (a.Id_TypeCession) {
        // With HT 1000 and sumDot 600, the asset account is credited 1000, depreciation debited
        // 600 and the remaining 400 goes to VCEAC.
        case 301:
        case 305:
            AddEcrLine(a.CompteRiza, date, Credit, a.ValeurHT, kindRiza);
            AddEcrLine(a.CompteAmortissement, date, Debit, sumDot, kindAmortissement);
            AddEcrLine(p.VCEAC, date, Debit, a.ValeurHT - sumDot, kindVCEAC);
            break;
        // Full writing off: the depreciation account is debited with the whole HT, and the missing
        // 400 is booked as exceptional depreciation and credited back, so the net debit stays
        // sumDot (600).
        case 302:
        case 303:
        case 304:
            AddEcrLine(a.CompteRiza, date, Credit, a.ValeurHT, kindRiza);
            AddEcrLine(a.CompteAmortissement, date, Debit, a.ValeurHT, kindAmortissement);
            AddEcrLine(p.DotExcept, date, Debit, a.ValeurHT - sumDot, kindDotExcept);
            AddEcrLine(a.CompteAmortissement, date, Credit, a.ValeurHT - sumDot, kindAmortissement);
            break;
        // Any other code with a plan still gets the derogatory, provision and revaluation lines
        // below, but no lines for the asset value.
        default:
            break;
        }

        if (a.Derogatoire) {
            AddEcrLine(p.AmortDrog, date, Debit, sumDerog, kindAmortDrog);
            AddEcrLine(p.ReprDotDrog, date, Credit, sumDerog, kindReprDotDrog);
        }
        AddEcrLine(a.CompteProvision, date, Debit, sumProv, kindProvision);
        AddEcrLine(p.ReprDotProvision, date, Credit, sumProv, kindReprDotProvision);
        AddEcrLine(a.CompteRiza, date, Credit, sumReval, kindRiza);
        AddEcrLine(p.EcartRevalorisation, date, Debit, sumReval, kindEcartRevalorisation);
    }

    // This block sits outside the plan block, so a composite that is sold still books its price.
    if (a.Id_TypeCession == Sale) {
        const Currency price = a.MontantCession - a.CessionInduite;
        const Currency vat = a.TVAReversee - a.TVAReversInduite;
        AddEcrLine(a.CompteCession, date, Debit, price, kindCession);
        AddEcrLine(p.TVACollecte, date, Credit, vat, kindTVACollecte);
        // The product is the price less the VAT: 1200 with 200 VAT gives debit 1200, credit 200
        // and credit 1000.
        AddEcrLine(p.ProdCessElAct, date, Credit, price - vat, kindProdCessElAct);
    }
}

void EcrLines::buildReval(int row)
{
    // An index outside the list is a programming error, as for annuities and provisions.
    if (row < 0 || row >= static_cast<int>(m_src.Revaluations.size()))
        throw EVazor_DM::CreateErrorProg(QStringLiteral("Revalorisation %d absente"), {row});
    const EcrDetailRow &reval = m_src.Revaluations[static_cast<std::size_t>(row)];
    const Currency amount = reval.Montant - reval.MontantInduit;
    AddEcrLine(m_src.Asset.CompteRiza, reval.Date, Debit, amount, kindRiza);
    AddEcrLine(m_src.Params.EcartRevalorisation, reval.Date, Credit, amount, kindEcartRevalorisation);
}

void EcrLines::buildProvision(int row)
{
    if (row < 0 || row >= static_cast<int>(m_src.Provisions.size()))
        throw EVazor_DM::CreateErrorProg(QStringLiteral("Provision %d absente"), {row});
    const EcrDetailRow &provision = m_src.Provisions[static_cast<std::size_t>(row)];
    // The side follows the sign of the whole provision; the amount is the asset's own part.
    const Currency amount = provision.Montant - provision.MontantInduit;
    const DateTime date = provision.Date;
    if (provision.Montant > Currency()) {
        AddEcrLine(m_src.Asset.CompteProvision, date, Credit, amount, kindProvision);
        AddEcrLine(m_src.Params.DotProvision, date, Debit, amount, kindDotProvision);
    } else if (provision.Montant < Currency()) {
        AddEcrLine(m_src.Asset.CompteProvision, date, Debit, -amount, kindProvision);
        AddEcrLine(m_src.Params.ReprDotProvision, date, Credit, -amount, kindReprDotProvision);
    }
}

void EcrLines::buildPartDot(const EcrInterimDate &interim)
{
    const EcrAsset &a = m_src.Asset;
    if (!hasOwnPlan(a.Id_TypeRiza))
        return;
    if (!m_src.PartialPlan)
        throw EVazor_DM::CreateErrorProg(QStringLiteral("Plan partiel indisponible"));

    // A regularisation covers the period up to the day before its date.
    const int categ = interim.Regul ? 2 : 0;
    // A non-regularisation entry covers the period up to its date itself.
    const DateTime until = interim.DateEffet - (interim.Regul ? 1 : 0);

    const PartialCumulation accounting = m_src.PartialPlan(dtComptable, interim.DebutExercice, until);
    Currency dot, derog;
    // When the period reaches or passes the end of the plan, dot and derog stay zero and no line
    // is added.
    if (until < accounting.PlanEnd) {
        dot = accounting.CumsDot;
        // The part of the year moves the provision the earlier years left,
        // never below zero.
        if (a.Derogatoire)
            derog = PlanRebuild::derogatoryBefore(AnnuityRowList(m_src.Annuites), interim.DebutExercice,
                                                  carriedClosed(dtFiscale) - carriedClosed(dtComptable))
                        .add(m_src.PartialPlan(dtFiscale, interim.DebutExercice, until).CumsDot - dot);
    }

    const DateTime date = interim.DateEffet;
    AddEcrLine(a.CompteAmortissement, date, Credit, dot, kindAmortissement, categ);
    AddEcrLine(a.CompteDotation, date, Debit, dot, kindDotation, categ);
    addDerogatory(derog, date, categ, false);

    // An ordinary interim entry is reversed with category 1. The reversal is dated at the earlier
    // of the year end and the first open period, with every side swapped.
    if (categ == 0) {
        const DateTime back = earlierOf(interim.FinExercice, interim.DatePremPerOuverte);
        AddEcrLine(a.CompteAmortissement, back, Debit, dot, kindAmortissement, 1);
        AddEcrLine(a.CompteDotation, back, Credit, dot, kindDotation, 1);
        addDerogatory(derog, back, 1, true);
    }
}

void EcrLines::buildEcartDot()
{
    const EcrAsset &a = m_src.Asset;
    // Split components have no gap entry.
    if (a.Id_TypeRiza != Simple && a.Id_TypeRiza != Composite)
        return;
    const DateTime date = laterOf(a.DateAcquisition, m_src.FirstNotClosedEx);
    const Currency stored = a.ExClosStockDotCpt;
    const Currency computed = a.ExClosComputedDotCpt;
    // With 500 stored and 560 computed: depreciation is debited 500 and credited 560, and
    // EcartEclatement is debited 60. A negative gap lands on the credit side through AddEcrLine.
    const Currency gap = computed - stored;
    if (!gap.isZero()) {
        AddEcrLine(a.CompteAmortissement, date, Debit, stored, kindAmortissement);
        AddEcrLine(a.CompteAmortissement, date, Credit, computed, kindAmortissement);
        AddEcrLine(m_src.Params.EcartEclatement, date, Debit, gap, kindEcartEclatement);
    }
    // The open years' derogatory entries follow the plans' provision: the
    // provision the books hold goes to it beside the depreciation.
    if (a.Derogatoire)
        addDerogatory(
            DerogatoryBalance::closedYearsCorrection(a.ExClosComputedDotFisc - computed, a.ExClosStockDotFisc - stored),
            date, 0, false);
}

// These kinds take their accounts from the asset itself; EcrLineErrors points the other kinds to
// the general parameters.
bool EcrLines::IsAssetAccountKind(int cptType)
{
    switch (cptType) {
    case kindAchat:
    case kindRiza:
    case kindAmortissement:
    case kindDotation:
    case kindProvision:
    case kindCession:
        return true;
    default:
        return false;
    }
}

bool EcrLines::IsBeforeFirstNotClosed(const TEcrLine &line, DateTime firstNotClosedEx)
{
    return line.DateEffet.isNull() || line.DateEffet < firstNotClosedEx;
}

QString EcrLines::EcrLineErrors(const TEcrLine &line, TEcrType et, bool journalFound)
{
    // Each problem of the line adds one part. The parts are joined by newlines, and an empty
    // string means the line is fine.
    QStringList parts;
    if (line.DateEmpty)
        parts << Format(QStringLiteral("%s non renseignée!"), {EcrDateLib[et]});
    if (!journalFound)
        parts << Format(QStringLiteral("Le journal '%s' n'est pas renseigné! (paramètres généraux)"), {EcrTypeLib[et]});
    if (line.CptState == 1 || line.CptState == 2) {
        // A kind outside CptTypeLib gets an empty name in the message instead of an out-of-range
        // read.
        const QString label = line.CptType > 0 && line.CptType < static_cast<int>(CptTypeLib.size())
                                  ? CptTypeLib[static_cast<std::size_t>(line.CptType)]
                                  : QString();
        QString text = Format(line.CptState == 1 ? QStringLiteral("Le compte '%s' n'est pas renseigné!")
                                                 : QStringLiteral("Le compte '%s' n'existe pas!"),
                              {label});
        // The accounts not held on the asset come from the accounts of its nature.
        if (!IsAssetAccountKind(line.CptType))
            text += QStringLiteral(" (paramètres généraux)");
        parts << text;
    }
    return parts.join(QLatin1Char('\n'));
}

void EcrLines::CheckEcrLines(const std::vector<TEcrLine> &lines, TEcrType et, DateTime firstNotClosedEx,
                             bool journalFound)
{
    for (const TEcrLine &line : lines) {
        // Lines dated in closed years are not checked.
        if (IsBeforeFirstNotClosed(line, firstNotClosedEx))
            continue;
        const QString errors = EcrLineErrors(line, et, journalFound);
        if (!errors.isEmpty())
            throw EVazor_DM(errors);
    }
}

} // namespace rz
