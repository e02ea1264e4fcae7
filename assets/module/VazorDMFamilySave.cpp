#include "assets/engine/AssetTexts.h"
#include "assets/engine/CompositePlans.h"
#include "assets/engine/CompositeSharing.h"
#include "assets/module/DetailControlsHeld.h"
#include "assets/module/ModuleFields.h"
#include "assets/module/SavedFlags.h"
#include "assets/module/VazorDM.h"
#include "shell/GlobalDM.h"

#include <QtCore/QScopedValueRollback>

#include <algorithm>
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

QVariant amountValue(const std::optional<Currency> &amount)
{
    return amount ? QVariant::fromValue(*amount) : QVariant();
}

/// Writes \a value into \a field when it differs, its read-only state lifted for the write.
void writeWhenDifferent(Field &field, const QVariant &value)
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

/// One row of the family as the propagation reads and rewrites it.
struct Member
{
    int Row = 0;
    int Id = 0;
    int Type = 0;
    std::map<QString, QVariant> Values; ///< the fields the propagation changes, by column
};

/// The fields a propagation may change on a component.
const QString SplitAmounts[] = {col::ValeurHT, col::MontantTVA, col::BaseTaxeProf, col::BaseComptable,
                                col::BaseFiscale};

} // namespace

void TVazor_DM::UpdateInducedAmounts()
{
    // The part of a split component's amounts that its composite gives it is all of them.
    const bool split = intOf(cldsMain.fieldByName(col::Id_TypeRiza)) == rz::AssetTexts::SplitComponent;
    writeWhenDifferent(cldsMain.fieldByName(col::ValHTInduite),
                       split ? cldsMain.fieldByName(col::ValeurHT).value() : QVariant());
    writeWhenDifferent(cldsMain.fieldByName(col::TVAInduite),
                       split ? cldsMain.fieldByName(col::MontantTVA).value() : QVariant());
}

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

    // The family as it stands: the composite and the components still in it.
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
    int compositeRow = -1;
    std::vector<int> rows;
    for (int row = 0; row < cldsMain.recordCount(); ++row) {
        const int type = intAt(cldsMain, row, typeField);
        if (type == rz::AssetTexts::CompositeAsset)
            compositeRow = row;
        else if (rz::AssetTexts::isComponent(type) && !FiComponentLinkedRemoved.contains(intAt(cldsMain, row, idField)))
            rows.push_back(row);
    }
    if (compositeRow < 0)
        throw EVazor_DM(QStringLiteral("Composé non retrouvé - Anormal"), EZEPHException::ErrorProgIndex);

    const auto valueOf = [](const std::optional<Currency> &v) { return v.value_or(Currency()); };
    const rz::CompositeSharing sharing(rz::CompositeIdentity{at(compositeRow, col::Code).toString(),
                                                             at(compositeRow, col::Intitule).toString(),
                                                             m_globalData.nbDecDossier()});
    rz::CompositeFacts composite;
    composite.ValeurHT = valueOf(amountAt(compositeRow, col::ValeurHT));
    composite.DateAcquisition = dateAt(compositeRow, col::DateAcquisition);
    composite.DateMiseEnService = dateAt(compositeRow, col::DateMiseEnService);
    composite.Id_TypeCession = intAt(cldsMain, compositeRow, cldsMain.fieldByName(col::Id_TypeCession));
    composite.DateCession = dateAt(compositeRow, col::DateCession);

    // The totals before the propagation, and what each component holds.
    rz::CompositeTotals old;
    std::vector<rz::ComponentFacts> facts;
    std::vector<Member> members;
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
        old.add(t, false);

        rz::ComponentFacts f;
        f.Id_TypeRiza = t.Id_TypeRiza;
        f.ValeurHT = valueOf(t.ValeurHT);
        f.DateAcquisition = dateAt(row, col::DateAcquisition);
        f.DateMiseEnService = dateAt(row, col::DateMiseEnService);
        f.Id_TypeCession = t.Id_TypeCession;
        f.DateCession = dateAt(row, col::DateCession);
        f.CessionInduite = t.CessionInduite;
        facts.push_back(f);

        Member m;
        m.Row = row;
        m.Id = intAt(cldsMain, row, idField);
        m.Type = t.Id_TypeRiza;
        for (const QString &column : SplitAmounts)
            m.Values[column] = at(row, column);
        m.Values[col::ValeurResiduelle] = at(row, col::ValeurResiduelle);
        m.Values[col::Derogatoire] = at(compositeRow, col::Derogatoire);
        m.Values[col::Id_Nature] = at(compositeRow, col::Id_Nature);
        if (m.Type == rz::AssetTexts::SplitComponent)
            for (const QString &column : {col::CalculRetrospectif, col::DateAcquisition, col::DateMiseEnService})
                m.Values[column] = at(compositeRow, column);
        members.push_back(std::move(m));
    }

    // The refusals that depend on the family alone come before anything changes.
    rz::CompositeSharing::checkSplitDisposals(facts);
    rz::CompositeSharing::checkDisposalFollowers(composite, facts);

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
        g.CompositeValue = valueOf(amountAt(compositeRow, column));
        g.OldTotal = oldTotals.at(column);
        g.CompositeValeurHT = composite.ValeurHT;
        g.ExtraBase = extra;
        for (std::size_t i : group) {
            const QVariant v = members[i].Values[column];
            const QVariant ht = members[i].Values[col::ValeurHT];
            g.Members.push_back({v.isValid() ? std::optional<Currency>(v.value<Currency>()) : std::nullopt,
                                 ht.isValid() ? ht.value<Currency>() : Currency()});
        }
        const auto shared = sharing.shareGroup(g);
        for (std::size_t k = 0; k < group.size(); ++k)
            members[group[k]].Values[column] = amountValue(shared[k]);
    };
    for (const QString &column : SplitAmounts)
        share(column, split, Currency());
    std::vector<std::size_t> all(members.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    share(col::ValeurResiduelle, all, old.CumNonEclValeurHT);

    // The new values written member by member, each rebuilt before the next;
    // the asset this started from gets its own flags back, this need met.
    const int current = intOf(idField);
    FbUpdateComponentsNeeded = false;
    TSavedFlags held(*this);
    try {
        const rz::DetailControlsHeld controls(*this);
        for (const Member &m : members) {
            if (!cldsMain.locate(col::Id_Bien, m.Id))
                continue;
            held.RestoreFlags();
            bool changed = false;
            for (const auto &[column, value] : m.Values) {
                const Field &f = cldsMain.fieldByName(column);
                changed = changed || f.value() != value;
            }
            if (changed) {
                cldsMain.edit();
                {
                    const QScopedValueRollback<bool> writing(FbEclComponentsSaving, true);
                    for (const auto &[column, value] : m.Values)
                        writeWhenDifferent(cldsMain.fieldByName(column), value);
                    cldsMain.post();
                }
                CheckEcrs(false);
            }
            held.StoreFlags();
        }
        cldsMain.locate(col::Id_Bien, current);
        held.Restore();
    } catch (...) {
        // A failure halfway leaves the family as it was read.
        held.SetIgnoreRestore(true);
        ApplyCancel(false);
        throw;
    }
    FbUpdateComponentsNeeded = false;
    FbAgregatePlans = true;
}

void TVazor_DM::CheckAgregatePlans()
{
    if (!FbAgregatePlans || !IsComposite())
        return;
    const int composite = intOf(cldsMain.fieldByName(col::Id_Bien));
    const int typeAnnee = intOf(cldsMain.fieldByName(col::Id_TypeAnnee));
    std::vector<rz::MemberAnnuity> annuities;
    Currency gainCT, gainLT, closedCpt, closedFisc;
    bool hasGain[2] = {false, false};
    {
        TSavedFlags held(*this);
        const rz::DetailControlsHeld controls(*this);
        std::vector<int> ids;
        const Field &idField = cldsMain.fieldByName(col::Id_Bien);
        const Field &typeField = cldsMain.fieldByName(col::Id_TypeRiza);
        for (int row = 0; row < cldsMain.recordCount(); ++row) {
            const int id = intAt(cldsMain, row, idField);
            if (rz::AssetTexts::isComponent(intAt(cldsMain, row, typeField)) && !FiComponentLinkedRemoved.contains(id))
                ids.push_back(id);
        }
        for (int id : ids) {
            if (!cldsMain.locate(col::Id_Bien, id))
                continue;
            const int type = intOf(cldsMain.fieldByName(col::Id_TypeRiza));
            const bool disposed = intOf(cldsMain.fieldByName(col::Id_TypeCession)) > 0;
            const rz::AnnuityRows &rows = annuityRows();
            for (int i = 0; i < rows.rowCount(); ++i)
                annuities.push_back({id, type, disposed && i == rows.rowCount() - 1, false, rows.row(i)});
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

    const std::vector<rz::AnnuityRow> plan =
        rz::CompositePlans::aggregate(annuities, false, m_years, typeAnnee == 202 ? 365 : 360);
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
