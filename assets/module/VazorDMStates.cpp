/*
 * Works out, for each entry type of the asset, a state from the folder calendar, the integrated
 * accounting and the entries view. That state locks or frees the fields that feed the entry, sets
 * the read-only state of its "generate" box and picks the warning texts. Detail datasets report
 * their state through after-scroll hooks, so CheckStates walks their rows and collects one bit per
 * state seen in FEcrStates, while FEcrState keeps the current row's state. A CalendarScope opens
 * one calendar for a batch of lookups and drops it afterwards. Entries can also be marked for
 * transfer, and stored procedures update, delete or purge them on the accounting side.
 */
#include "assets/module/VazorDM.h"

#include "assets/module/ModuleFields.h"

#include "assets/engine/AssetTexts.h"
#include "assets/engine/EcrTrfStatus.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/core/Format.h"
#include "platform/db/Procedures.h"
#include "shell/FolderCalendar.h"
#include "shell/GlobalDM.h"

#include <QtCore/QScopedValueRollback>

#include <algorithm>

// Entry states: for each entry type, whether the entries fed by the current
// row can still change, the fields they lock, the texts shown beside them;
// and the posting of the asset's entries to an integrated accounting.

using namespace rz::fields;
namespace col = rz::col;

namespace {

using rz::DataSet;
using rz::DateTime;
using rz::Field;

DateTime dateOfValue(const QVariant &value)
{
    // An invalid, null or non-convertible value yields a default DateTime, which callers treat as
    // no date.
    if (!value.isValid() || value.isNull() || !value.canConvert<DateTime>())
        return {};
    return value.value<DateTime>();
}

/// The field holds another date than the one read from the folder.
bool dateChangedSinceRead(const Field &field)
{
    // Only the day is compared, so a difference in time of day does not count as a change.
    return dateOf(field).datePart() != dateOfValue(field.oldValue()).datePart();
}

// State codes start at 1 and each maps to one bit through bit(), so the highest, 8, takes bit 256
// and every state fits a 16-bit set.
constexpr int StateFree = 1;
constexpr int StateTransferred = 2;
constexpr int StateNoJournal = 3;
constexpr int StatePeriodClosed = 4;
constexpr int StatePeriodNotOpen = 5;
constexpr int StateYearClosed = 6;
constexpr int StateYearNotOpen = 7;
constexpr int StateValidated = 8;

constexpr quint16 bit(int state)
{
    // No state is 0, so bit 0 is never set and an empty set means no row's state was computed.
    return quint16(1u << state);
}

/// The states that lock the fields an entry's row feeds: the entry lies in
/// a closed year or in a year not open, or the accounting validated it.
bool locksFields(int state)
{
    return state == StateYearClosed || state == StateYearNotOpen || state == StateValidated;
}

bool holds(quint16 states, std::initializer_list<int> wanted)
{
    // True as soon as any wanted state is in the set; an empty list gives false.
    for (int state : wanted)
        if (states & bit(state))
            return true;
    return false;
}

// Entries the accounting side marks as not accountable.
constexpr int NotAccountable = -3;

} // namespace

/// Where the state of an entry type is read: the dataset of the row that
/// feeds the entry, its date, its reference and the tag of the fields it governs.
struct TVazor_DM::EcrStateSource
{
    // Left null when the entry type has no source or its dataset is closed, which callers take as
    // the signal to do nothing.
    DataSet *dataSet = nullptr;
    Field *date = nullptr;
    Field *reference = nullptr; // nullptr: the entry of the asset itself
    int tag = 0;
};

TVazor_DM::EcrStateSource TVazor_DM::stateSourceOf(TEcrType et)
{
    EcrStateSource source;
    const QString *dateField = nullptr;
    const QString *referenceField = nullptr;
    // Intermediate and gap depreciation types return an empty source. For the others the date and
    // reference fields are found by name through the dataset's field refs; purchase and disposal
    // leave the reference null.
    switch (et) {
    case etAchat:
        source = {&cldsMain, nullptr, nullptr, rz::TagAchat};
        dateField = &col::DateAcquisition;
        break;
    case etCession:
        source = {&cldsMain, nullptr, nullptr, rz::TagCession};
        dateField = &col::DateCession;
        break;
    case etDotation:
        source = {&cldsAnnuite, nullptr, nullptr, rz::TagDotation};
        dateField = &col::FinEx;
        referenceField = &col::Id_Annuite;
        break;
    case etReval:
        source = {&cldsReval, nullptr, nullptr, rz::TagReval};
        dateField = &col::DateReval;
        referenceField = &col::Id_Revalorisation;
        break;
    case etProvision:
        source = {&cldsProv, nullptr, nullptr, rz::TagProvision};
        dateField = &col::DateProvision;
        referenceField = &col::Id_Provision;
        break;
    case etPartDot:
    case etEcartDot:
        return {};
    }
    // A closed dataset returns an empty source rather than one whose fields are unset.
    if (!source.dataSet->isActive())
        return {};
    rz::FieldRefs &fields = fieldRefsOf(*source.dataSet);
    source.date = fields.find(*source.dataSet, *dateField);
    if (referenceField)
        source.reference = fields.find(*source.dataSet, *referenceField);
    return source;
}

// ---------------------------------------------------------------- states

void TVazor_DM::CheckEcrState(TEcrType et, bool bForInsert)
{
    // While inhibited, nothing is recomputed and the previous states stay as they were.
    if (FbInhibCheckEcrState)
        return;
    const EcrStateSource source = stateSourceOf(et);
    // Purchase and disposal have one row each, so their set restarts here; detail types keep
    // adding across rows until CheckStates clears them.
    if (et == etAchat || et == etCession)
        FEcrStates[et] = 0;
    if (!source.dataSet || !source.date || !cldsMain.isActive())
        return;

    const DateTime date = dateOf(*source.date);
    int state = StateFree;
    // An inserted row, an empty dataset or a row without a date stays free and adds no bit, so it
    // neither locks fields nor counts as free in AllEcrsLocked.
    if (!bForInsert && !source.dataSet->isEmpty() && !date.isNull()) {
        state = computeEcrState(et, date, source.reference ? intOf(*source.reference) : 0);
        FEcrStates[et] |= bit(state);
    }
    FEcrState[et] = state;

    // The date itself stays writable: it is how the user moves the row out of
    // a closed or not yet open year, after which the fields are free again.
    const bool dateChanged = dateChangedSinceRead(*source.date);
    // If the row's date differs from the one read, the fields stay writable even when the new date
    // is locked too; only an unchanged locked date freezes them.
    if (locksFields(state)) {
        setTagReadOnly(*source.dataSet, source.tag, !dateChanged, source.date);
    } else {
        // A non-locking state first unlocks the whole tag, then the type's own rules lock again
        // whatever they need.
        setTagReadOnly(*source.dataSet, source.tag, false, source.date);
        applyTypeRules(et);
    }
    NotifyOwnerOptions();

    // For dotation the box follows AllEcrsLocked alone; for the other types a changed date keeps
    // it writable.
    if (Field *generate = FfAGenerer[et])
        generate->setReadOnly(AllEcrsLocked(et) && (et == etDotation || !dateChanged));
}

bool TVazor_DM::GovernedByLockedEcr(const Field &field) const
{
    // Only data fields of the asset row can be governed; detail rows and calculated or lookup
    // fields always answer false.
    if (FbInhibCheckEcrState || !cldsMain.isActive() || &field.dataSet() != &cldsMain ||
        field.kind() != rz::FieldKind::Data)
        return false;
    if ((field.tag() == rz::TagAchat && locksFields(FEcrState[etAchat])) ||
        (field.tag() == rz::TagCession && locksFields(FEcrState[etCession])))
        return true;
    // A "generate" box is read-only only while every entry of its type is locked.
    return field.isReadOnly() && std::find(FfAGenerer.begin(), FfAGenerer.end(), &field) != FfAGenerer.end();
}

TVazor_DM::CalendarScope::CalendarScope(TVazor_DM &module) : m_module(module), m_kept(!module.m_calendar)
{
    if (m_kept)
        module.m_calendar = std::make_unique<rz::FolderCalendar>(module.m_globalData.SQLConnection(),
                                                                 module.m_globalData.KVIntegrated());
}

TVazor_DM::CalendarScope::~CalendarScope()
{
    if (m_kept)
        m_module.m_calendar.reset();
}

rz::JournalCheck TVazor_DM::journalAt(int idType, DateTime date)
{
    // Opens a calendar for this single lookup unless a scope is already active.
    const CalendarScope calendar(*this);
    return m_calendar->CheckTypeJourn(idType, date);
}

int TVazor_DM::computeEcrState(TEcrType et, DateTime date, int reference)
{
    const CalendarScope calendar(*this);
    // The year is checked before any journal: a date in a closed or not-open year returns without
    // querying the journal.
    TExeState yearState = esNotOpen;
    DateTime begin, end, firstNotClosed;
    m_calendar->IsExerciceFound(date, yearState, begin, end, firstNotClosed);
    if (yearState == esClosed)
        return StateYearClosed;
    if (yearState == esNotOpen)
        return StateYearNotOpen;

    // The journal type id is the entry type's ordinal plus 401; transferredEcrFound and
    // MarkEcrsToTransfer use the same offset.
    const int idType = 401 + int(et);
    const rz::JournalCheck journal = m_calendar->CheckTypeJourn(idType, date);
    if (!journal.JnFound)
        return StateNoJournal;
    // A closed year seen through the journal is also reported as a closed period.
    if (journal.ExEtat == esClosed || journal.JnPerEtat == esClosed)
        return StatePeriodClosed;
    if (journal.JnPerEtat == esNotOpen)
        return StatePeriodNotOpen;

    const int idBien = intOf(cldsMain.fieldByName(col::Id_Bien));
    // Validation is tested before transfer, so a validated entry reports StateValidated even when
    // it was also transferred.
    if (m_globalData.IsEcrEcrValidated(idType, idBien, reference))
        return StateValidated;
    return transferredEcrFound(et, reference) ? StateTransferred : StateFree;
}

bool TVazor_DM::transferredEcrFound(TEcrType et, int reference) const
{
    // A closed entries view reports no transfer.
    if (!cldsEcr.isActive())
        return false;
    const Field &type = cldsEcr.fieldByName(col::Id_Type);
    const Field &ref = cldsEcr.fieldByName(col::Id_RefExt);
    const Field &transferred = cldsEcr.fieldByName(col::DateTransfert);
    const Field &cancelled = cldsEcr.fieldByName(col::Annulee);
    // The view holds the current asset's entries; reversed ones do not count.
    for (int row = 0; row < cldsEcr.recordCount(); ++row) {
        // Rows are read by index without moving the cursor, so the view's scroll and calc hooks do
        // not fire. A row matches on type, reference and not being cancelled, and any non-null
        // transfer date makes it count.
        if (intAt(cldsEcr, row, type) != 401 + int(et) || intAt(cldsEcr, row, ref) != reference ||
            intAt(cldsEcr, row, cancelled) != 0)
            continue;
        const QVariant when = cldsEcr.valueAt(row, transferred.index());
        if (when.isValid() && !when.isNull())
            return true;
    }
    return false;
}

void TVazor_DM::setTagReadOnly(DataSet &dataSet, int tag, bool readOnly, const Field *except)
{
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        Field &field = dataSet.field(i);
        // The except field, usually the row's date, keeps its state; calculated and lookup fields
        // are left alone.
        if (field.tag() == tag && &field != except && field.kind() == rz::FieldKind::Data)
            field.setReadOnly(readOnly);
    }
}

void TVazor_DM::applyTypeRules(TEcrType et)
{
    switch (et) {
    case etAchat: {
        if (Field *base = cldsMain.findField(col::BaseTaxeProf)) {
            const Field *subject = cldsMain.findField(col::SoumisTaxeProf);
            // The tax base is writable only when the subject flag exists, is not null and is true.
            base->setReadOnly(!subject || subject->isNull() || !subject->asBoolean());
        }
        SetComponentFieldsReadOnly();
        break;
    }
    case etDotation: {
        // A composite's annuities come from its components.
        const bool composite = intOf(cldsMain.fieldByName(col::Id_TypeRiza)) == rz::AssetTexts::CompositeAsset;
        for (const QString &column : {col::DotationComptable, col::DotationFiscale})
            if (Field *f = cldsAnnuite.findField(column))
                f->setReadOnly(composite && !FbEclComponentsSaving);
        break;
    }
    case etCession:
        UpdateCessionReadOnly();
        break;
    case etReval:
    case etProvision: {
        // An amount induced by the family fixes the row's date.
        DataSet &details = et == etReval ? cldsReval : cldsProv;
        Field *date = details.findField(et == etReval ? col::DateReval : col::DateProvision);
        const Field *induced = details.findField(col::MontantInduit);
        const bool hasInduced = induced && !induced->isNull() && !induced->asCurrency().isZero();
        if (date)
            date->setReadOnly(hasInduced && !FbEclComponentsSaving && !details.isEmpty());
        break;
    }
    case etPartDot:
    case etEcartDot:
        break;
    }
}

void TVazor_DM::UpdateCessionReadOnly()
{
    if (!cldsMain.isActive())
        return;
    auto set = [this](const QString &column, bool readOnly) {
        if (Field *f = cldsMain.findField(column))
            f->setReadOnly(readOnly);
    };
    const QString amounts[] = {col::MontantCession, col::TVAReversee, col::CompteCession};
    // While components are being saved, every disposal field is writable whatever the type.
    if (FbEclComponentsSaving) {
        for (const QString &column :
             {col::Id_TypeCession, col::DateCession, col::MontantCession, col::TVAReversee, col::CompteCession})
            set(column, false);
        return;
    }
    const int type = intOf(cldsMain.fieldByName(col::Id_TypeCession));
    // With no disposal type the date and amounts are locked; type 301 frees them all; any other
    // type locks the amounts and leaves the date's state unchanged.
    if (type == 0) {
        set(col::DateCession, true);
        for (const QString &column : amounts)
            set(column, true);
    } else if (type == 301) {
        set(col::DateCession, false);
        for (const QString &column : amounts)
            set(column, false);
    } else {
        for (const QString &column : amounts)
            set(column, true);
    }
    set(col::Id_TypeCession, false);
    // A component's induced disposal comes from its composite.
    const Field *induced = cldsMain.findField(col::CessionInduite);
    // The type selector was freed just above, so only a component with an induced disposal locks
    // it again, together with its date.
    if (rz::AssetTexts::isComponent(intOf(cldsMain.fieldByName(col::Id_TypeRiza))) && induced && !induced->isNull()) {
        set(col::Id_TypeCession, true);
        set(col::DateCession, true);
    }
}

bool TVazor_DM::AllEcrsLocked(TEcrType et) const
{
    const quint16 states = FEcrStates[et];
    // Example: rows in YearClosed and Validated give true; add one Free row and it becomes false.
    // An empty set, where no row was computed, gives false.
    return holds(states, {StatePeriodClosed, StatePeriodNotOpen, StateYearClosed, StateYearNotOpen, StateValidated}) &&
           !holds(states, {StateFree, StateTransferred});
}

void TVazor_DM::CheckStates(bool bForInsert, bool bForced)
{
    // Without bForced, the walk runs only when FbCheckEcrStatesNeeded has been raised.
    if (FbInhibCheckEcrState || (!bForced && !FbCheckEcrStatesNeeded))
        return;
    // All sets are cleared first because detail types add to them row by row.
    FEcrStates.fill(0);
    {
        // One calendar serves every row of every type for the whole walk, instead of one per
        // lookup.
        const CalendarScope calendar(*this);
        // The owner hears once that the fields' states changed, not at every row.
        const QScopedValueRollback<bool> noNotifications(FbInhibNotifyOptChange, true);
        CheckEcrState(etAchat, bForInsert);
        CheckEcrState(etCession, bForInsert);
        // On insert only the asset's own entries are checked; detail rows are not walked.
        if (!bForInsert) {
            walkDetailStates(cldsAnnuite, etDotation);
            walkDetailStates(cldsProv, etProvision);
            walkDetailStates(cldsReval, etReval);
        }
    }
    // The flag is cleared and the owner notified only after the scope has restored notifications,
    // so the owner hears exactly once.
    FbCheckEcrStatesNeeded = false;
    NotifyOwnerOptions();
}

void TVazor_DM::walkDetailStates(DataSet &dataSet, TEcrType et)
{
    if (!dataSet.isActive())
        return;
    // Moving would post a row being edited: only that row's state is taken.
    if (dataSet.state() != rz::DataSetState::Browse) {
        // A row in insert state is checked as new, so it stays free.
        CheckEcrState(et, dataSet.state() == rz::DataSetState::Insert);
        return;
    }
    // Each row's after-scroll computes its state, so that the set collects every row.
    const rz::ControlsDisabler hold(dataSet, true);
    for (dataSet.first(); !dataSet.eof(); dataSet.next()) {
    }
}

QString TVazor_DM::getEcrStateStr(TEcrType et) const
{
    const QString &suffix = EcrTypeSuffixLib[et];
    switch (FEcrState[et]) {
    case StateTransferred:
        // With an integrated accounting a transferred entry shows no warning.
        if (m_globalData.KVIntegrated())
            return {};
        return rz::Format(QStringLiteral("L'écriture %s à déja été transféree - si vous modifiez les données, une "
                                         "nouvelle écriture pourra être générée, mais l'ancienne ne pourra peut "
                                         "être pas être supprimée!"),
                          {suffix});
    case StateNoJournal:
        return rz::Format(QStringLiteral("Journal %s non trouvé!"), {suffix});
    case StatePeriodClosed:
        return rz::Format(QStringLiteral("Période close pour le journal %s!"), {suffix});
    case StatePeriodNotOpen:
        return rz::Format(QStringLiteral("Période non ouverte pour le journal %s!"), {suffix});
    case StateYearClosed:
        return rz::Format(QStringLiteral("Exercice %s clos!"), {suffix});
    case StateYearNotOpen:
        return rz::Format(QStringLiteral("Exercice %s non ouvert!"), {suffix});
    case StateValidated:
        return rz::Format(QStringLiteral("L'écriture %s est validée!"), {suffix});
    // Free and any unlisted state show nothing.
    default:
        return {};
    }
}

QString TVazor_DM::getEcrStatesStr(TEcrType et) const
{
    const quint16 states = FEcrStates[et];
    const QString &suffix = EcrTypeSuffixLib[et];
    // Blocking states come first. Mixed with free or transferred rows, the text says at least one
    // period is closed; purchase and disposal get their own text; otherwise every row is blocked.
    // The not-open states give no text here.
    if (holds(states, {StateNoJournal, StatePeriodClosed, StateYearClosed})) {
        if (holds(states, {StateFree, StateTransferred}))
            return rz::Format(QStringLiteral("Au moins une période %s est close"), {suffix});
        if (et == etAchat || et == etCession)
            return rz::Format(QStringLiteral("La période %s est close (comptabilisation automatique impossible)"),
                              {suffix});
        return rz::Format(QStringLiteral("Toutes les périodes %ss sont closes"), {suffix});
    }
    // Validated is reported only when no blocking state was seen.
    if (holds(states, {StateValidated}))
        return rz::Format(QStringLiteral("L'écriture %s est validée!"), {suffix});
    return {};
}

// ---------------------------------------------------------------- hooks

void TVazor_DM::installStateHooks()
{
    using rz::FieldKind;
    using rz::FieldType;
    // Each scroll of a detail row recomputes that type's state, which is what walkDetailStates
    // relies on.
    cldsAnnuite.afterScroll = [this](DataSet &) { CheckEcrState(etDotation, false); };
    cldsProv.afterScroll = [this](DataSet &) { CheckEcrState(etProvision, false); };
    cldsReval.afterScroll = [this](DataSet &) { CheckEcrState(etReval, false); };

    // The calculated fields are filled by cldsEcrCalcFields; the two lookups resolve the journal
    // code and the type label.
    cldsEcr.addField(col::AnClos, FieldType::Boolean, 0, FieldKind::Calculated);
    cldsEcr.addField(col::AGenerer, FieldType::Boolean, 0, FieldKind::Calculated);
    cldsEcr.addField(col::InfoAnalytique, FieldType::String, 50, FieldKind::Calculated);
    cldsEcr.addField(col::LibTransfert, FieldType::String, 50, FieldKind::Calculated);
    cldsEcr.addField(col::CodeJournal, FieldType::String, 20, FieldKind::Lookup)
        .setLookup(&cldsJournaux, col::Id_Journal, col::Id_Journal, col::Code);
    cldsEcr.addField(col::TypeEcr, FieldType::String, 100, FieldKind::Lookup)
        .setLookup(&cldsTypeEcr, col::Id_Type, col::Id_Enum, col::Libelle);
    cldsEcr.onCalcFields = [this](DataSet &d) { cldsEcrCalcFields(d); };

    // The intermediate-dates helper gets its journal checks through journalAt, so each check opens
    // a calendar unless a scope is already active.
    m_datesDotInterm =
        std::make_unique<TDatesDotInterm>([this](int idType, DateTime date) { return journalAt(idType, date); });
}

void TVazor_DM::installStateFieldHooks()
{
    const struct
    {
        DataSet *dataSet;
        const QString &field;
        TEcrType type;
    } hooks[] = {{&cldsMain, col::DateCession, etCession},
                 {&cldsProv, col::DateProvision, etProvision},
                 {&cldsReval, col::DateReval, etReval}};
    for (const auto &h : hooks) {
        Field *field = h.dataSet->findField(h.field);
        // A missing field, or one that already has a handler, is skipped, so an existing onChange
        // is never replaced.
        if (!field || field->onChange)
            continue;
        const TEcrType type = h.type;
        // A date change recomputes the state at once, which is when dateChangedSinceRead lets
        // locked fields go free.
        field->onChange = [this, type](Field &) { CheckEcrState(type, false); };
    }
}

void TVazor_DM::cldsEcrCalcFields(DataSet &dataSet)
{
    auto f = [this, &dataSet](const QString &field) -> Field & { return m_ecrFields.in(dataSet, field); };
    const DateTime dateEffet = dateOf(f(col::DateEffet));
    // An entry dated before the first not-closed year is flagged as lying in a closed year.
    f(col::AnClos).setAsBoolean(dateEffet < FirstNotClosedEx());

    const int typeIndex = intOf(f(col::Id_Type)) - 401;
    // Type ids outside the 401-based range get no generate box, so they never read as to be
    // generated.
    const Field *generate = typeIndex >= 0 && typeIndex < rz::EcrTypeCount ? FfAGenerer[size_t(typeIndex)] : nullptr;
    const bool toTransfer = intOf(f(col::ATransferer)) != 0;
    // AGenerer needs both the row's transfer flag and a checked generate box for its type.
    f(col::AGenerer).setAsBoolean(toTransfer && generate && !generate->isNull() && generate->asBoolean());

    // Cancelled entries keep empty analytic and transfer texts.
    if (intOf(f(col::Annulee)) != 0)
        return;
    const Field &anaDate = f(col::AnaDateEffet);
    if (!anaDate.isNull() && !anaDate.asDateTime().isNull()) {
        f(col::InfoAnalytique)
            .setAsString(rz::Format(QStringLiteral("Dotation du %s "), {rz::DateToStr(anaDate.asDateTime())}));
    } else {
        const Field *appAnalyt = cldsMain.isActive() ? m_mainFields.find(cldsMain, col::DateAppAnalyt) : nullptr;
        // Without an analytic date, an entry dated before the asset's analytic application date is
        // shown as history.
        const bool history = appAnalyt && !appAnalyt->isNull() && appAnalyt->asDateTime() > dateEffet;
        f(col::InfoAnalytique)
            .setAsString(history ? QStringLiteral("Historique") : QStringLiteral("Onglet 'Analytique'"));
    }
    const Field &idEcrWS = f(col::Id_EcrWS);
    // The not-accountable mark takes precedence over a transfer date.
    if (!idEcrWS.isNull() && idEcrWS.asInteger() == NotAccountable)
        f(col::LibTransfert).setAsString(QStringLiteral("Non comptabilisable"));
    else if (!f(col::DateTransfert).isNull())
        f(col::LibTransfert).setAsString(rz::DateTimeToStr(f(col::DateTransfert).asDateTime()));
}

// ---------------------------------------------------------------- marking and rebuilding

void TVazor_DM::MarkEcrsToTransfer(TEcrType et, DateTime from)
{
    // Partial and gap types are not marked on their own; they follow dotation.
    if (et == etPartDot || et == etEcartDot || !cldsEcr.isActive() || cldsEcr.isEmpty())
        return;
    const int idType = 401 + int(et);
    const CalendarScope calendar(*this);
    const rz::ControlsDisabler hold(cldsEcr, true);
    // Any pending edit is posted before the rows are scanned.
    cldsEcr.checkBrowseMode();
    const Field &type = cldsEcr.fieldByName(col::Id_Type);
    const Field &seq = cldsEcr.fieldByName(col::LocSeq);
    const Field &date = cldsEcr.fieldByName(col::DateEffet);
    const Field &anaDate = cldsEcr.fieldByName(col::AnaDateEffet);
    const Field &ref = cldsEcr.fieldByName(col::Id_RefExt);
    const Field &cancelled = cldsEcr.fieldByName(col::Annulee);
    Field &toTransfer = cldsEcr.fieldByName(col::ATransferer);

    // The rows to mark are chosen first: marking may not move them.
    std::vector<rz::Bookmark> marked;
    bool first = true;
    QVariant previousSeq;
    bool writable = false;
    for (int row = 0; row < cldsEcr.recordCount(); ++row) {
        if (intAt(cldsEcr, row, cancelled) != 0)
            continue;
        const int rowType = intAt(cldsEcr, row, type);
        const DateTime effet = dateOfValue(cldsEcr.valueAt(row, date.index()));
        // With dotation, intermediate entries dated in a not-closed year are marked along with it.
        const bool interim = et == etDotation && rowType == rz::EcrTypeId(etPartDot) && !(effet < FirstNotClosedEx());
        if (rowType != idType && !interim)
            continue;
        const QVariant voucher = cldsEcr.valueAt(row, seq.index());
        // The journal is checked once per run of consecutive rows sharing a voucher sequence; a
        // sequence that reappears after another one is checked again.
        if (first || voucher != previousSeq) {
            // An intermediate entry's journal period is that of its date, which its reference holds.
            const DateTime journalDate =
                rowType == rz::EcrTypeId(etPartDot) ? DateTime::fromSerial(double(intAt(cldsEcr, row, ref))) : effet;
            const rz::JournalCheck check = journalAt(rowType, journalDate);
            // A row may be marked only if the journal exists and neither its year nor its period
            // is closed.
            writable = check.JnFound && check.ExEtat != esClosed && check.JnPerEtat != esClosed;
            previousSeq = voucher;
            first = false;
        }
        const DateTime analytic = dateOfValue(cldsEcr.valueAt(row, anaDate.index()));
        // Example: with from at a year's start, an entry dated inside that year qualifies, while
        // one dated the year before qualifies only if its analytic date falls on or after from.
        const bool fromDate = !(effet < from) || (!analytic.isNull() && !(analytic < from));
        if (writable && fromDate) {
            cldsEcr.moveTo(row);
            marked.push_back(cldsEcr.bookmark());
        }
    }
    // Each marked row is edited and posted on its own, setting ATransferer to 1.
    for (const rz::Bookmark &b : marked) {
        cldsEcr.gotoBookmark(b);
        cldsEcr.edit();
        toTransfer.setAsInteger(1);
        cldsEcr.post();
    }
    // The build flags are raised only when at least one row was marked; dotation also flags the
    // gap and partial types.
    if (marked.empty())
        return;
    setEcrBuildNeeded(et, true);
    if (et == etDotation) {
        setEcrBuildNeeded(etEcartDot, true);
        setEcrBuildNeeded(etPartDot, true);
    }
}

void TVazor_DM::ForceAllEcrToTrf()
{
    // One calendar serves all five types, each marked from the first not-closed year.
    const CalendarScope calendar(*this);
    for (TEcrType et : {etAchat, etDotation, etCession, etReval, etProvision})
        MarkEcrsToTransfer(et, FirstNotClosedEx());
}

void TVazor_DM::VerifEcr()
{
    // Refreshes, flags every type for rebuild, then checks the entries.
    CheckRefresh(OwnedByCard());
    SetAllEcrBuildNeeded(true);
    CheckEcrs(false);
}

// ---------------------------------------------------------------- posting

rz::StoredProc &TVazor_DM::procedure(std::unique_ptr<rz::StoredProc> &proc, const char *procName)
{
    // The procedure is built on first use and reused by later calls with the same holder.
    if (!proc)
        proc = std::make_unique<rz::StoredProc>(m_globalData.SQLConnection(), name(procName));
    return *proc;
}

int TVazor_DM::KVUpdateEcr(int iID, TEcrType et, DateTime aBoundDate, bool bForce)
{
    // Returns 0 without calling the procedure when the bound date has no positive serial or the
    // accounting is not integrated.
    if (aBoundDate.serial() <= 0 || !m_globalData.KVIntegrated())
        return 0;
    rz::StoredProc &proc = procedure(SQLkvspUpdateEcritures, "IMkv_spUpdateEcritures");
    proc.setParamValue(QStringLiteral("IdBien"), iID);
    proc.setParamValue(QStringLiteral("Type"), rz::EcrTypeId(et));
    proc.setParamValue(QStringLiteral("UpBoundDate"), QVariant::fromValue(aBoundDate));
    proc.setParamValue(QStringLiteral("Force"), bForce ? 1 : 0);
    proc.setParamValue(QStringLiteral("Simulé"), 0);
    proc.setParamValue(QStringLiteral("Status"), 0);
    proc.execProc();
    // Status is read back after execution and returned as the procedure's result.
    return proc.paramValue(QStringLiteral("Status")).toInt();
}

void TVazor_DM::KVUpdateEcr(TEcrType et, DateTime upBound)
{
    if (!cldsMain.isActive() || cldsMain.isEmpty())
        return;
    // The returned status goes to CheckKVUpdateEcr, which throws unless it counts as success.
    CheckKVUpdateEcr(et, KVUpdateEcr(intOf(cldsMain.fieldByName(col::Id_Bien)), et, upBound));
}

int TVazor_DM::KVDeleteEcr(int iID)
{
    // Returns 0 without calling the procedure when the accounting is not integrated.
    if (!m_globalData.KVIntegrated())
        return 0;
    rz::StoredProc &proc = procedure(SQLkvspDeleteEcritures, "IMkv_spDeleteEcritures");
    proc.setParamValue(QStringLiteral("IdBien"), iID);
    proc.setParamValue(QStringLiteral("Status"), 0);
    proc.execProc();
    return proc.paramValue(QStringLiteral("Status")).toInt();
}

void TVazor_DM::KVDeleteEcr()
{
    if (!cldsMain.isActive() || cldsMain.isEmpty())
        return;
    CheckKVDeleteEcr(KVDeleteEcr(intOf(cldsMain.fieldByName(col::Id_Bien))));
}

void TVazor_DM::CheckKVUpdateEcr(TEcrType et, int iStatus) const
{
    if (rz::EcrTrfSucceeded(iStatus))
        return;
    const QString entry = rz::Format(QStringLiteral("Ecriture %s."), {EcrTypeSuffixLib[et]});
    // The message names the entry type, then the text for the status code, and the exception
    // carries the code.
    throw EVazor_DM(QStringLiteral("Transfert vers la comptabilité : %s!"), {entry + u' ' + EcrTrfStatusLib[iStatus]},
                    iStatus);
}

void TVazor_DM::CheckKVDeleteEcr(int iStatus) const
{
    if (rz::EcrTrfSucceeded(iStatus))
        return;
    throw EVazor_DM(QStringLiteral("Transfert vers la comptabilité : %s!"), {EcrTrfStatusLib[iStatus]}, iStatus);
}

void TVazor_DM::PurgeAnaRepart(int iID)
{
    // Does nothing when the accounting is not integrated.
    if (!m_globalData.KVIntegrated())
        return;
    rz::StoredProc &proc = procedure(SQLspPurgeAnaRepart, "IM_spPurgeAnaRepart");
    proc.setParamValue(QStringLiteral("IdBien"), iID);
    proc.execProc();
}

void TVazor_DM::PurgeAnaRepart()
{
    // Needs an active, non-empty asset row; otherwise nothing is purged.
    if (cldsMain.isActive() && !cldsMain.isEmpty())
        PurgeAnaRepart(intOf(cldsMain.fieldByName(col::Id_Bien)));
}
