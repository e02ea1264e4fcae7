#include "assets/engine/AssetTexts.h"
#include "assets/engine/CompositePlans.h"
#include "assets/engine/CompositeSharing.h"
#include "assets/module/DetailControlsHeld.h"
#include "assets/module/ModuleFields.h"
#include "assets/module/SavedFlags.h"
#include "assets/module/VazorDM.h"
#include "platform/core/Format.h"
#include "shell/GlobalDM.h"

#include <QtCore/QScopedValueRollback>

#include <algorithm>
#include <array>
#include <map>
#include <tuple>

// The propagation of a composite over its family: the composite's amounts
// shared down to its components, its dates, nature and disposal copied, each
// changed member's plans and entries rebuilt, and the composite's plans
// aggregated from its components'. Everything is done on the family's
// datasets and written by the one save of the family.

namespace {

using rz::Currency;
using rz::DataSet;
using rz::DateTime;
using rz::Field;
using namespace rz::fields;
namespace col = rz::col;

/// The kinds of dated details a composite shares with its components,
/// revaluations first.
struct DetailKind
{
    DataSet TVazor_DM::*Details;
    QString Id;
    QString Date;
    rz::CompositeSharing::DetailKind Kind;
};
const DetailKind DetailKinds[] = {
    {&TVazor_DM::cldsReval, col::Id_Revalorisation, col::DateReval, rz::CompositeSharing::Revaluations},
    {&TVazor_DM::cldsProv, col::Id_Provision, col::DateProvision, rz::CompositeSharing::Provisions},
};

/// A revaluation or provision of a member as the propagation reads it.
struct DetailLine
{
    QVariant Id;
    DateTime Date;
    Currency Montant;
    std::optional<Currency> Induit;
    bool Locked = false; ///< its amount is fixed by entries of closed years

    bool hasInducedPart() const { return Induit && !Induit->isZero(); }
};

/// A change of a revaluation or provision: a row edited (Id), deleted, or
/// added (no Id) at Date.
struct DetailWrite
{
    QVariant Id;
    DateTime Date;
    std::optional<Currency> Montant, Induit;
    bool Delete = false;
};

/// The current member's rows of \a kind; each row visited computes its entry state.
std::vector<DetailLine> readLines(DataSet &details, const DetailKind &kind)
{
    std::vector<DetailLine> lines;
    if (!details.isActive())
        return lines;
    const rz::ControlsDisabler hold(details, true);
    const Field &amount = details.fieldByName(col::Montant);
    for (details.first(); !details.eof(); details.next())
        lines.push_back({details.fieldByName(kind.Id).value(), dateOf(details.fieldByName(kind.Date)),
                         currencyOf(amount), amountOf(details.fieldByName(col::MontantInduit)), amount.isReadOnly()});
    return lines;
}

/// The row that loses the part the family induced in it: its own part stays,
/// or the row goes when it has none.
DetailWrite withoutInducedPart(const DetailLine &line)
{
    const std::optional<Currency> own = rz::CompositeSharing::withoutInducedPart(line.Montant, line.Induit);
    if (!own)
        return {line.Id, line.Date, {}, {}, true};
    return {line.Id, line.Date, own, std::nullopt, false};
}

/// The row at \a date takes \a induced as its induced part, its own part
/// kept; a new row when there is none at that date.
void induce(std::vector<DetailWrite> &writes, const std::vector<DetailLine> &lines, DateTime date, Currency induced)
{
    const auto line = std::find_if(lines.begin(), lines.end(), [date](const DetailLine &l) { return l.Date == date; });
    if (line == lines.end()) {
        if (!induced.isZero())
            writes.push_back({QVariant(), date, induced, induced, false});
        return;
    }
    const Currency before = line->Induit.value_or(Currency());
    if (before == induced && line->Induit)
        return;
    writes.push_back({line->Id, date, line->Montant - before + induced, induced, false});
}

/// Applies \a writes to the current member's rows of \a kind.
void applyDetailWrites(DataSet &details, const DetailKind &kind, const std::vector<DetailWrite> &writes)
{
    for (const DetailWrite &w : writes) {
        if (w.Id.isValid()) {
            if (!details.locate(kind.Id, {w.Id}))
                continue;
            if (w.Delete) {
                details.deleteRecord();
                continue;
            }
            details.edit();
        } else {
            details.append();
            details.fieldByName(kind.Date).setValue(QVariant::fromValue(w.Date));
        }
        writeWhenDifferent(details.fieldByName(col::Montant), amountValue(w.Montant));
        writeWhenDifferent(details.fieldByName(col::MontantInduit), amountValue(w.Induit));
        details.post();
    }
}

/// The values a propagation writes on a member, in the order they are written.
class MemberValues
{
public:
    void set(const QString &column, const QVariant &value)
    {
        const auto it = find(column);
        if (it == m_values.end())
            m_values.emplace_back(column, value);
        else
            it->second = value;
    }
    QVariant get(const QString &column) const
    {
        const auto it = find(column);
        return it == m_values.end() ? QVariant() : it->second;
    }
    bool has(const QString &column) const { return find(column) != m_values.end(); }
    const std::vector<std::pair<QString, QVariant>> &values() const { return m_values; }

private:
    using Values = std::vector<std::pair<QString, QVariant>>;
    Values::iterator find(const QString &column)
    {
        return std::find_if(m_values.begin(), m_values.end(), [&column](const auto &v) { return v.first == column; });
    }
    Values::const_iterator find(const QString &column) const
    {
        return std::find_if(m_values.begin(), m_values.end(), [&column](const auto &v) { return v.first == column; });
    }
    Values m_values;
};

/// One member of the family as the propagation reads and rewrites it.
struct Member
{
    int Row = 0;
    int Id = 0;
    int Type = 0;
    MemberValues Stored; ///< its values as read, that the sharing reads
    MemberValues Values; ///< the values the propagation writes
    MemberValues Loaded; ///< its amounts as the folder holds them (TotalledAmounts)
    std::array<std::vector<DetailLine>, 2> Lines;
    std::array<std::vector<DetailWrite>, 2> Writes;
    std::vector<rz::AnnuityRow> Plan; ///< its share of the composite's plan (non-retrospective)
    bool SharesPlan = false;
};

/// The disposal type that carries a price and reversed VAT.
constexpr int SaleDisposal = 301;

/// The fields a propagation may change on a component.
const QString SplitAmounts[] = {col::ValeurHT, col::MontantTVA, col::BaseTaxeProf, col::BaseComptable,
                                col::BaseFiscale};
/// The composite's amounts that are the totals of its components': its
/// split components share its own part of them, its attached components
/// keep theirs.
const auto &TotalledAmounts = SplitAmounts;

/// The composite's and a component's values, as read, that the sharing reads.
const QString CompositeStored[] = {col::ValeurHT,       col::MontantTVA,       col::BaseTaxeProf,   col::BaseComptable,
                                   col::BaseFiscale,    col::ValeurResiduelle, col::Id_TypeCession, col::DateCession,
                                   col::MontantCession, col::TVAReversee,      col::CompteCession,  col::DotationComp};
const QString ComponentStored[] = {col::MontantCession, col::TVAReversee, col::CessionInduite, col::TVAReversInduite,
                                   col::CompteCession,  col::Code,        col::Intitule};

/// An amount and the part of it that the family induces.
struct InducedPair
{
    QString Own, Induced;
};
const InducedPair InducedPairs[] = {{col::ValeurHT, col::ValHTInduite},
                                    {col::MontantTVA, col::TVAInduite},
                                    {col::MontantCession, col::CessionInduite},
                                    {col::TVAReversee, col::TVAReversInduite}};

} // namespace

void TVazor_DM::UpdateInducedAmounts()
{
    // A composite's part raised up from its attached components is the
    // propagation's to keep.
    const int type = intOf(cldsMain.fieldByName(col::Id_TypeRiza));
    if (type == rz::AssetTexts::CompositeAsset)
        return;
    // The part of a split component's amounts that its composite gives it is all of them.
    const bool split = type == rz::AssetTexts::SplitComponent;
    writeWhenDifferent(cldsMain.fieldByName(col::ValHTInduite),
                       split ? cldsMain.fieldByName(col::ValeurHT).value() : QVariant());
    writeWhenDifferent(cldsMain.fieldByName(col::TVAInduite),
                       split ? cldsMain.fieldByName(col::MontantTVA).value() : QVariant());
}

/// The family as a propagation reads it, and what the propagation writes on
/// each member.
struct TVazor_DM::FamilyPropagation
{
    int CompositeId = 0;
    int Current = 0; ///< the member the propagation started from
    rz::CompositeIdentity Identity;
    rz::CompositeFacts Composite;
    bool Retrospective = false;
    Member CompositeMember;
    std::vector<Member> Members;  ///< the components still in the family
    std::vector<Member> Detached; ///< the components detached since the last save
    std::vector<rz::ComponentFacts> Facts;
    rz::CompositeTotals Old;                   ///< the totals before the propagation
    std::vector<rz::AnnuityRow> CompositePlan; ///< the plan split components share (non-retrospective)
    bool AmountsTTC = false;                   ///< the folder types its amounts including VAT
    /// The part of the composite's amounts its attached components give it
    /// once shared (TotalledAmounts).
    std::map<QString, Currency> AttachedAfter;
};

void TVazor_DM::UpdateComponents(bool bSinceEcl)
{
    if (bSinceEcl)
        FbUpdateComponentsNeeded = true;
    else if (cldsMain.state() == rz::DataSetState::Edit || cldsMain.state() == rz::DataSetState::Insert)
        cldsMain.post();
    if (!FbUpdateComponentsNeeded || FbEclComponentsSaving)
        return;
    if (!IsComposite() && !IsComponent())
        throw EVazor_DM(QStringLiteral("Update component : mauvais type"));

    // A split has just given the composite its split components' totals alone.
    if (bSinceEcl)
        m_attachedPart.emplace();
    FamilyPropagation family = readFamily();
    shareFamily(family);
    writeFamily(family);
    m_attachedPart = family.AttachedAfter;
    FbUpdateComponentsNeeded = false;
    FbAgregatePlans = true;
}

TVazor_DM::FamilyPropagation TVazor_DM::readFamily()
{
    // The family as it stands: the composite, the components still in it and
    // those detached since the last save.
    const Field &idField = cldsMain.fieldByName(col::Id_Bien);
    const Field &typeField = cldsMain.fieldByName(col::Id_TypeRiza);
    const auto at = [this](int row, const QString &column) {
        return cldsMain.valueAt(row, cldsMain.fieldByName(column).index());
    };
    const auto amountAt = [&at](int row, const QString &column) -> std::optional<Currency> {
        const QVariant v = at(row, column);
        if (!v.isValid())
            return std::nullopt;
        return v.value<Currency>();
    };
    const auto dateAt = [&at](int row, const QString &column) {
        const QVariant v = at(row, column);
        return v.isValid() ? v.value<DateTime>() : DateTime();
    };
    const auto stored = [&at](Member &m, const auto &columns) {
        for (const QString &column : columns)
            m.Stored.set(column, at(m.Row, column));
    };
    int compositeRow = -1;
    std::vector<int> rows;
    std::vector<int> detachedRows;
    for (int row = 0; row < cldsMain.recordCount(); ++row) {
        const int type = intAt(cldsMain, row, typeField);
        if (type == rz::AssetTexts::CompositeAsset)
            compositeRow = row;
        else if (rz::AssetTexts::isComponent(type))
            (FiComponentLinkedRemoved.contains(intAt(cldsMain, row, idField)) ? detachedRows : rows).push_back(row);
    }
    if (compositeRow < 0)
        throw EVazor_DM(QStringLiteral("Composé non retrouvé - Anormal"), EZEPHException::ErrorProgIndex);

    FamilyPropagation family;
    family.Identity = rz::CompositeIdentity{at(compositeRow, col::Code).toString(),
                                            at(compositeRow, col::Intitule).toString(), m_globalData.nbDecDossier()};
    rz::CompositeFacts &composite = family.Composite;
    composite.ValeurHT = amountAt(compositeRow, col::ValeurHT).value_or(Currency());
    composite.DateAcquisition = dateAt(compositeRow, col::DateAcquisition);
    composite.DateMiseEnService = dateAt(compositeRow, col::DateMiseEnService);
    composite.Id_TypeCession = intAt(cldsMain, compositeRow, cldsMain.fieldByName(col::Id_TypeCession));
    composite.DateCession = dateAt(compositeRow, col::DateCession);
    family.CompositeId = intAt(cldsMain, compositeRow, idField);
    family.Current = intOf(idField);
    family.Retrospective = at(compositeRow, col::CalculRetrospectif).toBool();
    family.AmountsTTC = m_globalData.EditTTC();
    Member &compositeMember = family.CompositeMember;
    compositeMember.Row = compositeRow;
    compositeMember.Id = family.CompositeId;
    compositeMember.Type = rz::AssetTexts::CompositeAsset;
    stored(compositeMember, CompositeStored);

    // The totals before the propagation, and what each component holds.
    for (int row : rows) {
        rz::CompositeTotals::Row t;
        t.Id_TypeRiza = intAt(cldsMain, row, typeField);
        t.ValeurHT = amountAt(row, col::ValeurHT);
        t.MontantTVA = amountAt(row, col::MontantTVA);
        t.ValeurResiduelle = amountAt(row, col::ValeurResiduelle);
        t.BaseTaxeProf = amountAt(row, col::BaseTaxeProf);
        t.BaseComptable = amountAt(row, col::BaseComptable);
        t.BaseFiscale = amountAt(row, col::BaseFiscale);
        t.Id_TypeCession = intAt(cldsMain, row, cldsMain.fieldByName(col::Id_TypeCession));
        t.CessionInduite = amountAt(row, col::CessionInduite);
        t.TVAReversInduite = amountAt(row, col::TVAReversInduite);
        family.Old.add(t, false);

        rz::ComponentFacts f;
        f.Id_TypeRiza = t.Id_TypeRiza;
        f.ValeurHT = t.ValeurHT.value_or(Currency());
        f.DateAcquisition = dateAt(row, col::DateAcquisition);
        f.DateMiseEnService = dateAt(row, col::DateMiseEnService);
        f.Id_TypeCession = t.Id_TypeCession;
        f.DateCession = dateAt(row, col::DateCession);
        f.CessionInduite = t.CessionInduite;
        family.Facts.push_back(f);

        Member m;
        m.Row = row;
        m.Id = intAt(cldsMain, row, idField);
        m.Type = t.Id_TypeRiza;
        stored(m, ComponentStored);
        for (const QString &column : SplitAmounts)
            m.Values.set(column, at(row, column));
        m.Values.set(col::ValeurResiduelle, at(row, col::ValeurResiduelle));
        m.Values.set(col::Derogatoire, at(compositeRow, col::Derogatoire));
        m.Values.set(col::Id_Nature, at(compositeRow, col::Id_Nature));
        if (m.Type == rz::AssetTexts::SplitComponent)
            for (const QString &column : {col::CalculRetrospectif, col::DateAcquisition, col::DateMiseEnService})
                m.Values.set(column, at(compositeRow, column));
        family.Members.push_back(std::move(m));
    }
    for (int row : detachedRows) {
        Member m;
        m.Row = row;
        m.Id = intAt(cldsMain, row, idField);
        m.Type = intAt(cldsMain, row, typeField);
        family.Detached.push_back(std::move(m));
    }

    // The refusals that depend on the family alone come before anything changes.
    rz::CompositeSharing::checkSplitDisposals(family.Facts);
    rz::CompositeSharing::checkDisposalFollowers(composite, family.Facts);

    // The revaluations and provisions of every member, the composite's plan,
    // and what the members detached since the last save give back; a
    // detached member whose amounts closed years fix refuses the detach.
    const bool retrospective = family.Retrospective;
    const rz::DetailControlsHeld controls(*this);
    const auto read = [this](Member &m) {
        locateMember(m.Id);
        for (std::size_t k = 0; k < std::size(DetailKinds); ++k)
            m.Lines[k] = readLines(this->*DetailKinds[k].Details, DetailKinds[k]);
        // A row not yet saved holds nothing in the folder but what it shows.
        const bool inserted = cldsMain.updateStatus() == rz::UpdateStatus::Inserted;
        for (const QString &column : TotalledAmounts) {
            const Field &f = cldsMain.fieldByName(column);
            m.Loaded.set(column, inserted ? f.value() : f.oldValue());
        }
    };
    read(compositeMember);
    // With attached components, the composite's stored plan also holds
    // theirs: the plan its split components share is theirs aggregated.
    const bool attached = std::any_of(family.Members.begin(), family.Members.end(),
                                      [](const Member &m) { return m.Type == rz::AssetTexts::AttachedComponent; });
    if (!retrospective && !attached) {
        const rz::AnnuityRows &plan = annuityRows();
        for (int i = 0; i < plan.rowCount(); ++i)
            family.CompositePlan.push_back(plan.row(i));
    }
    std::vector<rz::MemberAnnuity> splitAnnuities;
    for (Member &m : family.Members) {
        read(m);
        if (!retrospective && attached && m.Type == rz::AssetTexts::SplitComponent)
            appendAnnuities(splitAnnuities);
    }
    if (!retrospective && attached) {
        cldsMain.locate(col::Id_Bien, family.CompositeId);
        family.CompositePlan = rz::CompositePlans::aggregate(splitAnnuities, true, m_years, daysPerYear());
    }
    for (Member &m : family.Detached) {
        read(m);
        const auto refuse = [&] {
            throw EVazor_DM(rz::Format(
                QStringLiteral("Impossible de détacher l'immobilisation [%s] [%s] des "
                               "écritures ont été passées sur des exercices clos"),
                {cldsMain.fieldByName(col::Code).asString(), cldsMain.fieldByName(col::Intitule).asString()}));
        };
        // Its part of a closed year's depreciation is in the composite's
        // closed annuities and their entries, or shared over the other
        // components from the composite's value: it stays in the family.
        const rz::AnnuityRows &plan = annuityRows();
        for (int i = 0; i < plan.rowCount(); ++i)
            for (const TDotType type : {dtComptable, dtFiscale})
                if (plan.row(i).carriesPartBefore(type, FirstNotClosedEx()))
                    refuse();
        for (const InducedPair &pair : InducedPairs) {
            const std::optional<Currency> induced = amountOf(cldsMain.fieldByName(pair.Induced));
            if (!induced)
                continue;
            const Field &own = cldsMain.fieldByName(pair.Own);
            if (own.isReadOnly())
                refuse();
            m.Values.set(pair.Own, amountValue(rz::CompositeSharing::withoutInducedPart(currencyOf(own), induced)));
            m.Values.set(pair.Induced, QVariant());
        }
        for (std::size_t k = 0; k < std::size(DetailKinds); ++k)
            for (const DetailLine &line : m.Lines[k]) {
                if (!line.hasInducedPart())
                    continue;
                if (line.Locked)
                    refuse();
                m.Writes[k].push_back(withoutInducedPart(line));
            }
    }
    // The composite's amounts hold its attached components' besides its own
    // part, which its split components share: the part it holds is what the
    // last propagation gave it, or what it holds in the folder beyond its
    // split components' own amounts, up to what its attached components
    // hold there (none: a family of split components only).
    const auto currencyIn = [](const QVariant &v) { return v.isValid() ? v.value<Currency>() : Currency(); };
    for (const QString &column : TotalledAmounts) {
        Currency attachedPart;
        if (m_attachedPart) {
            const auto known = m_attachedPart->find(column);
            attachedPart = known == m_attachedPart->end() ? Currency() : known->second;
        } else {
            Currency beyondSplit = currencyIn(compositeMember.Loaded.get(column)), attachedHeld;
            for (const Member &m : family.Members) {
                const Currency loaded = currencyIn(m.Loaded.get(column));
                if (m.Type == rz::AssetTexts::SplitComponent)
                    beyondSplit -= loaded;
                else
                    attachedHeld += loaded;
            }
            for (const Member &m : family.Detached)
                attachedHeld += currencyIn(m.Loaded.get(column));
            attachedPart =
                std::clamp(beyondSplit, std::min(attachedHeld, Currency()), std::max(attachedHeld, Currency()));
        }
        const QVariant typed = compositeMember.Stored.get(column);
        if (typed.isValid() || !attachedPart.isZero())
            compositeMember.Stored.set(column, QVariant::fromValue(currencyIn(typed) - attachedPart));
    }
    composite.ValeurHT = currencyIn(compositeMember.Stored.get(col::ValeurHT));
    cldsMain.locate(col::Id_Bien, family.Current);
    return family;
}

void TVazor_DM::shareFamily(FamilyPropagation &family)
{
    const rz::CompositeSharing sharing(family.Identity);
    const rz::CompositeFacts &composite = family.Composite;
    const rz::CompositeTotals &old = family.Old;
    const MemberValues &stored = family.CompositeMember.Stored;
    std::vector<Member> &members = family.Members;
    const auto currencyIn = [](const QVariant &v) { return v.isValid() ? v.value<Currency>() : Currency(); };
    const auto amountIn = [](const QVariant &v) {
        return v.isValid() ? std::optional<Currency>(v.value<Currency>()) : std::nullopt;
    };

    // The composite's revaluations and provisions shared over the components
    // in service at their dates; a date where none is refuses the whole.
    for (std::size_t k = 0; k < std::size(DetailKinds); ++k) {
        std::vector<rz::CompositeSharing::DetailRow> own;
        for (const DetailLine &line : family.CompositeMember.Lines[k])
            own.push_back({line.Date, line.Montant, line.Induit});
        const auto dates = rz::CompositeSharing::compositeDates(own);
        const auto shares = sharing.shareDated(DetailKinds[k].Kind, dates, composite, family.Facts);
        for (std::size_t c = 0; c < members.size(); ++c) {
            Member &m = members[c];
            for (const DetailLine &line : m.Lines[k]) {
                if (!line.hasInducedPart())
                    continue;
                const auto date =
                    std::find_if(dates.begin(), dates.end(), [&line](const auto &d) { return d.Date == line.Date; });
                if (date == dates.end() || !shares[c][std::size_t(date - dates.begin())])
                    m.Writes[k].push_back(withoutInducedPart(line));
            }
            for (std::size_t d = 0; d < dates.size(); ++d)
                if (shares[c][d])
                    induce(m.Writes[k], m.Lines[k], dates[d].Date, *shares[c][d]);
        }
    }

    // The split group's amounts, then the residual value over every component.
    std::vector<std::size_t> split;
    for (std::size_t i = 0; i < members.size(); ++i)
        if (members[i].Type == rz::AssetTexts::SplitComponent)
            split.push_back(i);
    const std::map<QString, Currency> oldTotals = {
        {col::ValeurHT, old.CumValeurHT},         {col::MontantTVA, old.CumMontantTVA},
        {col::BaseTaxeProf, old.CumBaseTaxeProf}, {col::BaseComptable, old.CumBaseComptable},
        {col::BaseFiscale, old.CumBaseFiscale},   {col::ValeurResiduelle, old.CumValeurResiduelle},
    };
    const auto share = [&](const QString &column, const std::vector<std::size_t> &group, Currency extra) {
        rz::CompositeSharing::GroupAmount g;
        g.CompositeValue = currencyIn(stored.get(column));
        g.OldTotal = oldTotals.at(column);
        g.CompositeValeurHT = composite.ValeurHT;
        g.ExtraBase = extra;
        for (std::size_t i : group)
            g.Members.push_back(
                {amountIn(members[i].Values.get(column)), currencyIn(members[i].Values.get(col::ValeurHT))});
        const auto shared = sharing.shareGroup(g);
        for (std::size_t k = 0; k < group.size(); ++k)
            members[group[k]].Values.set(column, amountValue(shared[k]));
    };
    std::vector<Currency> valuesBefore;
    for (std::size_t i : split)
        valuesBefore.push_back(currencyIn(members[i].Values.get(col::ValeurHT)));
    for (const QString &column : SplitAmounts)
        share(column, split, Currency());
    // A split component's value is required: one that the sharing leaves
    // without any is refused by name before a member is written, rather than
    // by the check of a field the user never typed.
    for (std::size_t k = 0; k < split.size(); ++k) {
        const Member &m = members[split[k]];
        if (!m.Values.get(col::ValeurHT).isValid() && !composite.ValeurHT.isZero())
            throw EVazor_DM(rz::Format(
                QStringLiteral("Le composant [%s] [%s] n'aurait plus de montant %s : le montant du composé (%s) "
                               "réparti au prorata des composants (cumul %s) ne lui laisse rien de ses %s - "
                               "Veuillez revoir les montants des composants!"),
                {m.Stored.get(col::Code).toString(), m.Stored.get(col::Intitule).toString(),
                 family.AmountsTTC ? QStringLiteral("TTC") : QStringLiteral("HT"),
                 composite.ValeurHT.toFrench(family.Identity.Decimals),
                 old.CumValeurHT.toFrench(family.Identity.Decimals),
                 valuesBefore[k].toFrench(family.Identity.Decimals)}));
    }
    std::vector<std::size_t> all(members.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    share(col::ValeurResiduelle, all, old.CumNonEclValeurHT);

    // A non-retrospective composite's plan shared into its split components.
    if (!family.Retrospective && !family.CompositePlan.empty() && !split.empty()) {
        const auto bases = [&currencyIn](const MemberValues &values) {
            return rz::CompositePlans::Bases{
                currencyIn(values.get(col::ValeurHT)), currencyIn(values.get(col::BaseComptable)),
                currencyIn(values.get(col::BaseFiscale)), currencyIn(values.get(col::ValeurResiduelle))};
        };
        std::vector<rz::CompositePlans::Bases> parts;
        for (std::size_t i : split)
            parts.push_back(bases(members[i].Values));
        const auto plans = rz::CompositePlans::shareCompositePlan(
            family.CompositePlan, bases(stored), parts, composite.isDisposed() ? composite.DateCession : DateTime(),
            sharing);
        for (std::size_t k = 0; k < split.size(); ++k) {
            members[split[k]].Plan = plans[k];
            members[split[k]].SharesPlan = true;
        }
    }

    // The composite's disposal copied down to the components that follow it.
    std::vector<std::size_t> followers;
    for (std::size_t i = 0; i < members.size(); ++i)
        if (family.Facts[i].followsDisposal())
            followers.push_back(i);
    if (composite.Id_TypeCession == SaleDisposal) {
        for (const auto &[amountColumn, inducedColumn, oldCum] :
             {std::tuple{col::MontantCession, col::CessionInduite, old.CumCession},
              std::tuple{col::TVAReversee, col::TVAReversInduite, old.CumTVAReversee}}) {
            rz::CompositeSharing::DisposalAmount amount;
            amount.CompositeValue = currencyIn(stored.get(amountColumn));
            amount.CompositeValeurHT = composite.ValeurHT;
            amount.OldCumValeurHT = old.CumValeurHT;
            amount.OldCumValHTCedeInduit = old.CumValHTCedeInduit;
            amount.OldCum = oldCum;
            for (std::size_t i : followers)
                amount.Members.push_back({currencyIn(members[i].Values.get(col::ValeurHT)),
                                          amountIn(members[i].Stored.get(amountColumn)),
                                          amountIn(members[i].Stored.get(inducedColumn))});
            const auto shared = sharing.shareDisposal(amount);
            for (std::size_t k = 0; k < followers.size(); ++k) {
                members[followers[k]].Values.set(amountColumn, amountValue(shared[k].Montant));
                members[followers[k]].Values.set(inducedColumn, amountValue(shared[k].Induit));
            }
        }
    }
    for (std::size_t i : followers) {
        Member &m = members[i];
        // The type first: its change empties the fields it does not carry.
        MemberValues disposal;
        disposal.set(col::Id_TypeCession, stored.get(col::Id_TypeCession));
        if (!composite.isDisposed()) {
            for (const QString &column : {col::DateCession, col::MontantCession, col::TVAReversee, col::CompteCession,
                                          col::CessionInduite, col::TVAReversInduite})
                disposal.set(column, QVariant());
        } else {
            disposal.set(col::DateCession, stored.get(col::DateCession));
            disposal.set(col::DotationComp, stored.get(col::DotationComp));
            if (composite.Id_TypeCession == SaleDisposal) {
                if (m.Stored.get(col::CompteCession).toString().trimmed().isEmpty())
                    disposal.set(col::CompteCession, stored.get(col::CompteCession));
                for (const QString &column :
                     {col::MontantCession, col::CessionInduite, col::TVAReversee, col::TVAReversInduite})
                    disposal.set(column, m.Values.get(column));
            } else {
                for (const QString &column : {col::CompteCession, col::MontantCession, col::TVAReversee})
                    disposal.set(column, QVariant());
                const bool sameType = family.Facts[i].Id_TypeCession == composite.Id_TypeCession;
                for (const QString &column : {col::CessionInduite, col::TVAReversInduite})
                    disposal.set(column, sameType ? m.Stored.get(column) : QVariant::fromValue(Currency()));
            }
        }
        for (const auto &[column, value] : m.Values.values())
            if (!disposal.has(column))
                disposal.set(column, value);
        m.Values = disposal;
    }

    // The composite's amounts are its components' totals, the part its
    // attached components give it noted as induced (its acquisition books
    // its own part only). A composite without any component keeps what was
    // typed on it.
    if (!members.empty() || !family.Detached.empty()) {
        Member &compositeMember = family.CompositeMember;
        for (const QString &column : TotalledAmounts) {
            Currency total, attached;
            for (const Member &m : members) {
                const Currency value = currencyIn(m.Values.get(column));
                total += value;
                if (m.Type == rz::AssetTexts::AttachedComponent)
                    attached += value;
            }
            family.AttachedAfter[column] = attached;
            const bool empty = total.isZero() && !compositeMember.Stored.get(column).isValid();
            compositeMember.Values.set(column, empty ? QVariant() : QVariant::fromValue(total));
        }
        for (const auto &[column, induced] :
             {std::pair{col::ValHTInduite, col::ValeurHT}, std::pair{col::TVAInduite, col::MontantTVA}}) {
            const Currency part = family.AttachedAfter[induced];
            compositeMember.Values.set(column, part.isZero() ? QVariant() : QVariant::fromValue(part));
        }
    }

    // Without the detached members, the composite's induced parts are its
    // remaining components' own parts, date by date.
    if (!family.Detached.empty())
        for (std::size_t k = 0; k < std::size(DetailKinds); ++k) {
            std::vector<rz::CompositeSharing::DetailRow> parts;
            for (const Member &m : members)
                for (const DetailLine &line : m.Lines[k])
                    parts.push_back({line.Date, line.Montant, line.Induit});
            const auto raised = rz::CompositeSharing::compositeDates(parts);
            Member &compositeMember = family.CompositeMember;
            for (const DetailLine &line : compositeMember.Lines[k])
                if (line.hasInducedPart() &&
                    std::none_of(raised.begin(), raised.end(), [&line](const auto &d) { return d.Date == line.Date; }))
                    compositeMember.Writes[k].push_back(withoutInducedPart(line));
            for (const auto &d : raised)
                induce(compositeMember.Writes[k], compositeMember.Lines[k], d.Date, d.Total);
        }
}

void TVazor_DM::writeFamily(const FamilyPropagation &family)
{
    // The new values written member by member, each rebuilt before the next;
    // the asset this started from gets its own flags back, this need met.
    rz::DataSetCheckpoint typed = cldsMain.checkpoint();
    const bool agregate = FbAgregatePlans;
    FbUpdateComponentsNeeded = false;
    TSavedFlags held(*this);
    try {
        const rz::DetailControlsHeld controls(*this);
        const int current = family.Current;
        const auto write = [this, &held, current](const Member &m) {
            locateMember(m.Id);
            held.RestoreFlags();
            bool changed = false;
            for (const auto &[column, value] : m.Values.values()) {
                const Field &f = cldsMain.fieldByName(column);
                changed = changed || f.value() != value;
            }
            {
                const QScopedValueRollback<bool> writing(FbEclComponentsSaving, true);
                if (changed) {
                    cldsMain.edit();
                    for (const auto &[column, value] : m.Values.values())
                        writeWhenDifferent(cldsMain.fieldByName(column), value);
                    cldsMain.post();
                }
                for (std::size_t k = 0; k < std::size(DetailKinds); ++k)
                    if (!m.Writes[k].empty()) {
                        applyDetailWrites(this->*DetailKinds[k].Details, DetailKinds[k], m.Writes[k]);
                        changed = true;
                    }
                if (m.SharesPlan && writeSharedPlan(m.Plan))
                    changed = true;
            }
            if (changed && m.Id != current)
                CheckEcrs(false);
            held.StoreFlags();
        };
        for (const Member &m : family.Detached)
            write(m);
        for (const Member &m : family.Members)
            write(m);
        write(family.CompositeMember);
        cldsMain.locate(col::Id_Bien, current);
        held.Restore();
    } catch (...) {
        // A failure halfway undoes what the propagation wrote and nothing
        // else: the family as the user left it, every change still pending,
        // the member shown with its states and its flags, the propagation
        // still to be made. A failed save writes nothing and loses nothing.
        held.SetIgnoreRestore(true);
        {
            const rz::DetailControlsHeld controls(*this);
            cldsMain.restore(std::move(typed));
        }
        MainAfterScrollStep();
        held.RestoreFlags();
        FbUpdateComponentsNeeded = true;
        FbAgregatePlans = agregate;
        throw;
    }
}

void TVazor_DM::locateMember(int id)
{
    // A member missing from the family read is a broken family: nothing of
    // it may be saved as if it were whole.
    if (!cldsMain.locate(col::Id_Bien, id))
        throw EVazor_DM(QStringLiteral("Le composite n'a pas été trouvé - Anormal!"), EZEPHException::ErrorProgIndex);
}

bool TVazor_DM::writeSharedPlan(const std::vector<rz::AnnuityRow> &plan)
{
    // The component's annuities of the composite's periods take its share;
    // a change asks for both plans to be rebuilt from its start.
    const QScopedValueRollback<bool> building(FbPlansIsInBuild, true);
    rz::AnnuityRows &rows = annuityRows();
    bool changed = false;
    for (const rz::AnnuityRow &p : plan) {
        int index = -1;
        for (int i = 0; i < rows.rowCount() && index < 0; ++i) {
            const rz::AnnuityRow r = rows.row(i);
            if (r.DebutEx.datePart() == p.DebutEx.datePart() && r.FinEx.datePart() == p.FinEx.datePart())
                index = i;
        }
        if (index < 0) {
            rows.insert(p);
            changed = true;
            continue;
        }
        rz::AnnuityRow r = p;
        r.Id_Annuite = rows.row(index).Id_Annuite;
        r.AnClos = rows.row(index).AnClos;
        if (!(r == rows.row(index))) {
            rows.post(index, r);
            changed = true;
        }
    }
    if (changed) {
        const DateTime start = std::min(dateOf(cldsMain.fieldByName(col::DateAcquisition)),
                                        dateOf(cldsMain.fieldByName(col::DateMiseEnService)));
        SetPlanBuildNeeded({dtComptable, dtFiscale}, true, start);
    }
    return changed;
}

void TVazor_DM::appendAnnuities(std::vector<rz::MemberAnnuity> &annuities)
{
    // The last annuity of a member disposed of is that of its disposal year.
    const int id = intOf(cldsMain.fieldByName(col::Id_Bien));
    const int type = intOf(cldsMain.fieldByName(col::Id_TypeRiza));
    const bool disposed = intOf(cldsMain.fieldByName(col::Id_TypeCession)) > 0;
    const rz::AnnuityRows &rows = annuityRows();
    for (int i = 0; i < rows.rowCount(); ++i)
        annuities.push_back({id, type, disposed && i == rows.rowCount() - 1, false, rows.row(i)});
}

double TVazor_DM::daysPerYear() const
{
    // Exact-day years count 365 days; the others, 360.
    return intOf(cldsMain.fieldByName(col::Id_TypeAnnee)) == 202 ? 365 : 360;
}

std::vector<int> TVazor_DM::familyComponents() const
{
    std::vector<int> ids;
    const Field &idField = cldsMain.fieldByName(col::Id_Bien);
    const Field &typeField = cldsMain.fieldByName(col::Id_TypeRiza);
    for (int row = 0; row < cldsMain.recordCount(); ++row) {
        const int id = intAt(cldsMain, row, idField);
        if (rz::AssetTexts::isComponent(intAt(cldsMain, row, typeField)) && !FiComponentLinkedRemoved.contains(id))
            ids.push_back(id);
    }
    return ids;
}

void TVazor_DM::CheckAgregatePlans()
{
    if (!FbAgregatePlans || !IsComposite())
        return;
    const int composite = intOf(cldsMain.fieldByName(col::Id_Bien));
    std::vector<rz::MemberAnnuity> annuities;
    Currency gainCT, gainLT, closedCpt, closedFisc;
    bool hasGain[2] = {false, false};
    {
        TSavedFlags held(*this);
        const rz::DetailControlsHeld controls(*this);
        for (int id : familyComponents()) {
            if (!cldsMain.locate(col::Id_Bien, id))
                continue;
            appendAnnuities(annuities);
            for (auto [column, total, seen] : {std::tuple{col::PlusOuMoinsValueCT, &gainCT, &hasGain[0]},
                                               std::tuple{col::PlusOuMoinsValueLT, &gainLT, &hasGain[1]}}) {
                const Field &f = cldsMain.fieldByName(column);
                *total += currencyOf(f);
                *seen = *seen || !f.isNull();
            }
            closedCpt += currencyOf(cldsMain.fieldByName(col::ExClosComputedDotCpt));
            closedFisc += currencyOf(cldsMain.fieldByName(col::ExClosComputedDotFisc));
        }
        cldsMain.locate(col::Id_Bien, composite);
        held.Restore();
    }

    const std::vector<rz::AnnuityRow> plan = rz::CompositePlans::aggregate(annuities, false, m_years, daysPerYear());
    {
        const QScopedValueRollback<bool> writing(FbEclComponentsSaving, true);
        const QScopedValueRollback<bool> building(FbPlansIsInBuild, true);
        rz::AnnuityRows &rows = annuityRows();
        std::vector<int> gone;
        std::map<double, int> byStart; // the composite's annuities by the day they start
        for (int i = 0; i < rows.rowCount(); ++i) {
            const rz::AnnuityRow r = rows.row(i);
            const bool kept = std::any_of(plan.begin(), plan.end(), [&r](const rz::AnnuityRow &p) {
                return p.DebutEx.datePart() == r.DebutEx.datePart();
            });
            if (kept)
                byStart[r.DebutEx.datePart().serial()] = r.Id_Annuite;
            else
                gone.push_back(r.Id_Annuite);
        }
        // The components book the family's depreciation: what the composite
        // booked on its own annuities, before a split made it one, goes
        // (reversed where the accounting already holds it).
        buildDetailEcrs(etDotation, cldsAnnuite, cldsAnnuite.fieldByName(col::Id_Annuite), true);
        deleteAnnuities(gone);
        for (const rz::AnnuityRow &p : plan) {
            const auto it = byStart.find(p.DebutEx.datePart().serial());
            if (it == byStart.end()) {
                rows.insert(p);
                continue;
            }
            const int index = rows.locate(it->second);
            rz::AnnuityRow r = p;
            r.Id_Annuite = it->second;
            rows.post(index, r);
        }
        const std::optional<Currency> ct = hasGain[0] && !gainCT.isZero() ? std::optional(gainCT) : std::nullopt;
        const std::optional<Currency> lt = hasGain[1] && !gainLT.isZero() ? std::optional(gainLT) : std::nullopt;
        const bool browsing = cldsMain.state() == rz::DataSetState::Browse;
        if (browsing)
            cldsMain.edit();
        writeWhenDifferent(cldsMain.fieldByName(col::PlusOuMoinsValueCT), amountValue(ct));
        writeWhenDifferent(cldsMain.fieldByName(col::PlusOuMoinsValueLT), amountValue(lt));
        writeWhenDifferent(cldsMain.fieldByName(col::ExClosComputedDotCpt), QVariant::fromValue(closedCpt));
        writeWhenDifferent(cldsMain.fieldByName(col::ExClosComputedDotFisc), QVariant::fromValue(closedFisc));
        if (browsing)
            cldsMain.checkBrowseMode();
    }
    FbAgregatePlans = false;
    SetPlanBuildNeeded({dtComptable, dtFiscale}, false, {});
}

void TVazor_DM::ReinitFamilyPlans(TDotTypes DotTypes, bool bRetrospective, bool bInvalideForcedDot)
{
    const int composite = intOf(cldsMain.fieldByName(col::Id_Bien));
    const std::vector<int> components = familyComponents();
    TSavedFlags held(*this);
    {
        const rz::DetailControlsHeld controls(*this);
        for (int id : components) {
            if (!cldsMain.locate(col::Id_Bien, id))
                continue;
            BuildPlans(DotTypes, bRetrospective, bInvalideForcedDot);
            CheckEcrs(false);
        }
        cldsMain.locate(col::Id_Bien, composite);
    }
    held.Restore();
    FbAgregatePlans = true;
    CheckAgregatePlans();
}
