/*
 * Manages the financial years (IM_Exercices) on the record editing pattern, with the length of
 * each year as a calculated column. BeforePost checks each row as it is posted: month boundaries,
 * end after start, maximum length, and no year ending before the first closed year. At save time,
 * CheckPendingChanges compares the chain of stored years with the chain after the pending changes;
 * it refuses new overlaps and any gap a deletion opened, and it offers to create the other missing
 * years through fillGaps. Inside the save's transaction, LockRows takes a snapshot of the held
 * years, and CheckUpdateRecord then refuses changes to years closed since they were read and
 * deletions of years in use. JoinExercices mends the breaks one by one with a save after each,
 * while CheckAnnuiteIdEx and CheckExercBoundModified bring the annuities back in line after the
 * years change.
 */
#include "accounting/references/ExercicesDM.h"

#include "accounting/references/YearChain.h"
#include "framework/ZEPHUtils.h"
#include "framework/data/ZEPHDbxData.h"
#include "framework/forms/KVAppOptions.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/core/Format.h"
#include "platform/core/MessageBox.h"
#include "platform/data/DataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/WaitCursor.h"
#include "shell/GlobalDM.h"
#include "shell/RecordSaver.h"
#include "shell/YearsGuard.h"

#include <QtCore/QScopedValueRollback>
#include <QtCore/QSet>

#include <cmath>

using rz::ChainBreak;
using rz::ChainYear;
using rz::DataSet;
using rz::DateTime;
using rz::Field;
using rz::FieldKind;
using rz::FieldType;

namespace {

// The column names serve the field definitions, the dataset lookups and the SQL below alike.
const QString KeyField = QStringLiteral("Id_Exercice");
const QString DebutField = QStringLiteral("Début");
const QString FinField = QStringLiteral("Fin");
const QString ClosField = QStringLiteral("Clos");
const QString NoteField = QStringLiteral("Note");
const QString DureeField = QStringLiteral("Durée");

/// Entries that keep a year from being deleted: all but depreciation entries.
constexpr int DepreciationEntry = 402;
/// Days in a year for the length of a financial year.
constexpr double DaysPerYear = 365.25;

// Indexing on Début keeps the rows in start order, which computeDateBound and the join walks rely
// on; the naming mask names a year in messages by its start date.
rz::RecordModuleValues yearValues()
{
    rz::RecordModuleValues v;
    v.name = QStringLiteral("Exercices_DM");
    v.writeTable = QStringLiteral("IM_Exercices");
    v.selectSql = QStringLiteral("SELECT * FROM IM_Exercices");
    v.keyField = KeyField;
    // With the unique index, two years with the same start cannot both be posted: the second fails
    // with "Date dupliquée".
    v.indexFieldNames = DebutField;
    v.namingMask = QStringLiteral("l'exercice débutant le %s ");
    v.namingFields = {DebutField};
    v.lookupCode = TExercices_DM::LookupCode;
    v.deletedText = QStringLiteral("L'exercice vient d'être supprimé par un autre utilisateur");
    v.repositionText = QStringLiteral("L'exercice vient d'être supprimé - La fiche courante va être repositionnée");
    v.inUseText = QStringLiteral("L'exercice est utilisé");
    v.duplicateText = QStringLiteral("Date dupliquée");
    return v;
}

/// A question of the post rules: asked unless the options answer every
/// confirmation (a batch, the joining of the years).
bool confirmed(const QString &question)
{
    if (const auto *options = TZEPHCustomApplicationOptions::Instance())
        return options->Confirmed(question);
    // Without an options instance, the question goes to the user with Yes as the default, and only
    // Yes confirms.
    return rz::showMessage(rz::MessageIcon::Question, question, rz::MessageButton::Yes | rz::MessageButton::No,
                           rz::MessageButton::Yes) == rz::MessageButton::Yes;
}

QString gapText(const ChainBreak &gap)
{
    // The message gives the first and last days that no year covers.
    return rz::Format(QStringLiteral("Les exercices doivent se suivre sans interruption : il manque la période du "
                                     "%s au %s."),
                      {rz::DateToStr(gap.firstMissing()), rz::DateToStr(gap.lastMissing())});
}

QString overlapText(const ChainYear &subject, const ChainYear &other)
{
    return rz::Format(QStringLiteral("L'exercice du %s au %s chevauche l'exercice du %s au %s."),
                      {rz::DateToStr(subject.debut), rz::DateToStr(subject.fin), rz::DateToStr(other.debut),
                       rz::DateToStr(other.fin)});
}

} // namespace

TExercices_DM::TExercices_DM(TGlobalDataModule &globals, QObject *parent)
    : rz::RecordEditModule(globals, yearValues(), rz::moduleErrorClass<EExercices_DM>(), parent)
{
    DataSet &ds = cldsMain();
    // The columns as the grid shows them, the length last.
    ds.addField(KeyField, FieldType::Integer).setProviderFlags(rz::InUpdate | rz::InWhere | rz::InKey);
    ds.addField(DebutField, FieldType::Date).setProviderFlags(rz::InUpdate | rz::InWhere);
    ds.addField(FinField, FieldType::Date);
    ds.addField(ClosField, FieldType::Integer);
    ds.addField(NoteField, FieldType::Memo);
    // Durée is not stored; cldsMainCalcFields fills it for each row.
    ds.addField(DureeField, FieldType::Float, 0, FieldKind::Calculated);
    ds.onCalcFields = [this](DataSet &d) { cldsMainCalcFields(d); };
    ds.afterScroll = [this](DataSet &d) { cldsMainAfterScroll(d); };
    // OpenMain reads the rows first, then computeDateBound scans them, and finally the read-only
    // rule is applied to the row that is current after the open.
    OpenMain();
    computeDateBound();
    cldsMainAfterScroll(ds);
}

TExercices_DM::~TExercices_DM() = default;

void TExercices_DM::LockRows()
{
    // Held before any year is written: a closing under way is waited for
    // and its years read closed; a closing that comes later waits for us.
    if (!m_yearsGuard)
        m_yearsGuard = std::make_unique<rz::YearsGuard>(Globals().SQLConnection());
    // CheckUpdateRecord compares every change with this snapshot, taken at the start of the save.
    m_heldYears = m_yearsGuard->heldYears();
}

void TExercices_DM::SetupFields(DataSet &dataSet)
{
    // Disabling the controls around the changes lets the attached controls refresh once instead of
    // after each setting.
    dataSet.disableControls();
    dataSet.fieldByName(KeyField).setVisible(false);
    dataSet.fieldByName(NoteField).setVisible(false);
    dataSet.fieldByName(DebutField).setRequired(true);
    dataSet.fieldByName(FinField).setRequired(true);
    Field &closed = dataSet.fieldByName(ClosField);
    closed.setReadOnly(true);
    closed.setAlignment(Qt::AlignCenter);
    // A non-zero Clos shows "Oui", and zero shows an empty cell.
    closed.onGetText = [](const Field &, const QVariant &value, bool) {
        return value.toInt() != 0 ? QStringLiteral("Oui") : QString();
    };
    Field &length = dataSet.fieldByName(DureeField);
    // The format shows at most two decimals, so a length of 12 shows as "12" and not "12.00".
    length.setDisplayFormat(QStringLiteral("#0.##"));
    length.setReadOnly(true);
    dataSet.enableControls();
}

void TExercices_DM::computeDateBound()
{
    // The rows are in start order: the first closed one gives the bound.
    FDateBound = DateTime();
    const DataSet &ds = cldsMain();
    const int debut = ds.fieldByName(DebutField).index();
    const int clos = ds.fieldByName(ClosField).index();
    // For example, if the first closed year starts on 01/01/2020, the bound is 01/01/2020, and
    // rule 4 refuses a year ending on 31/12/2019.
    for (int row = 0; row < ds.recordCount(); ++row) {
        if (ds.valueAt(row, clos).toInt() != 0) {
            FDateBound = ds.valueAt(row, debut).value<DateTime>().datePart();
            return;
        }
    }
}

void TExercices_DM::cldsMainCalcFields(DataSet &dataSet)
{
    const Field &debut = dataSet.fieldByName(DebutField);
    const Field &fin = dataSet.fieldByName(FinField);
    Field &length = dataSet.fieldByName(DureeField);
    if (debut.isNull() || fin.isNull())
        length.setAsFloat(0);
    else
        length.setAsFloat(fnMonthSpan(false, debut.asDateTime(), fin.asDateTime(), DaysPerYear));
}

void TExercices_DM::cldsMainAfterScroll(DataSet &dataSet)
{
    // A closed year is read-only here: closing is the closing wizard's.
    const bool closed = !dataSet.isEmpty() && dataSet.state() == rz::DataSetState::Browse &&
                        dataSet.fieldByName(ClosField).asInteger() != 0;
    // The flag is changed only when it differs from the wanted value.
    if (dataSet.isReadOnly() != closed)
        dataSet.setReadOnly(closed);
}

void TExercices_DM::SetNewRecordDefaults(DataSet &dataSet)
{
    // Open: only the closing wizard closes a year.
    Field &closed = dataSet.fieldByName(ClosField);
    // Clos is read-only since SetupFields, so the flag is lifted just long enough to write 0.
    closed.setReadOnly(false);
    closed.setAsInteger(0);
    closed.setReadOnly(true);
}

void TExercices_DM::BeforePost(DataSet &dataSet)
{
    Field &debut = dataSet.fieldByName(DebutField);
    Field &fin = dataSet.fieldByName(FinField);
    if (debut.isNull() || fin.isNull())
        return; // the required fields refuse the post

    // 1. A year runs from the first day of a month to the last day of one,
    // unless the user says otherwise.
    int y, m, d;
    // For example, a start of 15/03/2024 answered with No becomes 01/03/2024.
    debut.asDateTime().decodeDate(y, m, d);
    if (d != 1 && !confirmed(QStringLiteral(
                      "Le début de l'exercice ne correspond pas au premier jour d'un mois. Est ce normal?")))
        debut.setAsDateTime(DateTime::encodeDate(y, m, 1));
    fin.asDateTime().decodeDate(y, m, d);
    // For example, an end of 28/02/2024 answered with No becomes 29/02/2024, because 2024 has 29
    // days in February.
    if (d != rz::daysInMonth(y, m) &&
        !confirmed(QStringLiteral("La fin de l'exercice ne correspond pas au dernier jour d'un mois. Est ce normal?")))
        fin.setAsDateTime(DateTime::encodeDate(y, m, rz::daysInMonth(y, m)));

    // datePart drops the time of day, so the rules below compare whole days.
    const DateTime start = debut.asDateTime().datePart();
    const DateTime end = fin.asDateTime().datePart();
    // 2. The end after the start.
    if (end <= start)
        throw EExercices_DM(QStringLiteral("Date de début supérieure à date de fin!"));
    // 3. At most 23 months, to the nearest month.
    const double months = fnMonthSpan(false, start, end, DaysPerYear);
    // The span is rounded before the comparison, so with a limit of 23 a span of 23.4 months
    // passes and one of 23.6 is refused.
    if (std::lround(months) > MaxMonths)
        throw EExercices_DM(QStringLiteral("La durée de l'exercice ne doit pas dépasser %d mois!"),
                            rz::FormatArgs{MaxMonths});
    // 4. Nothing before the first closed year.
    if (!FDateBound.isNull() && end <= FDateBound)
        throw EExercices_DM(QStringLiteral("Il n'est pas possible de créer un exercice antérieur à un exercice clos"));
}

bool TExercices_DM::yearInUse(int id, bool closed, DateTime debut, DateTime fin)
{
    // A closed year is also in use when annuities refer to it by key; an open year is in use only
    // through entries.
    if (closed && Globals().RecordsCount(QStringLiteral("IM_Annuités"), KeyField, id) > 0)
        return true;
    // Every day of the year counts, its last one included whatever the time
    // of day an entry carries.
    return Globals().RecordsCount(
               QStringLiteral("IM_Ecritures"), QStringLiteral("Id_Type <> ? AND DateEffet >= ? AND DateEffet < ?"),
               {DepreciationEntry, QVariant::fromValue(debut.datePart()), QVariant::fromValue(fin.datePart() + 1)}) > 0;
}

void TExercices_DM::CheckUpdateRecord(rz::ChangeRecord &change, rz::UpdateKind kind)
{
    const DataSet &ds = change.dataSet();
    // Old values identify the row as the database holds it, before the user changed its key or
    // dates.
    const auto old = [&](const QString &name) { return change.oldValue(ds.fieldByName(name).index()); };
    const int id = old(KeyField).toInt();
    if (kind != rz::UpdateKind::Insert) {
        // Closing is the closing wizard's, and what it closed stays closed.
        for (int i = 0; i < m_heldYears.count(); ++i) {
            const rz::FinancialYear &year = m_heldYears.at(i);
            if (year.Id_Exercice == id && year.Clos)
                RaiseModuleError(rz::Format(QStringLiteral("L'exercice du %s au %s a été clôturé depuis sa lecture : "
                                                           "il ne peut plus être modifié ni supprimé"),
                                            {rz::DateToStr(year.Debut), rz::DateToStr(year.Fin)}),
                                 rz::RecordModifiedByOther);
        }
    }
    // Inserts and updates only set the flag that CheckAnnuiteIdEx reads later; only deletions go
    // on to the in-use test.
    if (kind != rz::UpdateKind::Delete) {
        FbAtLeastOneModified = true;
        return;
    }
    // The old dates and Clos value give the range and the annuity test for the row being deleted.
    if (yearInUse(id, old(ClosField).toInt() != 0, old(DebutField).value<DateTime>(), old(FinField).value<DateTime>()))
        RaiseModuleError(values().inUseText, rz::RecordInUse);
    // The annuities of the year lose it, inside the save's transaction.
    rz::Query::run(Globals().SQLConnection(),
                   QStringLiteral("UPDATE IM_Annuités SET Id_Exercice = NULL WHERE Id_Exercice = ?"), {id});
}

// ---------------------------------------------------------------- the chain of years

std::vector<ChainYear> TExercices_DM::storedYears()
{
    // The years are read from the table itself, not from the dataset, so years committed by other
    // users count as well.
    std::vector<ChainYear> years;
    rz::Query query(Globals().SQLConnection(),
                    QStringLiteral("SELECT Id_Exercice, Début, Fin, Clos FROM IM_Exercices"));
    query.exec();
    while (query.next())
        years.push_back(ChainYear{int(query.integer(0)), query.dateTime(1), query.dateTime(2), query.integer(3) != 0});
    return years;
}

std::vector<ChainYear> TExercices_DM::pendingYears(std::vector<ChainYear> years)
{
    DataSet &ds = cldsMain();
    const int key = ds.fieldByName(KeyField).index();
    const int debut = ds.fieldByName(DebutField).index();
    const int fin = ds.fieldByName(FinField).index();
    const int clos = ds.fieldByName(ClosField).index();
    const auto drop = [&years](int id) { std::erase_if(years, [id](const ChainYear &y) { return y.id == id; }); };
    // An update drops the stored year by its old key and adds its new values, a delete only drops
    // it, and an insert only adds. For example, stored {5: 2023, 6: 2024} with year 6 moved to
    // start on 01/02/2024 gives {5: 2023, 6 from 01/02/2024}.
    for (const rz::ChangeRecord &change : ds.changes()) {
        if (change.kind() != rz::UpdateKind::Insert)
            drop(change.oldValue(key).toInt());
        if (change.kind() != rz::UpdateKind::Delete)
            years.push_back(ChainYear{change.value(key).toInt(), change.value(debut).value<DateTime>(),
                                      change.value(fin).value<DateTime>(), change.value(clos).toInt() != 0});
    }
    return years;
}

bool TExercices_DM::CheckPendingChanges()
{
    // During JoinExercices each step saves a chain that is still broken on purpose, so this check
    // is skipped.
    if (m_joining)
        return true;
    const std::vector<ChainYear> stored = storedYears();
    const rz::YearChain before(stored);
    const rz::YearChain after(pendingYears(stored));
    // Only breaks that the pending changes create count; breaks that already existed do not block
    // the save.
    const std::vector<ChainBreak> added = after.newBreaks(before);
    if (added.empty())
        return true;

    // The years this save adds or changes, and the days of those it deletes.
    QSet<int> changed;
    std::vector<ChainYear> deleted;
    DataSet &ds = cldsMain();
    const int key = ds.fieldByName(KeyField).index();
    for (const rz::ChangeRecord &change : ds.changes()) {
        if (change.kind() == rz::UpdateKind::Delete) {
            deleted.push_back(ChainYear{change.oldValue(key).toInt(),
                                        change.oldValue(ds.fieldByName(DebutField).index()).value<DateTime>(),
                                        change.oldValue(ds.fieldByName(FinField).index()).value<DateTime>(), false});
        } else {
            changed.insert(change.value(key).toInt());
        }
    }

    // The first overlap found refuses the save; gaps are looked at only when no overlap was added.
    for (const ChainBreak &b : added) {
        if (b.kind != ChainBreak::Overlap)
            continue;
        // The year the user wrote is named first.
        if (changed.contains(b.next.id) && !changed.contains(b.previous.id))
            return refuseSave(overlapText(b.next, b.previous));
        return refuseSave(overlapText(b.previous, b.next));
    }
    // A gap that touches the days of a deleted year was opened by that deletion, so it is refused
    // rather than filled. For example, deleting 2023 between 2022 and 2024 leaves exactly its own
    // days uncovered.
    for (const ChainBreak &gap : added) {
        for (const ChainYear &y : deleted)
            if (y.debut.datePart() <= gap.lastMissing() && gap.firstMissing() <= y.fin.datePart())
                return refuseSave(gapText(gap));
    }
    // The remaining gaps come from inserts or moved dates; the user may have them filled, and No
    // refuses with the text of the first break.
    if (!AskCreateMissingYears())
        return refuseSave(gapText(added.front()));
    return fillGaps(added);
}

bool TExercices_DM::AskCreateMissingYears()
{
    return rz::showMessage(rz::MessageIcon::Error,
                           QStringLiteral("Erreur de continuité dans les exercices.Voulez-vous créer les exercices "
                                          "intermédiaires?"),
                           rz::MessageButton::Yes | rz::MessageButton::No,
                           rz::MessageButton::Yes) == rz::MessageButton::Yes;
}

bool TExercices_DM::refuseSave(const QString &message)
{
    DataSet &ds = cldsMain();
    bool deletion = false;
    int deletedId = 0;
    // When several deletions are pending, the key kept is that of the last one.
    for (const rz::ChangeRecord &change : ds.changes()) {
        if (change.kind() == rz::UpdateKind::Delete) {
            deletion = true;
            deletedId = change.oldValue(ds.fieldByName(KeyField).index()).toInt();
        }
    }
    if (deletion) {
        // As for a year in use: the row comes back.
        ds.cancelUpdates();
        relocate(deletedId);
    } else if (!ds.isEmpty() && ds.updateStatus() != rz::UpdateStatus::Unmodified) {
        // The user's dates stay on screen, to be corrected.
        ds.edit();
    }
    rz::showMessage(rz::MessageIcon::Error, message);
    // Returning false stops the save before its transaction starts, as CheckPendingChanges
    // requires.
    return false;
}

void TExercices_DM::appendYear(DateTime debut, DateTime fin)
{
    DataSet &ds = cldsMain();
    ds.setReadOnly(false); // the current row may be a closed year
    // The post goes through BeforePost like any entry; the new row's key and its Clos of 0 come
    // from cldsMainAfterInsert.
    ds.append();
    ds.fieldByName(DebutField).setAsDateTime(debut);
    ds.fieldByName(FinField).setAsDateTime(fin);
    ds.post();
}

bool TExercices_DM::fillGaps(const std::vector<ChainBreak> &gaps)
{
    DataSet &ds = cldsMain();
    // A key of 0 means the dataset was empty and there is no row to return to.
    const int current = ds.isEmpty() ? 0 : int(ds.fieldByName(KeyField).asInteger());
    std::vector<int> added;
    const rz::SilentConfirmations noQuestions;
    SetCancelling(true); // the module moves on its own: no save on the way
    try {
        for (const ChainBreak &gap : gaps) {
            if (gap.kind != ChainBreak::Gap)
                continue;
            // fillingYears gives the (start, end) pairs that cover the days from the end of the
            // previous year to the start of the next one.
            for (const auto &[debut, fin] : rz::YearChain::fillingYears(gap.previous.fin, gap.next.debut)) {
                appendYear(debut, fin);
                // After the post, the current row is the appended year, so its key is read from
                // it.
                added.push_back(int(ds.fieldByName(KeyField).asInteger()));
            }
        }
    } catch (const rz::Exception &e) {
        // Only the years added here go; the user's changes stay pending.
        if (ds.state() == rz::DataSetState::Insert)
            ds.cancel();
        // Reverting each appended row undoes its pending insert; a key that cannot be located is
        // skipped.
        for (const int id : added)
            if (ds.locate(KeyField, id))
                ds.revertRecord();
        SetCancelling(false);
        if (current != 0)
            relocate(current);
        rz::showMessage(rz::MessageIcon::Error, e.message());
        return false;
    }
    // On success, the appended inserts stay pending and are written by the save that called this
    // check.
    SetCancelling(false);
    if (current != 0)
        relocate(current);
    return true;
}

bool TExercices_DM::CheckIfExercicesJoined()
{
    const rz::WaitCursor hourglass;
    DataSet &ds = cldsMain();
    ds.checkBrowseMode();
    const int debut = ds.fieldByName(DebutField).index();
    const int fin = ds.fieldByName(FinField).index();
    const int clos = ds.fieldByName(ClosField).index();
    // Starting at row 1 compares each year with the one before; a closed year is never tested
    // against its predecessor but still acts as one. For example, an end of 31/12/2023 followed by
    // a start of 01/01/2024 is joined.
    for (int row = 1; row < ds.recordCount(); ++row) {
        if (ds.valueAt(row, clos).toInt() != 0)
            continue;
        const DateTime previousEnd = ds.valueAt(row - 1, fin).value<DateTime>().datePart();
        if (ds.valueAt(row, debut).value<DateTime>().datePart() != previousEnd + 1)
            return false;
    }
    return true;
}

void TExercices_DM::JoinExercices()
{
    const rz::WaitCursor hourglass;
    const rz::SilentConfirmations noQuestions;
    // The flag stays true for the whole join and goes back to its earlier value on every exit,
    // including exceptions.
    const QScopedValueRollback<bool> joining(m_joining, true);
    DataSet &ds = cldsMain();
    const rz::ControlsDisabler frozen(ds);
    // This first save writes the user's own pending changes before any mending; if it fails, the
    // join stops.
    if (!ApplyUpdates())
        return;
    const int key = ds.fieldByName(KeyField).index();
    const int debut = ds.fieldByName(DebutField).index();
    const int fin = ds.fieldByName(FinField).index();
    const int clos = ds.fieldByName(ClosField).index();
    // Each step mends the first break and saves; the walk starts again from
    // the first year, the rows having moved.
    for (;;) {
        // At the break, previousEnd holds the end of the year before the row found.
        int row = 1;
        DateTime previousEnd;
        for (; row < ds.recordCount(); ++row) {
            previousEnd = ds.valueAt(row - 1, fin).value<DateTime>().datePart();
            if (ds.valueAt(row, clos).toInt() == 0 &&
                ds.valueAt(row, debut).value<DateTime>().datePart() != previousEnd + 1)
                break;
        }
        // The walk reached the last row without a break, so the chain is joined.
        if (row >= ds.recordCount())
            return;
        const DateTime start = ds.valueAt(row, debut).value<DateTime>().datePart();
        // For example, a year ending 31/12/2022 followed by one starting 01/07/2023 gets a year
        // appended from 01/01/2023, ending no later than 30/06/2023.
        if (start > previousEnd + 1) {
            // A gap: the year after the previous one, up to the next one.
            appendYear(previousEnd + 1, std::min(rz::YearChain::followingYearEnd(previousEnd), start - 1));
        } else {
            // An overlap: the year moves to the 12 months after the previous one.
            relocate(ds.valueAt(row, key).toInt());
            ds.edit();
            ds.fieldByName(DebutField).setAsDateTime(previousEnd + 1);
            ds.fieldByName(FinField).setAsDateTime(rz::YearChain::followingYearEnd(previousEnd));
            ds.post();
        }
        // Each mended break is saved on its own; a refused save ends the join and leaves the rest
        // as it is.
        if (!ApplyUpdates())
            return;
    }
}

void TExercices_DM::CheckAnnuiteIdEx()
{
    // The flag is set only when a save inserted or updated a year.
    if (!FbAtLeastOneModified)
        return;
    const rz::WaitCursor hourglass;
    TGlobalDataModule &globals = Globals();
    rz::Transaction transaction(globals);
    // An annuity without a year gets the year whose start and end equal its own DébutEx and FinEx;
    // when no year matches, the subquery yields NULL and the annuity stays unlinked.
    rz::Query::run(globals.SQLConnection(),
                   QStringLiteral("UPDATE IM_Annuités SET Id_Exercice = (SELECT IM_Exercices.Id_Exercice FROM "
                                  "IM_Exercices WHERE Début = DébutEx AND Fin = FinEx) WHERE "
                                  "IM_Annuités.Id_Exercice IS NULL"));
    transaction.commit();
}

void TExercices_DM::CheckExercBoundModified()
{
    // For each year, an annuity of it dated before or after its start, or
    // from its start to another end: a few probes of the index on the
    // annuities' year and dates, whatever their number.
    const QString differs = QStringLiteral("EXISTS (SELECT 1 FROM IM_Annuités A WHERE A.Id_Exercice = E.Id_Exercice "
                                           "AND %1)");
    // For example, an annuity with DébutEx 01/01/2024 and FinEx 31/12/2024, linked to a year
    // ending 30/06/2025, matches the third probe.
    const QStringList probes{differs.arg(QStringLiteral("A.DébutEx < E.Début")),
                             differs.arg(QStringLiteral("A.DébutEx > E.Début")),
                             differs.arg(QStringLiteral("A.DébutEx = E.Début AND A.FinEx < E.Fin")),
                             differs.arg(QStringLiteral("A.DébutEx = E.Début AND A.FinEx > E.Fin"))};
    // The first matching year is enough; when no year matches, the result is invalid or null and
    // nothing is shown.
    const QVariant found = rz::Query::scalar(Globals().SQLConnection(),
                                             QStringLiteral("SELECT 1 FROM IM_Exercices E WHERE ") +
                                                 probes.join(QStringLiteral(" OR ")) + QStringLiteral(" LIMIT 1"));
    if (found.isValid() && !found.isNull())
        TGlobalDataModule::ShowInfoMessage(QStringLiteral(
            "Une(des) date(s) d'exercice a(ont) été modifiée(s) et des annuités sont concernées par ce(s) "
            "exercice(s) - Un recalcul des plans est nécessaire!"));
}
