/*
 * Exports the entries of the chosen journals and dates to a delimited Windows-1252 text file, then
 * marks them as transferred. The output columns are view fields, some with value equivalences, and
 * calculated formulas. They come from a profile or from the editing calls and are checked against
 * a catalogue built from the view. Export runs the steps in order: check the format, load the
 * entries, refuse provisional vouchers, plan the columns, format each entry, write and read back
 * the file, echo it to the log, and mark the entries in one transaction once none has changed. Any
 * error, stop or empty result leaves the entries unmarked and removes the file; the run's counters
 * and totals live in members.
 */
#include "accounting/export/ExportEcrDM.h"

#include "accounting/export/ExportProfile.h"
#include "assets/engine/EcrLabels.h"
#include "framework/BatchRun.h"
#include "framework/ZEPHTokens.h"
#include "framework/ZEPHUtils.h"
#include "framework/expressions/DataSource.h"
#include "framework/expressions/ZEPHEval.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/core/Format.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/FrenchCollation.h"
#include "platform/core/TextFile.h"
#include "platform/core/Windows1252.h"
#include "platform/dataprovider/Provider.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Query.h"
#include "shell/GlobalDM.h"

#include <QtCore/QDate>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>
#include <functional>

// The name of the catalogue's entry for calculated columns, and the prefix of new calculated
// columns' names: ChampCalculé_0, ChampCalculé_1, and so on.
const QString TExportEcr_DM::ChampCalcule = QString::fromUtf8("ChampCalculé");
// The origin value of an equivalence that catches any value not listed on its own.
const QString TExportEcr_DM::AutresValeurs = QStringLiteral("<Autres valeurs>");
const QString TExportEcr_DM::StoppedLine = QStringLiteral("**TRAITEMENT INTERROMPU PAR L'UTILISATEUR**");
const QString TExportEcr_DM::NotDoneLine = QStringLiteral("**EXPORTATION NON EFFECTUEE**");
const QString TExportEcr_DM::NothingLine = QString::fromUtf8("Il n'y a aucune écriture a  exporter");

namespace {

const QString ViewName = QStringLiteral("IMV_EcrForExp_Full");
const QString AccountField = QStringLiteral("Compte");

/// How many identifiers one statement of the marking binds.
constexpr int IdsPerStatement = 500;

/// The columns of an entry that its line of the file comes from: the column
/// of IM_Ecritures and its name in the entries' view. The marking finds them
/// as they were read, or the file describes an entry the folder no longer has.
const struct
{
    // The column in IM_Ecritures. Where it differs from the view, as Annulée against Annulation or
    // LocSeq against Pièce, the marking reads this name and compares it with the view's column.
    const char *table;
    const char *view;
} EntryColumns[] = {{"Id_Journal", "Id_Journal"}, {"Id_Type", "Id_Type"},
                    {"Id_Bien", "Id_Bien"},       {"DateEffet", "DateEffet"},
                    {"Compte", "Compte"},         {"Libellé", "Libellé"},
                    {"Débit", "Débit"},           {"Crédit", "Crédit"},
                    {"Annulée", "Annulation"},    {"ATransferer", "ATransferer"},
                    {"LocSeq", "Pièce"},          {"DateTransfert", "DateTransfert"}};

// Names are upper-cased once, so a case-insensitive membership test only needs toUpper on the name
// checked.
QSet<QString> upperSet(std::initializer_list<const char *> names)
{
    QSet<QString> set;
    for (const char *name : names)
        set.insert(QString::fromUtf8(name).toUpper());
    return set;
}

/// "?, ?, ?" for \a count values.
QString markers(qsizetype count)
{
    // With a count of 0 the list is empty, and so is the joined text.
    QStringList list;
    for (qsizetype i = 0; i < count; ++i)
        list << QStringLiteral("?");
    return list.join(QStringLiteral(", "));
}

// How formulas see a view column: flags count as integers, amounts as currency, dates and
// date-times as date-time, text and memo as text, and Other stays Other.
rz::expr::FieldCategory categoryOf(rz::ColumnKind kind)
{
    switch (kind) {
    case rz::ColumnKind::Flag:
    case rz::ColumnKind::Integer:
        return rz::expr::FieldCategory::Integer;
    case rz::ColumnKind::Amount:
        return rz::expr::FieldCategory::Currency;
    case rz::ColumnKind::Date:
    case rz::ColumnKind::DateTime:
        return rz::expr::FieldCategory::DateTime;
    case rz::ColumnKind::Text:
    case rz::ColumnKind::Memo:
        return rz::expr::FieldCategory::Text;
    case rz::ColumnKind::Other:
        break;
    }
    return rz::expr::FieldCategory::Other;
}

/// The first character of \a text that the file's code page cannot write
/// (it would reach the other accounting as "?"); empty when there is none.
QString unwritableChar(const QString &text)
{
    // Pure ASCII always passes. Otherwise, a round trip through Windows-1252 that gives back the
    // same text means every character can be written.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii || rz::fromWindows1252(rz::toWindows1252(text)) == text)
        return {};
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is taken as one character, so a character outside the BMP is reported
        // whole. Adding length - 1 before the loop's ++i skips its low half.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, length);
        if (rz::fromWindows1252(rz::toWindows1252(one)) != one)
            return one;
        i += length - 1;
    }
    return {};
}

/// Why a written value would not reach the other accounting as it is; empty
/// when it would. A line break always shifts the columns (a field cannot
/// span lines), a character the file's code page lacks would be replaced;
/// in a value that is not framed, the separator, or the quote character,
/// which a reader takes for the opening of a framed field, shift them too.
QString shiftReason(const QString &text, bool quoted, const TExportEcr_DM::FileFormat &format)
{
    // The checks run in order and the first reason wins. Line breaks and characters outside the
    // code page matter even in framed values; the separator and the quote character matter only in
    // unframed ones.
    if (text.contains(u'\r') || text.contains(u'\n'))
        return QStringLiteral("la valeur contient un saut de ligne");
    if (const QString c = unwritableChar(text); !c.isEmpty())
        return QStringLiteral("la valeur contient le caractère '%1' (U+%2), que le jeu de caractères du fichier "
                              "(Windows-1252) ne peut pas écrire")
            .arg(c)
            .arg(QString::number(c.toUcs4().value(0), 16).toUpper().rightJustified(4, u'0'));
    if (quoted)
        return {};
    if (text.contains(format.fieldSep))
        return QStringLiteral("la valeur contient le séparateur de champs");
    if (!format.quote.isNull() && text.contains(format.quote))
        return QStringLiteral("la valeur contient le caractère d'encadrement des chaînes");
    return {};
}

/// The conventions of an amount written with \a separator: "%f" takes
/// nothing else from them (no thousands separator).
const rz::FormatSettings &amountSettings(QChar separator)
{
    // The settings start from the French ones, with only the decimal separator changed. Settings
    // for '.' and ',' are built once. Any other separator reuses one copy per thread, set again on
    // each call, so its reference holds only until the next such call on that thread.
    static const auto with = [](QChar c) {
        rz::FormatSettings settings = rz::FormatSettings::french();
        settings.decimalSeparator = c;
        return settings;
    };
    static const rz::FormatSettings point = with(u'.');
    static const rz::FormatSettings comma = with(u',');
    if (separator == u',')
        return comma;
    if (separator == u'.')
        return point;
    thread_local rz::FormatSettings other = with(separator);
    other.decimalSeparator = separator;
    return other;
}

/// Two values of a column of \a kind are the same (no value equals only no value).
bool sameValue(rz::ColumnKind kind, const QVariant &a, const QVariant &b)
{
    // Two nulls are equal, and a null never equals a value.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    // Each kind is compared as its own type, so the same amount or date read in another form still
    // matches. For example, integers compare by toLongLong. Text and the other kinds compare by
    // their text.
    switch (kind) {
    case rz::ColumnKind::Amount:
        return a.value<rz::Currency>() == b.value<rz::Currency>();
    case rz::ColumnKind::Date:
    case rz::ColumnKind::DateTime:
        return a.value<rz::DateTime>() == b.value<rz::DateTime>();
    case rz::ColumnKind::Flag:
    case rz::ColumnKind::Integer:
        return a.toLongLong() == b.toLongLong();
    case rz::ColumnKind::Text:
    case rz::ColumnKind::Memo:
    case rz::ColumnKind::Other:
        break;
    }
    return a.toString() == b.toString();
}

} // namespace

/// The entries read, as the formulas see them: the data set "Ecritures" on
/// one row (none: every value null).
class TExportEcr_DM::RowSource final : public rz::expr::DataSource
{
public:
    // Holds a reference to the table, not a copy. setRow picks the row the formulas read, and the
    // default row -1 gives nulls.
    explicit RowSource(const EcrTable &table) : m_table(table) {}
    void setRow(int row) { m_row = row; }

    QString dataSetName() const override { return QStringLiteral("Ecritures"); }
    int fieldCount() const override { return int(m_table.names.size()); }
    QString fieldName(int index) const override { return m_table.names.at(index); }
    rz::expr::FieldCategory fieldCategory(int index) const override { return categoryOf(m_table.kinds.at(index)); }
    // The lookup is case-insensitive, through EcrTable::column.
    int fieldIndex(const QString &name) const override { return m_table.column(name); }
    rz::expr::Value fieldValue(int index) const override
    {
        // A row out of range, including -1 for an empty table, makes every field null.
        if (m_row < 0 || m_row >= m_table.rows.size())
            return rz::expr::Value::null();
        const QVariant &value = m_table.rows.at(m_row).at(index);
        if (value.isNull())
            return rz::expr::Value::null();
        // Values are converted by the kind the view gave, so formulas get numbers, currency and
        // dates rather than text.
        switch (m_table.kinds.at(index)) {
        case rz::ColumnKind::Flag:
        case rz::ColumnKind::Integer:
            return rz::expr::Value(value.toLongLong());
        case rz::ColumnKind::Amount:
            return rz::expr::Value(value.value<rz::Currency>());
        case rz::ColumnKind::Date:
        case rz::ColumnKind::DateTime:
            return rz::expr::Value(value.value<rz::DateTime>());
        case rz::ColumnKind::Text:
        case rz::ColumnKind::Memo:
        case rz::ColumnKind::Other:
            break;
        }
        return rz::expr::Value(value.toString());
    }

private:
    const EcrTable &m_table;
    int m_row = -1;
};

int TExportEcr_DM::EcrTable::column(const QString &name) const
{
    // Linear and case-insensitive; the first match wins, and -1 means absent.
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TExportEcr_DM::TExportEcr_DM(TGlobalDataModule &globalData) : m_globalData(globalData)
{
    // The catalogue is built once, from the view's columns as the connection describes them when
    // the module is created.
    buildEcrFields();
}

TExportEcr_DM::~TExportEcr_DM() = default;

void TExportEcr_DM::buildEcrFields()
{
    // equi marks the fields that can take equivalences (CheckEqui). required marks the fields the
    // output list must hold (AllRequiredFieldsNotified). never marks the fields the catalogue
    // never offers.
    const QSet<QString> equi = upperSet({"Id_Type", "Type", "CodeJournal", "IntituléJournal", "Compte", "Annulation"});
    const QSet<QString> required = upperSet({"Compte", "DateEffet", "Débit", "Crédit"});
    const QSet<QString> never = upperSet({"Id_Ecriture", "Id_Journal"});
    m_ecrFields.clear();
    for (const rz::ColumnKindInfo &column : rz::columnKinds(m_globalData.SQLConnection(), ViewName)) {
        const QString upper = column.name.toUpper();
        if (never.contains(upper))
            continue;
        bool skip = false;
        // For n from 1 to 3: a name with Regroupement_n after three leading characters, as in
        // Id_Regroupement_2, is always skipped. A name with it anywhere else is skipped only while
        // IsRgVisible(n) is false.
        for (int n = 1; n <= 3 && !skip; ++n) {
            const QString grouping = QStringLiteral("Regroupement_%1").arg(n);
            const qsizetype at = column.name.indexOf(grouping, 0, Qt::CaseInsensitive);
            // The grouping's identifier never goes; its label only while the grouping is shown.
            skip = at == 3 || (at >= 0 && !m_globalData.IsRgVisible(n));
        }
        if (skip)
            continue;
        EcrField field;
        field.FieldName = column.name;
        // The alias is what the user sees and what the output list m_exportCols holds; the name is
        // what the view and profiles use.
        field.FieldAlias = m_globalData.TranslateFieldName(column.name);
        field.kind = column.kind;
        field.CheckEqui = equi.contains(upper);
        field.Required = required.contains(upper);
        m_ecrFields << field;
    }
    // The last catalogue entry stands for calculated columns in general. Its DataType makes
    // isCalcEntry true, so findByName, findByAlias and the profile lookups skip it.
    EcrField calc;
    calc.FieldName = ChampCalcule;
    calc.FieldAlias = ChampCalcule;
    calc.kind = rz::ColumnKind::Other;
    calc.DataType = CalcFieldType;
    m_ecrFields << calc;
}

TExportEcr_DM::EcrField *TExportEcr_DM::findByName(const QString &fieldName)
{
    // Compared by name, case-insensitively, skipping the calculated entry.
    for (EcrField &field : m_ecrFields)
        if (!field.isCalcEntry() && field.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &field;
    return nullptr;
}

TExportEcr_DM::EcrField *TExportEcr_DM::findByAlias(const QString &alias)
{
    // Aliases are compared exactly, case included, unlike names.
    for (EcrField &field : m_ecrFields)
        if (!field.isCalcEntry() && field.FieldAlias == alias)
            return &field;
    return nullptr;
}

TExportEcr_DM::CalcField *TExportEcr_DM::findCalcField(const QString &name)
{
    for (CalcField &calc : m_calcFields)
        if (calc.CalcFieldName == name)
            return &calc;
    return nullptr;
}

QList<std::pair<int, QString>> TExportEcr_DM::FillJourList()
{
    QList<std::pair<int, QString>> journals;
    // The query has no ORDER BY: the journals are sorted by label in French collation. The sort is
    // stable, so equal labels keep the query's order.
    rz::Query query(m_globalData.SQLConnection(), QString::fromUtf8("SELECT Id_Journal, Intitulé FROM IMV_Journaux"));
    query.exec();
    while (query.next())
        journals.append({int(query.integer(0)), query.text(1)});
    std::stable_sort(journals.begin(), journals.end(),
                     [](const auto &a, const auto &b) { return rz::FrenchCollation::compare(a.second, b.second) < 0; });
    return journals;
}

void TExportEcr_DM::SetSelection(const Selection &selection)
{
    // An equal selection keeps the loaded entries. A different one marks them as not read until
    // LoadEcrTable runs.
    if (selection == m_selection)
        return;
    m_selection = selection;
    m_selectionRead = false;
}

void TExportEcr_DM::LoadEcrTable()
{
    // Cleared first, so a refused selection leaves no entries and the table reads as not open.
    m_ecrTableOpen = false;
    m_ecrTable = {};
    m_selectionRead = true;
    if (m_selection.journals.isEmpty())
        throw EExportEcr_DM(QString::fromUtf8("Aucun journal n'est séléctionné!"));
    if (m_selection.dateDeb.isNull())
        throw EExportEcr_DM(QString::fromUtf8("La date de début est indéterminée!"));
    if (m_selection.dateFin.isNull())
        throw EExportEcr_DM(QString::fromUtf8("La date de fin est indéterminée!"));

    // The bind order follows the placeholders: journal ids, the two dates, the Annulation values,
    // then the ATransferer values. For example, two journals, no cancelled entries and both
    // transfer states give j1, j2, deb, fin, 0, 1, 0.
    QVariantList values;
    for (int id : m_selection.journals)
        values << id;
    values << QVariant::fromValue(m_selection.dateDeb) << QVariant::fromValue(m_selection.dateFin);
    // Entries that are not cancelled (0) are always taken; cancelled ones (1) only when asked.
    QVariantList canceled{0};
    if (m_selection.canceled)
        canceled << 1;
    // NotTransferred keeps only ATransferer 1, Transferred keeps only 0, and any other state keeps
    // both.
    QVariantList transfered;
    if (m_selection.transfered != TransferState::Transferred)
        transfered << 1;
    if (m_selection.transfered != TransferState::NotTransferred)
        transfered << 0;
    // Appending a list adds its elements, so the number of values matches the markers built below.
    values << canceled << transfered;

    rz::Connection &connection = m_globalData.SQLConnection();
    const QList<rz::ColumnKindInfo> kinds = rz::columnKinds(connection, ViewName);
    rz::Query query(connection, QString::fromUtf8("SELECT * FROM IMV_EcrForExp_Full WHERE Id_Journal IN (%1) AND "
                                                  "DateEffet BETWEEN ? AND ? AND Annulation IN (%2) AND "
                                                  "ATransferer IN (%3) ORDER BY DateEffet, Id_Ecriture")
                                    .arg(markers(m_selection.journals.size()), markers(canceled.size()),
                                         markers(transfered.size())));
    query.bindAll(values);
    query.exec();
    EcrTable table;
    // Column kinds come from the view's description, matched case-insensitively by name. A column
    // it does not describe counts as Text.
    for (int c = 0; c < query.columnCount(); ++c) {
        table.names << query.columnName(c);
        rz::ColumnKind kind = rz::ColumnKind::Text;
        for (const rz::ColumnKindInfo &info : kinds)
            if (info.name.compare(table.names.last(), Qt::CaseInsensitive) == 0)
                kind = info.kind;
        table.kinds << kind;
    }
    const int columns = query.columnCount();
    while (query.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << query.value(c);
        table.rows << std::move(row);
    }
    // The journals in French order of their labels, whatever the engine's collation.
    const int journal = table.column(QString::fromUtf8("IntituléJournal"));
    if (journal >= 0) {
        QStringList labels;
        for (const QVariantList &row : std::as_const(table.rows))
            labels << row.at(journal).toString();
        // Each label is kept once and ranked in French collation. Rows are then regrouped into one
        // bucket per rank.
        labels.removeDuplicates();
        std::sort(labels.begin(), labels.end(),
                  [](const QString &a, const QString &b) { return rz::FrenchCollation::compare(a, b) < 0; });
        QHash<QString, int> rank;
        for (int i = 0; i < labels.size(); ++i)
            rank.insert(labels.at(i), i);
        // Each journal's rows keep their order (dates, then identifiers).
        QList<QList<QVariantList>> byJournal(labels.size());
        // Rows are moved into the buckets, so table.rows holds emptied rows until it is cleared.
        for (QVariantList &row : table.rows)
            byJournal[rank.value(row.at(journal).toString())] << std::move(row);
        table.rows.clear();
        for (QList<QVariantList> &rows : byJournal)
            for (QVariantList &row : rows)
                table.rows << std::move(row);
    }
    m_ecrTable = std::move(table);
    m_ecrTableOpen = true;
    // An editing evaluator made earlier reads m_ecrTable by reference. Its row is reset to the
    // first entry, or to -1 when there are none.
    if (m_editSource)
        m_editSource->setRow(m_ecrTable.rows.isEmpty() ? -1 : 0);
}

bool TExportEcr_DM::SetMatchedCol(const QString &fieldName, const QStringList &orgValues, const QStringList &destValues)
{
    // An unknown name returns false, and the column is not added to the output list.
    EcrField *field = findByName(fieldName);
    if (!field)
        return false;
    field->OrgValues = orgValues;
    field->DestValues = destValues;
    // The output list holds the field's alias, not its name.
    m_exportCols << field->FieldAlias;
    return true;
}

void TExportEcr_DM::SetMatchedCalcCol(const QString &name, const QStringList &lines)
{
    // The formula's lines are joined with line feeds; StoreColumns splits them again.
    m_calcFields.append({name, name, lines.join(u'\n')});
    m_exportCols << name;
}

void TExportEcr_DM::ApplyProfile(const rz::ExportProfile &profile)
{
    // The equivalences of the columns the profile does not name stay as they
    // are: a column put back in the output list finds them again.
    m_exportCols.clear();
    m_calcFields.clear();
    for (const rz::ExportProfile::Field &f : profile.fields) {
        if (f.calculated)
            SetMatchedCalcCol(f.name, f.expr);
        else
            SetMatchedCol(f.name, f.orgValues, f.destValues);
    }
}

void TExportEcr_DM::StoreColumns(rz::ExportProfile &profile) const
{
    profile.fields.clear();
    // The output list is walked in order, so the profile keeps the column order. A calculated
    // column matches by name, a view field by alias, and an entry matching neither is left out.
    for (const QString &name : m_exportCols) {
        rz::ExportProfile::Field f;
        const auto calc = std::find_if(m_calcFields.begin(), m_calcFields.end(),
                                       [&](const CalcField &c) { return c.CalcFieldName == name; });
        if (calc != m_calcFields.end()) {
            f.name = name;
            f.calculated = true;
            f.expr = calc->Formule.split(u'\n');
            // An empty formula is stored as no lines; splitting an empty text would give one empty
            // line.
            if (calc->Formule.isEmpty())
                f.expr.clear();
        } else {
            const auto field = std::find_if(m_ecrFields.begin(), m_ecrFields.end(), [&](const EcrField &e) {
                return !e.isCalcEntry() && e.FieldAlias == name;
            });
            if (field == m_ecrFields.end())
                continue;
            f.name = field->FieldName;
            // Equivalences are saved only for a field that has them.
            if (field->hasEquivalences()) {
                f.orgValues = field->OrgValues;
                f.destValues = field->DestValues;
            }
        }
        profile.fields << f;
    }
}

bool TExportEcr_DM::AllRequiredFieldsNotified() const
{
    // Required fields are looked for by alias in the output list. A field whose alias is there
    // under a calculated column also counts as given.
    for (const EcrField &field : m_ecrFields)
        if (field.Required && !m_exportCols.contains(field.FieldAlias))
            return false;
    return true;
}

QString TExportEcr_DM::AddCalcField()
{
    // The name uses the current count of calculated columns: with two already, the next is
    // ChampCalculé_2.
    const QString name = QStringLiteral("%1_%2").arg(ChampCalcule).arg(m_calcFields.size());
    m_calcFields.append({name, name, QString()});
    m_exportCols << name;
    return name;
}

void TExportEcr_DM::DropCalcField(const QString &name)
{
    // Only the formula goes; the output list is untouched. RemoveOutputCol removes both.
    m_calcFields.removeIf([&](const CalcField &c) { return c.CalcFieldName == name; });
}

void TExportEcr_DM::RenameCalcField(const QString &oldName, const QString &newName)
{
    // A blank name is refused, even one equal to the old name.
    if (newName.trimmed().isEmpty())
        throw EExportEcr_DM(QStringLiteral("Le nom de champ n'est pas renseigné!"));
    const qsizetype at = m_exportCols.indexOf(oldName);
    if (newName == oldName)
        return;
    // A new name already in the output list is refused, but only when the old name is in it too.
    if (at >= 0 && m_exportCols.contains(newName))
        throw EExportEcr_DM(QString::fromUtf8("Le nom de champ '%1' est déja utilisé!").arg(newName));
    if (at >= 0)
        m_exportCols[at] = newName;
    // The formula is renamed even when its name is not in the output list.
    if (CalcField *calc = findCalcField(oldName)) {
        calc->CalcFieldName = newName;
        calc->TmpFieldName = newName;
    }
}

void TExportEcr_DM::RemoveOutputCol(int index)
{
    // An index out of range is ignored. The name taken out is dropped from the formulas when it is
    // a calculated column, and DropCalcField finds nothing for a view column.
    if (index < 0 || index >= m_exportCols.size())
        return;
    DropCalcField(m_exportCols.takeAt(index));
}

// The text that equivalences are matched on and that messages show. Null gives empty text, amounts
// are in French form with two decimals, dates and date-times go through the date functions, and
// flags and integers are plain numbers.
QString TExportEcr_DM::ValueText(rz::ColumnKind kind, const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (kind) {
    case rz::ColumnKind::Amount:
        return value.value<rz::Currency>().toFrench(2, false);
    case rz::ColumnKind::Date:
        return rz::DateToStr(value.value<rz::DateTime>());
    case rz::ColumnKind::DateTime:
        return rz::DateTimeToStr(value.value<rz::DateTime>());
    case rz::ColumnKind::Flag:
    case rz::ColumnKind::Integer:
        return QString::number(value.toLongLong());
    case rz::ColumnKind::Text:
    case rz::ColumnKind::Memo:
    case rz::ColumnKind::Other:
        break;
    }
    return value.toString();
}

QString TExportEcr_DM::FormatValue(const EcrField &field, const QVariant &value, const FileFormat &format)
{
    // The value's text is looked up in OrgValues, then the AutresValeurs entry; if neither has a
    // destination, the value is formatted normally. For example, OrgValues [411000, <Autres
    // valeurs>] and DestValues [C001, C999] give C001 for 411000 and C999 for 512000.
    if (field.hasEquivalences()) {
        const QString text = ValueText(field.kind, value);
        qsizetype pair = field.OrgValues.indexOf(text);
        if (pair < 0)
            pair = field.OrgValues.indexOf(AutresValeurs);
        if (pair >= 0 && pair < field.DestValues.size())
            return field.DestValues.at(pair);
    }
    switch (field.kind) {
    case rz::ColumnKind::Flag:
        // A null or 0 flag writes logFalse; any other value writes logTrue.
        return !value.isNull() && value.toLongLong() != 0 ? format.logTrue : format.logFalse;
    case rz::ColumnKind::Amount: {
        // A missing amount is zero for the other accounting, as for the totals.
        const rz::Currency amount = value.isNull() ? rz::Currency() : value.value<rz::Currency>();
        // Two decimals with the file's decimal separator and no thousands separator: 1234.5 with
        // ',' gives 1234,50.
        return rz::Format(QStringLiteral("%.2f"), {amount}, amountSettings(format.decSep));
    }
    case rz::ColumnKind::Date:
    case rz::ColumnKind::DateTime:
        // No date is written as nothing, never as a date of the calendar's origin.
        return value.isNull() ? QString() : fnDateToStrMask(format.dateSeq, value.value<rz::DateTime>());
    case rz::ColumnKind::Integer:
    case rz::ColumnKind::Text:
    case rz::ColumnKind::Memo:
    case rz::ColumnKind::Other:
        break;
    }
    return ValueText(field.kind, value);
}

bool TExportEcr_DM::isQuoted(const EcrField &field, const FileFormat &format)
{
    // Only text and memo columns are framed, and only when the format has a quote character.
    return !format.quote.isNull() && (field.kind == rz::ColumnKind::Text || field.kind == rz::ColumnKind::Memo);
}

QList<std::pair<QString, QString>> TExportEcr_DM::LoadEquiValues(const QString &fieldName, const QStringList &present,
                                                                 const FileFormat &format) const
{
    QList<std::pair<QString, QString>> pairs;
    const auto field = std::find_if(m_ecrFields.begin(), m_ecrFields.end(), [&](const EcrField &e) {
        return !e.isCalcEntry() && e.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0;
    });
    const int column = m_ecrTable.column(fieldName);
    if (field == m_ecrFields.end() || column < 0)
        return pairs;
    // Values already in present are skipped. Each other distinct text appears once, in the
    // entries' order, paired with what the file would get for it now, equivalences included.
    QSet<QString> seen(present.begin(), present.end());
    for (const QVariantList &row : m_ecrTable.rows) {
        const QString text = ValueText(field->kind, row.at(column));
        if (seen.contains(text))
            continue;
        seen.insert(text);
        pairs.append({text, FormatValue(*field, row.at(column), format)});
    }
    return pairs;
}

void TExportEcr_DM::CheckFileFormat(const FileFormat &format)
{
    // The tokenizer that reads the file back refuses the pair: before anything is written.
    TDispatchTokens tokens(QString(), format.fieldSep, format.quote);
}

void TExportEcr_DM::CheckOutPutFileName(const QString &fileName)
{
    const QString name = fileName.trimmed();
    if (name.isEmpty())
        throw EExportEcr_DM(QString::fromUtf8("Le nom du fichier de sortie n'est pas renseigné!"));
    const QFileInfo info(name);
    // The folder is the trimmed name without its file name; for example, C:\out\ecr.txt gives
    // C:\out\. A bare file name has no folder to check.
    const QString folder = name.left(name.size() - info.fileName().size());
    if (!fnIsValidFileName(info.fileName()) || (!folder.isEmpty() && !fnIsValidPath(folder)))
        throw EExportEcr_DM(QStringLiteral("Le nom du fichier de sortie ('%1') n'est pas valide!").arg(name));
}

TZEPHEval &TExportEcr_DM::ZEPHEval()
{
    // Built on the first call and then kept. Its source reads m_ecrTable by reference, so a later
    // load is seen, and LoadEcrTable moves its row.
    if (!m_editEval) {
        m_editSource = std::make_unique<RowSource>(m_ecrTable);
        m_editSource->setRow(m_ecrTable.rows.isEmpty() ? -1 : 0);
        m_editEval = std::make_unique<TZEPHEval>();
        m_editEval->AddDataSet(m_editSource.get(), QStringLiteral("Ecritures"));
    }
    return *m_editEval;
}

QString TExportEcr_DM::EntryText(int row) const
{
    const QVariantList &values = m_ecrTable.rows.at(row);
    const auto text = [&](const char *name) {
        const int column = m_ecrTable.column(QString::fromUtf8(name));
        return column < 0 ? QString() : ValueText(m_ecrTable.kinds.at(column), values.at(column)).trimmed();
    };
    // Describes an entry for messages from its id and date, then its account and label when they
    // are present. A column the view lacks gives empty text.
    QString entry = QStringLiteral("écriture %1 du %2").arg(text("Id_Ecriture"), text("DateEffet"));
    if (const QString account = text("Compte"); !account.isEmpty())
        entry += QStringLiteral(" sur le compte %1").arg(account);
    if (const QString label = text("Libellé"); !label.isEmpty())
        entry += QStringLiteral(" (%1)").arg(label);
    return entry;
}

QString TExportEcr_DM::assetCode(int row) const
{
    const int asset = m_ecrTable.column(QStringLiteral("CodeBien"));
    // Empty when the view has no CodeBien column.
    return asset < 0 ? QString() : m_ecrTable.rows.at(row).at(asset).toString().trimmed();
}

QString TExportEcr_DM::MissingAccount(int row) const
{
    const QString code = assetCode(row);
    if (code.isEmpty())
        return QStringLiteral("Champ: '%1': l'écriture n'a pas de compte").arg(AccountField);
    return QStringLiteral("Champ: '%1': l'écriture n'a pas de compte, renseignez les comptes de l'immobilisation %2")
        .arg(AccountField, code);
}

void TExportEcr_DM::RefuseProvisionalVouchers() const
{
    // A ledger takes an entry by its voucher: one still provisional is
    // refused before anything is written.
    const int voucher = m_ecrTable.column(QStringLiteral("Pièce"));
    const int asset = m_ecrTable.column(QStringLiteral("CodeBien"));
    if (voucher < 0)
        return;
    bool found = false;
    QStringList codes;
    for (const QVariantList &row : m_ecrTable.rows) {
        const QVariant number = row.at(voucher);
        // A voucher number of 0 or less marks a provisional entry: 0 or -3 is refused, 17 passes.
        // A null voucher is not refused.
        if (!number.isValid() || number.isNull() || number.toLongLong() > 0)
            continue;
        found = true;
        if (asset >= 0)
            codes << row.at(asset).toString().trimmed();
    }
    if (found)
        throw EExportEcr_DM(rz::EcrLabels::ProvisionalVouchers(codes));
}

/// The output columns of a run and the entry their formulas read.
struct TExportEcr_DM::ExportPlan
{
    /// An output column: a view column (by alias), a calculated column, or nothing.
    struct Output
    {
        // Set for a view column. column is its index in the loaded table, or -1 when the table
        // lacks it.
        const EcrField *field = nullptr;
        int column = -1;
        // Set for a calculated column and owned by plan.evaluators. When neither pointer is set,
        // the slot writes nothing.
        TZEPHEval *eval = nullptr;
        bool quoted = false;
        bool debit = false;
        bool credit = false;
        bool account = false;
    };

    explicit ExportPlan(const EcrTable &table) : source(table) {}

    RowSource source;
    std::vector<std::unique_ptr<TZEPHEval>> evaluators; // over source, which outlives them
    QList<Output> outputs;
    QStringList header;
    int accountColumn = -1; ///< the entries' account, -1 when the view has none
};

/// What an entry gives: its fields as written, its errors, its amounts.
struct TExportEcr_DM::EntryLine
{
    QStringList fields;
    QStringList errors;
    bool gave = false; ///< at least one column gave a value
    rz::Currency debit, credit;
};

void TExportEcr_DM::PlanColumns(ExportPlan &plan, const FileFormat &format)
{
    // -1 when the view has no Compte column, which makes every entry an error.
    plan.accountColumn = m_ecrTable.column(AccountField);
    for (const QString &name : m_exportCols) {
        // The first line is a record too: a name that would shift its columns
        // refuses the run before any entry is read.
        if (format.colsOnFirstRow && (findByAlias(name) || findCalcField(name))) {
            // With a quote character, the header names are checked as framed values, since
            // quoteField frames them.
            if (const QString reason = shiftReason(name.trimmed(), !format.quote.isNull(), format); !reason.isEmpty())
                throw EExportEcr_DM(QString::fromUtf8("Le nom de colonne '%1' ne peut pas être écrit en première "
                                                      "ligne : %2")
                                        .arg(name.trimmed(), reason));
        }
        ExportPlan::Output out;
        if (const EcrField *field = findByAlias(name)) {
            out.field = field;
            out.column = m_ecrTable.column(field->FieldName);
            out.quoted = isQuoted(*field, format);
            // Debit and credit are recognised by the exact aliases Débit and Crédit. Only columns
            // shown under those aliases feed the totals.
            out.debit = name == QString::fromUtf8("Débit");
            out.credit = name == QString::fromUtf8("Crédit");
            // The account column is recognised by its field name, case-insensitively, whatever its
            // alias.
            out.account = field->FieldName.compare(AccountField, Qt::CaseInsensitive) == 0;
            plan.header << rz::DelimitedTable::quoteField(name.trimmed(), format.quote);
        } else if (const CalcField *calc = findCalcField(name)) {
            auto eval = std::make_unique<TZEPHEval>();
            eval->AddDataSet(&plan.source, QStringLiteral("Ecritures"));
            eval->SetSourceString(calc->Formule);
            out.eval = eval.get();
            plan.evaluators.push_back(std::move(eval));
            plan.header << rz::DelimitedTable::quoteField(name.trimmed(), format.quote);
        }
        // An output name that matches nothing still takes a slot, so slot o keeps matching
        // m_exportCols at o in messages. FormatEntry writes no field for it.
        plan.outputs << out;
    }
}
bool TExportEcr_DM::FormatRows(ExportPlan &plan, const FileFormat &format, rz::BatchRun &run, QStringList &lines,
                               QList<int> &written)
{
    // The header is written only when the format puts column names in the first row.
    if (format.colsOnFirstRow)
        lines << plan.header.join(format.fieldSep);
    const int idColumn = m_ecrTable.column(QStringLiteral("Id_Ecriture"));
    const int count = int(m_ecrTable.rows.size());
    // The result is false when the run stops before the last entry, and Export takes that as
    // stopped.
    return run.forEach(count, count, [&](int index) {
        plan.source.setRow(index);
        const EntryLine entry = FormatEntry(plan, index, format);
        // An entry that gave no value or has an error is not written, but it is counted in
        // m_errors. Only entries with errors are logged.
        if (!entry.gave || !entry.errors.isEmpty()) {
            ++m_errors;
            if (!entry.errors.isEmpty()) {
                // The asset named, whose data the user mends.
                QString title = QStringLiteral("%1: écriture %2")
                                    .arg(index + 1)
                                    .arg(m_ecrTable.rows.at(index).at(idColumn).toLongLong());
                if (const QString code = assetCode(index); !code.isEmpty())
                    title += QStringLiteral(" de l'immobilisation %1").arg(code);
                run.log().addLog(title, false, entry.errors);
            }
            return;
        }
        lines << entry.fields.join(format.fieldSep);
        // written keeps the rows in the file's order, for the marking.
        written << index;
        m_debit += entry.debit;
        m_credit += entry.credit;
        ++m_exported;
    });
}

TExportEcr_DM::EntryLine TExportEcr_DM::FormatEntry(const ExportPlan &plan, int row, const FileFormat &format) const
{
    const QVariantList &values = m_ecrTable.rows.at(row);
    EntryLine entry;
    // A line without an account would be booked nowhere by the other accounting.
    const bool noAccount = plan.accountColumn < 0 || values.at(plan.accountColumn).toString().trimmed().isEmpty();
    if (noAccount)
        entry.errors << MissingAccount(row);
    for (int o = 0; o < plan.outputs.size(); ++o) {
        const ExportPlan::Output &out = plan.outputs.at(o);
        QString text;
        bool quoted = false;
        if (out.field) {
            // A column the table lacks reads as null.
            const QVariant value = out.column >= 0 ? values.at(out.column) : QVariant();
            text = FormatValue(*out.field, value, format);
            quoted = out.quoted;
            // The totals use the raw value, never the text an equivalence gives.
            const rz::Currency amount = value.isNull() ? rz::Currency() : value.value<rz::Currency>();
            if (out.debit)
                entry.debit += amount;
            if (out.credit)
                entry.credit += amount;
            // An equivalence that maps to a blank account is an error only when the account itself
            // was not blank, since that case is already reported.
            if (out.account && !noAccount && text.trimmed().isEmpty())
                entry.errors << QStringLiteral("Champ: '%1': Valeur [%2]: l'équivalence donne un compte vide")
                                    .arg(m_exportCols.at(o), ValueText(out.field->kind, value));
        } else if (out.eval) {
            // The formula reads plan.source, whose row FormatRows set to this entry.
            text = out.eval->Value().toString();
        } else {
            continue;
        }
        // Set only by slots with a field or a formula.
        entry.gave = true;
        const QString reason = shiftReason(text, quoted, format);
        if (!reason.isEmpty())
            entry.errors << QStringLiteral("Champ: '%1': Valeur [%2]: %3").arg(m_exportCols.at(o), text, reason);
        // A quoted column is framed. Other values are written as they are, because the shift
        // checks refused any separator or quote in them.
        entry.fields << (quoted ? rz::DelimitedTable::quoteField(text, format.quote) : text);
    }
    return entry;
}

bool TExportEcr_DM::WriteAndReadBack(const QString &path, const QStringList &lines, const FileFormat &format,
                                     rz::BatchRun &run)
{
    // The file is read back with the same separator and quote, which proves it parses. The parsed
    // table is kept in m_exportFile for EchoTable.
    rz::DelimitedTable::write(path, lines);
    QStringList back;
    if (!rz::readTextFileLines(path, back, rz::WrittenIn::Windows1252))
        throw EExportEcr_DM(QStringLiteral("Le fichier '%1' ne peut être relu").arg(path));
    m_exportFile = rz::DelimitedTable::read(back, format.fieldSep, format.quote, format.colsOnFirstRow);
    const int rows = m_exportFile->rowCount();
    // The empty loop only moves the progress. It returns false when the run is stopped.
    return run.forEach(rows, rows, [](int) {});
}

bool TExportEcr_DM::EchoTable(rz::BatchRun &run)
{
    const rz::DelimitedTable &file = *m_exportFile;
    // Numbers to the right.
    QList<bool> right;
    QStringList names;
    for (int c = 0; c < file.columnCount(); ++c) {
        // Names come from the output list. Extra columns read back get Col_n, counted from 1: the
        // eighth column is Col_8.
        names << (c < m_exportCols.size() ? m_exportCols.at(c) : QStringLiteral("Col_%1").arg(c + 1));
        const EcrField *field = findByAlias(names.last());
        // Integer and amount columns are right-aligned.
        right << (field && (field->kind == rz::ColumnKind::Integer || field->kind == rz::ColumnKind::Amount));
    }
    const auto tableLine = [&](const QStringList &cells) {
        QString line;
        for (int c = 0; c < file.columnCount(); ++c) {
            // Each cell is cut to the width the read-back table gives its column.
            const int w = file.widths().at(c);
            const QString cell = cells.at(c).left(w);
            line += (right.at(c) ? cell.rightJustified(w) : cell.leftJustified(w)) + u' ';
        }
        return line;
    };
    {
        const rz::LogSink::Block titles(run.log());
        run.addLog(QString(), true);
        run.addLog(tableLine(names), true);
        run.addLog(QString(), true);
    }
    // Lines go to the panel in blocks: it repaints once per block.
    std::unique_ptr<rz::LogSink::Block> block;
    const bool complete = run.forEach(file.rowCount(), file.rowCount(), [&](int index) {
        // A new block starts every 500 lines. The reset closes the previous block first, so the
        // panel repaints once per block.
        if (index % 500 == 0) {
            block.reset();
            block = std::make_unique<rz::LogSink::Block>(run.log());
        }
        run.addLog(tableLine(file.row(index)), true);
    });
    // Closes the last block, stopped or not.
    block.reset();
    return complete;
}

/// The identifiers of the entries written a few hundred a statement: one
/// statement serves every full run, another the last one.
struct TExportEcr_DM::IdRuns
{
    IdRuns(const EcrTable &table, const QList<int> &rows)
    {
        const int idColumn = table.column(QStringLiteral("Id_Ecriture"));
        // For example, 1203 rows give two full runs of 500 and a last run of 203; exactly 1000
        // rows give two full runs and no last one.
        for (qsizetype first = 0; first < rows.size(); first += IdsPerStatement) {
            QVariantList ids;
            for (qsizetype i = first; i < qMin(first + IdsPerStatement, rows.size()); ++i)
                ids << table.rows.at(rows.at(i)).at(idColumn);
            if (ids.size() == IdsPerStatement)
                full << ids;
            else
                last = ids;
        }
    }

    /// Runs \a act over the statement of \a sql (its "%1" the markers) for
    /// the full runs, then over another for the last run.
    void each(rz::Connection &connection, const QString &sql,
              const std::function<void(rz::Query &, QList<QVariantList>)> &act) const
    {
        // One statement serves every full run, since their marker count is the same.
        if (!full.isEmpty()) {
            rz::Query query(connection, sql.arg(markers(IdsPerStatement)));
            act(query, full);
        }
        if (!last.isEmpty()) {
            rz::Query query(connection, sql.arg(markers(last.size())));
            act(query, {last});
        }
    }

    QList<QVariantList> full;
    QVariantList last;
};

QStringList TExportEcr_DM::ChangedEntries(const QList<int> &rows, const IdRuns &ids) const
{
    rz::Connection &connection = m_globalData.SQLConnection();
    const int idColumn = m_ecrTable.column(QStringLiteral("Id_Ecriture"));
    // The id comes first, then the table columns in EntryColumns order, for those the view read.
    // viewColumns holds their indexes in a loaded row.
    QStringList selected{QStringLiteral("Id_Ecriture")};
    QList<int> viewColumns;
    for (const auto &c : EntryColumns) {
        const int column = m_ecrTable.column(QString::fromUtf8(c.view));
        if (column < 0)
            continue;
        selected << QString::fromUtf8(c.table);
        viewColumns << column;
    }
    // The entries as the folder holds them now, locked until the marking
    // ends: a save of another user that replaced or changed them has
    // committed before, or waits for the marking.
    QHash<qint64, QVariantList> stored;
    // The first arg fills the column list. The second puts back a literal %1, which each()
    // replaces with the markers. The dialect's locking clause is appended.
    ids.each(connection,
             QStringLiteral("SELECT %1 FROM IM_Ecritures WHERE Id_Ecriture IN (%2)")
                     .arg(selected.join(QStringLiteral(", ")), QStringLiteral("%1")) +
                 connection.dialect().forUpdateClause(),
             [&](rz::Query &read, const QList<QVariantList> &runs) {
                 for (const QVariantList &part : runs) {
                     read.bindAll(part);
                     read.exec();
                     while (read.next()) {
                         QVariantList values;
                         // Values are taken from column 1 on, so stored value c lines up with
                         // viewColumns at c.
                         for (int c = 1; c < selected.size(); ++c)
                             values << read.value(c);
                         stored.insert(read.integer(0), values);
                     }
                 }
             });
    QStringList changed;
    for (const int row : rows) {
        const QVariantList &read = m_ecrTable.rows.at(row);
        const auto found = stored.constFind(read.at(idColumn).toLongLong());
        // An id the table no longer has counts as deleted; any differing column counts as
        // modified.
        bool same = found != stored.cend();
        for (int c = 0; same && c < viewColumns.size(); ++c)
            same = sameValue(m_ecrTable.kinds.at(viewColumns.at(c)), read.at(viewColumns.at(c)), found->at(c));
        if (!same)
            changed << EntryText(row) +
                           (found == stored.cend() ? QStringLiteral(" : supprimée") : QStringLiteral(" : modifiée"));
    }
    return changed;
}

void TExportEcr_DM::MarkExported(const QList<int> &rows, rz::BatchRun &run)
{
    rz::Connection &connection = m_globalData.SQLConnection();
    // The runs are built before the transaction. ChangedEntries runs inside it, so its locks hold
    // until the commit or the rollback.
    const IdRuns ids(m_ecrTable, rows);
    rz::ApplyTransaction transaction(m_globalData);
    QStringList changed = ChangedEntries(rows, ids);
    // Exactly the entries written, each once, stamped with the server's time;
    // the rows each statement changed must be those it names.
    if (changed.isEmpty()) {
        // One server time, read once, stamps every marked entry.
        const QVariant now = QVariant::fromValue(connection.dialect().serverNow(connection));
        qsizetype marked = 0;
        ids.each(connection,
                 QStringLiteral("UPDATE IM_Ecritures SET ATransferer = 0, DateTransfert = ? WHERE Id_Ecriture IN (%1)"),
                 [&](rz::Query &update, QList<QVariantList> runs) {
                     // runs is a copy, so prepending the time leaves ids untouched. Each bound
                     // list is the time, then the ids, matching the statement's ? and its markers.
                     for (QVariantList &part : runs)
                         part.prepend(now);
                     QList<int> affected;
                     update.execBatch(runs, affected);
                     for (const int count : std::as_const(affected))
                         marked += count;
                 });
        // A count that differs from the entries written is reported like a change: for example,
        // 1201 marked for 1203 written refuses the marking.
        if (marked != rows.size())
            changed << QStringLiteral("%1 écriture(s) marquée(s) pour %2 écrite(s)").arg(marked).arg(rows.size());
    }
    if (!changed.isEmpty()) {
        // The transaction rolls back: nothing stays marked, and the file goes.
        run.log().addLog(QStringLiteral("Des écritures ont changé pendant l'exportation :"), true, changed);
        throw EExportEcr_DM(QStringLiteral("Des écritures ont été modifiées par un autre utilisateur pendant "
                                           "l'exportation : aucune écriture n'est marquée et le fichier est "
                                           "supprimé. Veuillez relancer l'exportation."));
    }
    // Committed only when nothing changed and every written entry was marked once.
    transaction.commit();
}

void TExportEcr_DM::Export(const QString &fileName, rz::BatchRun &run, const FileFormat &format)
{
    CheckOutPutFileName(fileName);
    // The absolute path is used for the log and for the removal alike.
    const QString path = QFileInfo(fileName.trimmed()).absoluteFilePath();
    // Counters, totals and the read-back file are reset for each run.
    run.clearStop();
    m_exported = 0;
    m_errors = 0;
    m_done = false;
    m_debit = {};
    m_credit = {};
    m_exportFile.reset();
    {
        const rz::LogSink::Block opening(run.log());
        run.addLog(QStringLiteral("Exportation des écritures"), true);
        run.writeOpening(QStringLiteral("Destination: ") + path, m_globalData.UserName(), QDate::currentDate());
    }

    // Exceptions are caught so the closing summary is still logged and the file removed. The
    // failure is rethrown at the end.
    std::exception_ptr failure;
    bool stopped = false;
    try {
        CheckFileFormat(format);
        LoadEcrTable();
        RefuseProvisionalVouchers();
        QStringList lines;
        QList<int> written; // the rows of the entries written, in the file's order
        {
            ExportPlan plan(m_ecrTable);
            PlanColumns(plan, format);
            stopped = !FormatRows(plan, format, run, lines, written);
        }
        // The file is written only when no entry failed, the run was not stopped and at least one
        // entry was formatted.
        if (m_errors == 0 && !stopped && m_exported > 0) {
            stopped = !WriteAndReadBack(path, lines, format, run) || !EchoTable(run);
            if (!stopped) {
                MarkExported(written, run);
                m_done = true;
            }
        }
    } catch (...) {
        failure = std::current_exception();
        run.addLog(rz::BatchRun::messageOf(failure), true);
    }

    const rz::LogSink::Block closing(run.log());
    run.addLog(QString(), true);
    if (m_exported > 0)
        run.addLog(QString::fromUtf8("%1 écriture(s) exportée(s)").arg(m_exported), true);
    else if (m_errors == 0)
        run.addLog(NothingLine, true);
    if (m_errors > 0)
        run.addLog(QStringLiteral("%1 enregistrement(s) en erreur").arg(m_errors), true);
    // Shown both for a step that returned false and for a stop the run recorded.
    if (stopped || run.stopRequested())
        run.addLog(StoppedLine, true);
    // Any run that did not mark its entries removes the path.
    if (!m_done) {
        run.addLog(NotDoneLine);
        QFile::remove(path);
    } else {
        // Totals are logged only after a successful marking; the balance is debit minus credit.
        run.addLog(rz::Format(QString::fromUtf8("Cumul débit : %10.2f"), {m_debit}));
        run.addLog(rz::Format(QString::fromUtf8("Cumul crédit: %10.2f"), {m_credit}));
        run.addLog(rz::Format(QStringLiteral("Solde       : %10.2f"), {m_debit - m_credit}));
    }
    // Rethrown only after the summary and the file's removal.
    if (failure)
        std::rethrow_exception(failure);
}
