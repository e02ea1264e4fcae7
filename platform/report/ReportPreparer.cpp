/*
 * Turns a layout and its data sources into prepared pages. compileAll compiles every expression of
 * the layout into an Expr, with one total argument per aggregate and a value slot shared per band.
 * It also builds, for each layout page, the runtime bands, the blocks of master, group, detail and
 * footer bands, and which data band feeds each band's totals. run then walks each layout page: it
 * feeds totals on every data row, lays bands out through printBand and buildBand, and starts a new
 * page when a band does not fit. It keeps the master row from before a break for the footers. Impl
 * is itself the ExpressionScope the compiled expressions read, so the page, the line, the current
 * expression and the snapshot switch all live there. prepare runs the walk twice when an
 * expression reads TotalPages.
 */
#include "platform/report/ReportPreparer.h"

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/core/Exception.h"
#include "platform/core/FloatFormat.h"
#include "platform/core/Format.h"
#include "platform/core/RichText.h"
#include "platform/report/ReportDataSource.h"
#include "platform/report/ReportExpressions.h"
#include "platform/report/ReportRenderer.h"

#include <QtCore/QHash>

#include <vector>

namespace rz::report {

namespace {
/// Room, in millimetres, under which a band still counts as fitting (rounding of sums).
constexpr double FitToleranceMm = 0.001;

// Converts the value of a total's argument. Currency is taken as is, integer types go through
// Currency::fromUnits, floating types through fromDouble, and a bool as 1 or 0. A string is
// parsed. Any other type gives false, which feed reports as "not a number".
bool toCurrency(const QVariant &value, Currency &out)
{
    if (value.metaType() == QMetaType::fromType<Currency>()) {
        out = value.value<Currency>();
        return true;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        out = Currency::fromUnits(value.toLongLong());
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        out = Currency::fromDouble(value.toDouble());
        return true;
    case QMetaType::Bool:
        out = Currency::fromUnits(value.toBool() ? 1 : 0);
        return true;
    case QMetaType::QString:
        return Currency::tryParse(value.toString(), out);
    default:
        return false;
    }
}

/// The type ids of the values the engine tells apart for every text, read once.
int currencyType()
{
    // The id is looked up once and cached by the function-local static.
    static const int id = qMetaTypeId<Currency>();
    return id;
}

int dateTimeType()
{
    static const int id = qMetaTypeId<DateTime>();
    return id;
}

/// A value (of that type id) that a spreadsheet keeps as a number: an amount, a
/// number or a date.
bool isNumberOrDate(const QVariant &value, int type)
{
    if (type == currencyType())
        return true;
    // A null date is not kept as a number, since formatValue gives it no text either.
    if (type == dateTimeType())
        return !value.value<DateTime>().isNull(); // no date: no text either
    switch (type) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Null is false and a Currency is true when non-zero. A string is true only for "true" or "vrai"
// in any case, or "1", so "0", "oui" and "" are false. Other types use QVariant::toBool.
bool truthy(const QVariant &value)
{
    if (value.isNull())
        return false;
    if (value.metaType() == QMetaType::fromType<Currency>())
        return !value.value<Currency>().isZero();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
               text.compare(QLatin1String("vrai"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
    }
    return value.toBool();
}

// count grows for every row fed, null argument or not; valued grows only for rows with a value.
// valued seeds min and max and divides the average.
struct Accumulator
{
    Currency sum;
    Currency min;
    Currency max;
    int count = 0;  // rows met
    int valued = 0; // rows with a value
};

// arguments, kinds, argumentIds and totals are parallel: entry i belongs to the i-th call of
// compiled->aggregates(), which is the index ExpressionScope::aggregate receives.
struct Expr
{
    QString text;
    QString owner; // "L'objet « X »" or "La bande « X »"
    std::unique_ptr<CompiledExpression> compiled;
    std::vector<std::unique_ptr<CompiledExpression>> arguments;
    std::vector<AggregateKind> kinds;
    std::vector<int> argumentIds; // the argument's value slot, shared by the same text over the same band
    std::vector<Accumulator> totals;
    int feedBand = -1; // the data band whose rows the totals run over
};

/// A piece of an object's text: a literal, or an expression written in brackets.
struct Piece
{
    QString text;
    bool expression = false;
};

/// The pieces of an object's text, in order; false when a bracket is left open
/// (the pieces before it are given).
bool piecesOf(const QString &text, std::vector<Piece> &pieces)
{
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // The scan starts on the opening bracket itself, so depth is 1 right away, and a ']'
        // inside '...' or "..." closes nothing.
        int depth = 0;
        QChar quote;
        qsizetype j = i;
        for (; j < text.size(); ++j) {
            const QChar k = text[j];
            if (!quote.isNull()) {
                if (k == quote)
                    quote = QChar();
            } else if (k == QLatin1Char('"') || k == QLatin1Char('\'')) {
                quote = k;
            } else if (k == QLatin1Char('[')) {
                ++depth;
            } else if (k == QLatin1Char(']') && --depth == 0) {
                break;
            }
        }
        // An unclosed bracket ends the scan; the literal gathered since the last expression is not
        // pushed.
        if (j >= text.size())
            return false;
        if (!literal.isEmpty()) {
            pieces.push_back({literal, false});
            literal.clear();
        }
        // The expression keeps its text without the outer brackets; inner ones stay.
        pieces.push_back({text.mid(i + 1, j - i - 1), true});
        i = j + 1;
    }
    if (!literal.isEmpty())
        pieces.push_back({literal, false});
    return true;
}

struct Part
{
    // A literal when expr is -1, otherwise an index into Impl::exprs.
    QString literal;
    int expr = -1;
};

struct Obj
{
    const ReportObject *object = nullptr;
    std::vector<Part> parts;
    // visible and value are indices into Impl::exprs, or -1 when the object has no such
    // expression.
    int visible = -1;
    int value = -1;               // check box and picture from data
    bool single = false;          // a text of one expression alone, whose number or date its items keep
    PreparedItem blank;           // what every item of the object starts from: its band, place and look
    // Keyed by the date's serial, so each distinct date is formatted once per object.
    QHash<double, QString> dates; // the texts of the dates met, by serial: a column repeats its dates
};

struct BandRt
{
    const Band *band = nullptr;
    int visible = -1;
    int condition = -1;
    ReportDataSource *source = nullptr;
    std::vector<Obj> objects;
    // The band's visibility and its objects' expressions; a group header's condition is not listed
    // here.
    std::vector<int> exprs; // every expression of the band, for resetting its totals
};

struct Block
{
    int master = -1;
    std::vector<int> groups;  // headers, outer first
    // footers[i] closes groups[i], so both run outer first; they are filled from the bands after
    // the data footer, innermost group first.
    std::vector<int> footers; // footers of groups[i], -1 when none
    std::vector<int> details;
    int dataFooter = -1;
    // An index into Impl::snapshots; blocks whose masters read the same source share one entry.
    int snapshot = -1; // where the master's row is kept for the footers; -1 when no footer follows
};

/// The row of a master band's source that its footers read after a break (the
/// source has moved on): the values of the fields they read.
struct Snapshot
{
    const ReportDataSource *source = nullptr;
    bool everyField = false; // a band printed after a break may read any field
    std::vector<int> fields; // positions in the source's fields() kept
    std::vector<int> slotOf; // a position in fields() -> its place in values, -1 when not kept
    std::vector<QVariant> values;
    bool taken = false;

    // Registers a position once. Example: keep(3) then keep(1) gives fields {3, 1} and slotOf {-1,
    // 1, -1, 0}. Negative positions, as given for unknown field names, are ignored.
    void keep(int field)
    {
        if (field < 0)
            return;
        if (slotOf.size() <= static_cast<size_t>(field))
            slotOf.resize(static_cast<size_t>(field) + 1, -1);
        if (slotOf[static_cast<size_t>(field)] >= 0)
            return;
        slotOf[static_cast<size_t>(field)] = static_cast<int>(fields.size());
        fields.push_back(field);
        values.resize(fields.size());
    }
    const QVariant *find(int field) const
    {
        // Nothing is found before the first takeSnapshot, so reads fall back to the source's
        // current row.
        if (!taken || field < 0 || static_cast<size_t>(field) >= slotOf.size() ||
            slotOf[static_cast<size_t>(field)] < 0)
            return nullptr;
        return &values[static_cast<size_t>(slotOf[static_cast<size_t>(field)])];
    }
};

struct PageRt
{
    const Page *page = nullptr;
    std::vector<BandRt> bands;
    std::vector<Block> blocks;
    std::vector<int> order; // what the main walk meets: blocks (index) in layout order
    // Indexed by band: the expressions with totals whose feedBand is that band, each added to once
    // per row the band prints.
    std::vector<std::vector<int>> fed; // per band: the expressions whose totals its rows feed
    qsizetype widestBand = 0;          // the most objects a band of the page holds
    int title = -1, pageHeader = -1, pageFooter = -1, columnHeader = -1, columnFooter = -1, summary = -1;
};
} // namespace

// Invalid and null values give empty text. A Currency uses FormatFloat. Dates use the format, or
// with none DateToStr when the time part is zero and DateTimeToStr otherwise. Integers and doubles
// without a format use plain conversions, a bool gives "Vrai" or "Faux", and bytes give nothing.
QString formatValue(const QVariant &value, const QString &format)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.metaType() == QMetaType::fromType<Currency>())
        return FormatFloat(format, value.value<Currency>());
    DateTime date;
    bool isDate = false;
    if (value.metaType() == QMetaType::fromType<DateTime>()) {
        date = value.value<DateTime>();
        isDate = true;
    } else if (value.typeId() == QMetaType::QDate) {
        date = DateTime::fromDate(value.toDate());
        isDate = true;
    } else if (value.typeId() == QMetaType::QDateTime) {
        date = DateTime::fromDateTime(value.toDateTime());
        isDate = true;
    }
    if (isDate) {
        if (date.isNull())
            return {};
        if (!format.isEmpty())
            return FormatDateTime(format, date);
        return date.timePart().serial() == 0 ? DateToStr(date) : DateTimeToStr(date);
    }
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return format.isEmpty() ? FloatToStr(value.toDouble()) : FormatFloat(format, value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return format.isEmpty() ? QString::number(value.toLongLong())
                                : FormatFloat(format, static_cast<long double>(value.toLongLong()));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("Vrai") : QStringLiteral("Faux");
    case QMetaType::QByteArray:
        return {};
    case QMetaType::QString: {
        // A memo's RTF prints as its words in a plain text.
        const QString text = value.toString();
        return isRichText(text) ? richTextToPlain(text) : text;
    }
    default:
        return value.toString();
    }
}

// Holds the compiled layout and the state of one walk. Compiled expressions receive *this as their
// scope, so they see the current page, line, total and snapshot through the overrides below.
struct ReportPreparer::Impl : ExpressionScope
{
    const Report &report;
    const DataSourceRegistry &sources;
    const ReportExpressions &expressions;
    std::function<bool(int, int)> progress;

    std::vector<Expr> exprs;
    // Each distinct total argument of a data band is evaluated once per row,
    // however many footers total it (a line's, its group's and the grand total).
    QHash<std::pair<std::pair<int, int>, QString>, int> argumentSlots; // (page, band), argument -> slot
    int compilingPage = 0;
    std::vector<QVariant> argumentValues;
    // A slot is evaluated again only when its entry differs from fedRow. fedRow is raised before
    // each row, so the initial 0 never matches a row.
    std::vector<quint64> argumentRows; // the row each value was computed for
    quint64 fedRow = 0;
    std::vector<PageRt> pages;

    // The walk.
    PreparedReport out;
    int pass = 1;
    int passCount = 0;
    int total = 0;
    int lineNo = 0;
    // The Expr being evaluated, which aggregate() reads; it is null outside evaluate, and
    // aggregate then gives an invalid value.
    const Expr *current = nullptr;
    bool snapshotActive = false;
    std::vector<Snapshot> snapshots;
    // Expressions that name their sources are read through a lookup made once per name.
    mutable QHash<QString, const ReportDataSource *> sourcesByName;
    QHash<std::pair<const ReportObject *, QString>, double> measured; // millimetres, per object and text
    PageRt *pageRt = nullptr;
    double curYMm = 0;
    double limitMm = 0;
    double bodyTopMm = 0;
    // The row of labels being filled by a data band printed in columns.
    int labelBand = -1;
    int labelColumn = 0;
    double labelTopMm = 0;
    double labelRowMm = 0; // the height of the row's tallest label

    Impl(const Report &r, const DataSourceRegistry &s, const ReportExpressions &e)
        : report(r), sources(s), expressions(e)
    {
    }

    // ExpressionScope
    int page() const override { return static_cast<int>(out.pages.size()); }
    int totalPages() const override { return total; }
    int line() const override { return lineNo; }
    QVariant fieldValue(const QString &source, const QString &field) const override
    {
        auto known = sourcesByName.constFind(source);
        if (known == sourcesByName.constEnd())
            known = sourcesByName.insert(source, sources.find(source));
        const ReportDataSource *cursor = *known;
        if (!cursor)
            return {};
        // While footers print (snapshotActive), a kept field of a snapshotted source reads the row
        // before the break. A field that was not kept falls back to the cursor's current row.
        if (snapshotActive) {
            if (const Snapshot *s = snapshotOf(*cursor)) {
                if (const QVariant *kept = s->find(cursor->fieldIndex(field)))
                    return *kept;
            }
        }
        return cursor->value(field);
    }
    QVariant fieldValueAt(const ReportDataSource &source, int field) const override
    {
        if (snapshotActive) {
            if (const Snapshot *s = snapshotOf(source)) {
                if (const QVariant *kept = s->find(field))
                    return *kept;
            }
        }
        return source.valueAt(field);
    }
    const Snapshot *snapshotOf(const ReportDataSource &source) const
    {
        for (const Snapshot &s : snapshots) {
            if (s.source == &source)
                return &s;
        }
        return nullptr;
    }
    // Example: the rows 10, null and 20 give Sum 30, Count 3, Min 10, Max 20 and Avg 15, because
    // the average divides by valued (2), not count. Avg with no valued row is a zero Currency.
    QVariant aggregate(int index) const override
    {
        if (!current || index < 0 || index >= static_cast<int>(current->totals.size()))
            return {};
        const Accumulator &a = current->totals[static_cast<size_t>(index)];
        switch (current->kinds[static_cast<size_t>(index)]) {
        case AggregateKind::Sum:
            return QVariant::fromValue(a.sum);
        case AggregateKind::Count:
            return a.count;
        case AggregateKind::Min:
            return QVariant::fromValue(a.min);
        case AggregateKind::Max:
            return QVariant::fromValue(a.max);
        case AggregateKind::Avg:
            return QVariant::fromValue(a.valued == 0 ? Currency() : a.sum / a.valued);
        }
        return {};
    }

    // Compilation.
    int compile(const QString &text, const QString &owner, int feedBand)
    {
        QString error;
        std::unique_ptr<CompiledExpression> compiled = expressions.compile(text, sources, error);
        if (!compiled)
            throw Exception(QStringLiteral("%1 : l'expression « %2 » est incorrecte : %3").arg(owner, text, error));
        Expr e;
        e.text = text;
        e.owner = owner;
        e.feedBand = feedBand;
        for (const AggregateCall &call : compiled->aggregates()) {
            std::unique_ptr<CompiledExpression> argument = expressions.compile(call.argument, sources, error);
            if (!argument) {
                throw Exception(
                    QStringLiteral("%1 : l'expression « %2 » est incorrecte : %3").arg(owner, call.argument, error));
            }
            e.arguments.push_back(std::move(argument));
            e.kinds.push_back(call.kind);
            const auto key = std::make_pair(std::make_pair(compilingPage, feedBand), call.argument.trimmed());
            auto slot = argumentSlots.constFind(key);
            if (slot == argumentSlots.constEnd())
                slot = argumentSlots.insert(key, static_cast<int>(argumentSlots.size()));
            e.argumentIds.push_back(*slot);
        }
        e.totals.resize(e.kinds.size());
        e.compiled = std::move(compiled);
        exprs.push_back(std::move(e));
        return static_cast<int>(exprs.size()) - 1;
    }

    // Each bracketed piece is compiled in order and its index appended to bandExprs. An unclosed
    // bracket is reported only after the pieces before it compiled, so their errors come first.
    std::vector<Part> splitText(const QString &text, const QString &owner, int feedBand, std::vector<int> &bandExprs)
    {
        std::vector<Piece> pieces;
        const bool closed = piecesOf(text, pieces);
        std::vector<Part> parts;
        for (const Piece &piece : pieces) {
            if (!piece.expression) {
                parts.push_back({piece.text, -1});
                continue;
            }
            const int e = compile(piece.text, owner, feedBand);
            bandExprs.push_back(e);
            parts.push_back({{}, e});
        }
        if (!closed)
            throw Exception(
                QStringLiteral("%1 : le texte « %2 » ouvre un crochet qu'il ne ferme pas.").arg(owner, text));
        return parts;
    }

    static QString objectOwner(const ReportObject &o) { return QStringLiteral("L'objet « %1 »").arg(o.name); }
    static QString bandOwner(const Band &b) { return QStringLiteral("La bande « %1 »").arg(b.name); }

    // Rebuilds everything from the layout, so prepare can be called again. The sources are first
    // told which fields will be read. Each page then takes three loops: find blocks and feed
    // bands, record single bands, then compile bands and objects.
    void compileAll()
    {
        expectFieldsRead(report, sources, expressions);
        exprs.clear();
        argumentSlots.clear();
        pages.clear();
        snapshots.clear();
        sourcesByName.clear();
        for (const Page &page : report.pages) {
            compilingPage = static_cast<int>(pages.size());
            const size_t firstExpr = exprs.size();
            PageRt rt;
            rt.page = &page;
            const int count = static_cast<int>(page.bands.size());
            // Structure first: which data band feeds the totals of each band.
            std::vector<int> feed(static_cast<size_t>(count), -1);
            // Bands outside any block (title, page header and footer, column bands, summary) total
            // over this first master's rows, or over none when the page has no master band.
            int firstMaster = -1;
            for (int i = 0; i < count; ++i) {
                const Band &b = page.bands[i];
                if (b.kind != BandKind::MasterData)
                    continue;
                if (firstMaster < 0)
                    firstMaster = i;
                Block block;
                block.master = i;
                // Group headers are only those right above the master. Example: [GH A, GH B,
                // Master, Detail, DataFooter, GF B, GF A] gives groups {0, 1}, details {3},
                // dataFooter 4 and footers {6, 5}.
                int g = i - 1;
                while (g >= 0 && page.bands[g].kind == BandKind::GroupHeader)
                    --g;
                for (int h = g + 1; h < i; ++h)
                    block.groups.push_back(h);
                int k = i + 1;
                while (k < count && page.bands[k].kind == BandKind::DetailData)
                    block.details.push_back(k++);
                if (k < count && page.bands[k].kind == BandKind::DataFooter)
                    block.dataFooter = k++;
                block.footers.assign(block.groups.size(), -1);
                for (size_t level = block.groups.size(); level > 0 && k < count; --level) {
                    if (page.bands[k].kind != BandKind::GroupFooter)
                        break;
                    block.footers[level - 1] = k++;
                }
                for (int h : block.groups)
                    feed[static_cast<size_t>(h)] = i;
                for (int f : block.footers) {
                    if (f >= 0)
                        feed[static_cast<size_t>(f)] = i;
                }
                // A detail band totals its own rows, while every other band of the block totals
                // the master's rows.
                for (int d : block.details)
                    feed[static_cast<size_t>(d)] = d;
                if (block.dataFooter >= 0)
                    feed[static_cast<size_t>(block.dataFooter)] = i;
                feed[static_cast<size_t>(i)] = i;
                rt.order.push_back(static_cast<int>(rt.blocks.size()));
                rt.blocks.push_back(std::move(block));
            }
            for (int i = 0; i < count; ++i) {
                const Band &b = page.bands[i];
                switch (b.kind) {
                case BandKind::ReportTitle:
                    rt.title = i;
                    break;
                case BandKind::PageHeader:
                    rt.pageHeader = i;
                    break;
                case BandKind::PageFooter:
                    rt.pageFooter = i;
                    break;
                case BandKind::ColumnHeader:
                    rt.columnHeader = i;
                    break;
                case BandKind::ColumnFooter:
                    rt.columnFooter = i;
                    break;
                case BandKind::Summary:
                    rt.summary = i;
                    break;
                default:
                    break;
                }
                // When a page holds several bands of one of these kinds, the last one is kept.
                if (feed[static_cast<size_t>(i)] < 0)
                    feed[static_cast<size_t>(i)] = firstMaster;
            }
            for (int i = 0; i < count; ++i) {
                const Band &b = page.bands[i];
                const int feedBand = feed[static_cast<size_t>(i)];
                BandRt band;
                band.band = &b;
                if (b.kind == BandKind::MasterData || b.kind == BandKind::DetailData) {
                    // A data band with no source name keeps a null source and prints once, unfed
                    // by rows; a name the registry lacks throws.
                    if (!b.dataSource.isEmpty()) {
                        band.source = sources.find(b.dataSource);
                        if (!band.source) {
                            throw Exception(QStringLiteral("%1 : la source de données « %2 » n'existe pas.")
                                                .arg(bandOwner(b), b.dataSource));
                        }
                    }
                }
                if (!b.visibleIf.trimmed().isEmpty()) {
                    band.visible = compile(b.visibleIf, bandOwner(b), feedBand);
                    band.exprs.push_back(band.visible);
                }
                if (b.kind == BandKind::GroupHeader) {
                    if (b.condition.trimmed().isEmpty())
                        throw Exception(QStringLiteral("%1 : le groupe n'a pas de condition.").arg(bandOwner(b)));
                    band.condition = compile(b.condition, bandOwner(b), feedBand);
                }
                for (const ReportObject &o : b.objects) {
                    Obj obj;
                    obj.object = &o;
                    obj.blank.kind = o.kind;
                    obj.blank.bandKind = b.kind;
                    obj.blank.band = b.name;
                    obj.blank.name = o.name;
                    obj.blank.rectMm = o.rectMm;
                    obj.blank.style = o.style;
                    obj.blank.font = o.font;
                    obj.blank.fill = o.fill;
                    obj.blank.frame = o.frame;
                    obj.blank.hAlign = o.hAlign;
                    obj.blank.vAlign = o.vAlign;
                    obj.blank.wordWrap = o.wordWrap;
                    if (!o.visibleIf.trimmed().isEmpty()) {
                        obj.visible = compile(o.visibleIf, objectOwner(o), feedBand);
                        band.exprs.push_back(obj.visible);
                    }
                    switch (o.kind) {
                    case ObjectKind::Text:
                    case ObjectKind::RichText:
                    case ObjectKind::Barcode:
                        obj.parts = splitText(o.text, objectOwner(o), feedBand, band.exprs);
                        // Only a Text made of one expression alone lets its items carry the raw
                        // value and format for the spreadsheet export.
                        obj.single = o.kind == ObjectKind::Text && obj.parts.size() == 1 && obj.parts.front().expr >= 0;
                        break;
                    case ObjectKind::CheckBox:
                    case ObjectKind::Picture:
                        if (!o.text.trimmed().isEmpty()) {
                            obj.value = compile(o.text, objectOwner(o), feedBand);
                            band.exprs.push_back(obj.value);
                        }
                        break;
                    default:
                        break;
                    }
                    band.objects.push_back(std::move(obj));
                }
                // Used by startPage to reserve room for the band that may be tried and dropped at
                // a page's end.
                rt.widestBand = std::max(rt.widestBand, b.objects.size());
                rt.bands.push_back(std::move(band));
            }
            // The totals of the page's expressions run over the rows of its own bands.
            rt.fed.resize(rt.bands.size());
            for (size_t e = firstExpr; e < exprs.size(); ++e) {
                // Expressions without aggregates, or on a page without a master band (feedBand
                // -1), are never fed.
                if (!exprs[e].kinds.empty() && exprs[e].feedBand >= 0)
                    rt.fed[static_cast<size_t>(exprs[e].feedBand)].push_back(static_cast<int>(e));
            }
            // Footers read the row before a break: it is kept only where a footer follows.
            for (Block &block : rt.blocks) {
                // A block gets a snapshot only when it has a data footer or a group footer and its
                // master reads a source.
                const bool footed = block.dataFooter >= 0 || std::any_of(block.footers.begin(), block.footers.end(),
                                                                         [](int f) { return f >= 0; });
                const ReportDataSource *source = rt.bands[static_cast<size_t>(block.master)].source;
                if (!footed || !source)
                    continue;
                const auto known = std::find_if(snapshots.begin(), snapshots.end(),
                                                [&](const Snapshot &k) { return k.source == source; });
                block.snapshot = static_cast<int>(known - snapshots.begin());
                if (known == snapshots.end()) {
                    snapshots.emplace_back();
                    snapshots.back().source = source;
                }
            }
            pages.push_back(std::move(rt));
        }
        chooseKeptFields();
    }

    /// The fields of a row before a break that the bands printed after it read: the
    /// footers, and the page's own bands, which a page break among them prints.
    void chooseKeptFields()
    {
        if (snapshots.empty())
            return;
        for (const PageRt &page : pages) {
            for (const BandRt &band : page.bands) {
                switch (band.band->kind) {
                case BandKind::GroupFooter:
                case BandKind::DataFooter:
                case BandKind::PageHeader:
                case BandKind::PageFooter:
                case BandKind::ColumnHeader:
                case BandKind::ColumnFooter:
                    break;
                default:
                    continue;
                }
                for (int e : band.exprs) {
                    const std::optional<QList<FieldUse>> read = exprs[static_cast<size_t>(e)].compiled->fieldsRead();
                    if (!read) {
                        for (Snapshot &k : snapshots)
                            k.everyField = true;
                        return;
                    }
                    for (const FieldUse &use : *read) {
                        // A source name the registry lacks matches no snapshot, since each
                        // snapshot holds a non-null source.
                        const ReportDataSource *source = sources.find(use.source);
                        for (Snapshot &k : snapshots) {
                            if (k.source != source)
                                continue;
                            if (use.field.isEmpty())
                                k.everyField = true;
                            else
                                k.keep(source->fieldIndex(use.field));
                        }
                    }
                }
            }
        }
    }

    // Evaluation.
    QVariant evaluate(int index)
    {
        const Expr &e = exprs[static_cast<size_t>(index)];
        current = &e;
        try {
            QVariant v = e.compiled->evaluate(*this);
            current = nullptr;
            return v;
        } catch (const Exception &error) {
            current = nullptr;
            throw Exception(QStringLiteral("%1 : l'expression « %2 » ne peut pas être évaluée : %3")
                                .arg(e.owner, e.text, error.message()));
        }
    }

    void feed(int band)
    {
        // The slot cache is sized on the first row after compilation, when every slot is known.
        if (argumentValues.size() != static_cast<size_t>(argumentSlots.size())) {
            argumentValues.assign(static_cast<size_t>(argumentSlots.size()), QVariant());
            argumentRows.assign(static_cast<size_t>(argumentSlots.size()), 0);
        }
        ++fedRow;
        for (int fed : pageRt->fed[static_cast<size_t>(band)]) {
            Expr &e = exprs[static_cast<size_t>(fed)];
            for (size_t i = 0; i < e.kinds.size(); ++i) {
                Accumulator &a = e.totals[i];
                // Count is raised before the argument is looked at, so it counts rows with a null
                // argument too, and it never evaluates an argument.
                ++a.count;
                if (e.kinds[i] == AggregateKind::Count)
                    continue;
                const auto slot = static_cast<size_t>(e.argumentIds[i]);
                if (argumentRows[slot] != fedRow) {
                    try {
                        argumentValues[slot] = e.arguments[i]->evaluate(*this);
                    } catch (const Exception &error) {
                        throw Exception(QStringLiteral("%1 : l'expression « %2 » ne peut pas être évaluée : %3")
                                            .arg(e.owner, e.text, error.message()));
                    }
                    argumentRows[slot] = fedRow;
                }
                const QVariant &v = argumentValues[slot];
                // A null argument adds nothing and leaves valued, min and max as they were. Any
                // other value that toCurrency refuses stops the preparation.
                if (v.isNull())
                    continue;
                Currency c;
                if (!toCurrency(v, c)) {
                    throw Exception(QStringLiteral("%1 : l'expression « %2 » totalise « %3 », qui n'est pas un nombre.")
                                        .arg(e.owner, e.text, v.toString()));
                }
                a.sum += c;
                if (a.valued == 0 || c < a.min)
                    a.min = c;
                if (a.valued == 0 || c > a.max)
                    a.max = c;
                ++a.valued;
            }
        }
    }

    // Called after a footer prints, so its totals restart. A group footer thus totals one group,
    // and a column or page footer one page. Totals of bands never reset, such as a summary's, run
    // over the whole walk.
    void resetTotals(const BandRt &band)
    {
        for (int e : band.exprs) {
            for (Accumulator &a : exprs[static_cast<size_t>(e)].totals)
                a = Accumulator();
        }
    }

    void resetAllTotals()
    {
        for (Expr &e : exprs) {
            for (Accumulator &a : e.totals)
                a = Accumulator();
        }
    }

    // Called after each master row and its details have printed, so at a break the kept values are
    // those of the last row of the closed group.
    void takeSnapshot(const Block &block)
    {
        if (block.snapshot < 0)
            return;
        Snapshot &s = snapshots[static_cast<size_t>(block.snapshot)];
        const ReportDataSource &source = *pageRt->bands[static_cast<size_t>(block.master)].source;
        // everyField is turned into an explicit list of every field at the first take, then
        // cleared, so later takes read only by position.
        if (s.everyField) {
            // Read once, at the first row kept.
            s.everyField = false;
            for (const SourceField &f : source.fields())
                s.keep(source.fieldIndex(f.name));
        }
        for (size_t i = 0; i < s.fields.size(); ++i)
            s.values[i] = source.valueAt(s.fields[i]);
        s.taken = true;
    }

    // Pages.
    bool fits(double heightMm) const { return curYMm + heightMm <= limitMm + FitToleranceMm; }

    /// The text of a value (of that type id) in the object's format.
    static QString textOf(Obj &obj, const QVariant &value, int type)
    {
        // Dates, often repeated down a column, are formatted once per distinct serial through
        // obj.dates; other values are formatted every time.
        if (type != dateTimeType())
            return formatValue(value, obj.object->format);
        const double serial = value.value<DateTime>().serial();
        auto known = obj.dates.constFind(serial);
        if (known == obj.dates.constEnd())
            known = obj.dates.insert(serial, formatValue(value, obj.object->format));
        return *known;
    }

    /// Lays the band's objects at the end of the current page, the band's top left
    /// at (xMm, yMm) in the page's body (millimetres); gives the band's height.
    double buildBand(BandRt &band, double xMm, double yMm)
    {
        QList<PreparedItem> &items = out.pages.last().items;
        const double left = pageRt->page->leftMarginMm + xMm;
        double heightMm = band.band->heightMm;
        for (Obj &obj : band.objects) {
            const ReportObject &o = *obj.object;
            if (obj.visible >= 0 && !truthy(evaluate(obj.visible)))
                continue;
            PreparedItem &item = items.emplaceBack(obj.blank);
            switch (o.kind) {
            case ObjectKind::Text:
            case ObjectKind::RichText:
                for (const Part &p : obj.parts) {
                    if (p.expr < 0) {
                        item.text += p.literal;
                        continue;
                    }
                    const QVariant value = evaluate(p.expr);
                    const int type = value.typeId();
                    // A rich-text object keeps a memo's RTF whole, for its painter.
                    item.text += o.kind == ObjectKind::RichText && type == QMetaType::QString
                                     ? value.toString()
                                     : textOf(obj, value, type);
                    // The raw number or date is kept only for a single-expression Text, and a null
                    // date is not kept.
                    if (obj.single && isNumberOrDate(value, type)) {
                        item.value = value;
                        item.format = o.format;
                    }
                }
                // The measured height only grows the item, never shrinks it. Rich text, and texts
                // whose one-line estimate gives zero or less, are measured in full. The result is
                // cached by object and text in measured, which prepare keeps between the two
                // passes.
                if (o.stretch) {
                    // Most texts surely fit on one line; the others are measured once,
                    // the second pass meeting the texts of the first.
                    double needed = o.kind == ObjectKind::Text
                                        ? oneLineHeightMm(item.text, item.font, o.rectMm.width(), o.wordWrap)
                                        : 0;
                    if (needed <= 0) {
                        const auto key = std::make_pair(&o, item.text);
                        auto known = measured.constFind(key);
                        if (known == measured.constEnd()) {
                            known =
                                measured.insert(key, measureTextHeightMm(item.text, item.font, o.rectMm.width(),
                                                                         o.wordWrap, o.kind == ObjectKind::RichText));
                        }
                        needed = *known;
                    }
                    if (needed > item.rectMm.height())
                        item.rectMm.setHeight(needed);
                }
                break;
            case ObjectKind::Barcode: {
                for (const Part &p : obj.parts)
                    item.text += p.expr >= 0 ? formatValue(evaluate(p.expr), o.format) : p.literal;
                item.barcode = o.barcode;
                BarcodeSymbol symbol;
                QString error;
                // The symbol is built only to check the text can be coded; a failure throws with
                // the object's name.
                if (!encodeBarcode(o.barcode, item.text, symbol, error))
                    throw Exception(objectOwner(o) + QStringLiteral(" : ") + error);
                break;
            }
            case ObjectKind::CheckBox:
                item.checked = obj.value >= 0 && truthy(evaluate(obj.value));
                break;
            case ObjectKind::Picture:
                // With no expression the embedded bytes are used. Otherwise the expression's value
                // becomes bytes, and a value that is not bytes yields QVariant's conversion.
                item.picture = obj.value >= 0 ? evaluate(obj.value).toByteArray() : o.picture;
                break;
            default:
                break;
            }
            // Read before the translate, while the rectangle is still in band coordinates.
            heightMm = std::max(heightMm, item.rectMm.bottom());
            item.rectMm.translate(left, yMm);
        }
        return heightMm;
    }

    /// Takes back the items laid on the current page from that one on (a band that
    /// goes to the next page).
    void dropItems(qsizetype from)
    {
        QList<PreparedItem> &items = out.pages.last().items;
        // Removes the items from that index to the end of the last page.
        items.remove(from, items.size() - from);
    }

    /// Prints the band at the current place, on a new page when it does not fit.
    void printBand(int index, bool mayBreak = true)
    {
        // -1 stands for a band the page lacks, so callers pass single-band indices unchecked.
        if (index < 0)
            return;
        BandRt &band = pageRt->bands[static_cast<size_t>(index)];
        const int columns = band.band->columns;
        const bool labels =
            columns > 1 && (band.band->kind == BandKind::MasterData || band.band->kind == BandKind::DetailData);
        // Any band other than the label band in progress ends its row of labels, even when that
        // band turns out to be hidden.
        if (!labels || labelBand != index)
            endLabelRow();
        if (band.visible >= 0 && !truthy(evaluate(band.visible)))
            return;
        if (labels) {
            printLabel(index, mayBreak);
            return;
        }
        const qsizetype start = out.pages.last().items.size();
        double height = buildBand(band, 0, curYMm);
        // The band is tried in place first. It moves to a new page only when breaking is allowed
        // and the page already holds body content. A band taller than an empty body is left to
        // overflow there rather than loop. It is rebuilt after the break so page-dependent
        // expressions see the new page.
        if (mayBreak && !fits(height) && curYMm > bodyTopMm + FitToleranceMm) {
            dropItems(start);
            newPage();
            height = buildBand(band, 0, curYMm);
        }
        curYMm += height;
    }

    /// A data band in columns prints its rows side by side, across the page and
    /// then down: each row of labels as high as its tallest label.
    void printLabel(int index, bool mayBreak)
    {
        // Example: A4 portrait with 10 mm margins gives a 190 mm body, so 3 columns are 63.33 mm
        // wide.
        const Page &page = *pageRt->page;
        BandRt &band = pageRt->bands[static_cast<size_t>(index)];
        const double columnWidthMm =
            (page.widthMm() - page.leftMarginMm - page.rightMarginMm) / band.band->columns; // millimetres
        const qsizetype start = out.pages.last().items.size();
        double heightMm = buildBand(band, labelColumn * columnWidthMm, labelColumn == 0 ? curYMm : labelTopMm);
        // Only the first label of a row can break the page; later labels go on the same row at
        // labelTopMm whatever their height.
        if (labelColumn == 0) {
            if (mayBreak && !fits(heightMm) && curYMm > bodyTopMm + FitToleranceMm) {
                dropItems(start);
                newPage();
                heightMm = buildBand(band, 0, curYMm);
            }
            labelBand = index;
            labelTopMm = curYMm;
            labelRowMm = 0;
        }
        labelRowMm = std::max(labelRowMm, heightMm);
        // curYMm follows the bottom of the row's tallest label so far, so a band printed after a
        // short row starts below all of it.
        curYMm = labelTopMm + labelRowMm;
        if (++labelColumn == band.band->columns)
            endLabelRow();
    }

    /// The next label starts a new row (any other band printed ends the row).
    void endLabelRow()
    {
        labelBand = -1;
        labelColumn = 0;
    }

    void startPage(bool first)
    {
        // A row of labels never continues across pages.
        endLabelRow();
        const Page &page = *pageRt->page;
        PreparedPage prepared;
        prepared.widthMm = page.widthMm();
        prepared.heightMm = page.heightMm();
        // Pages of a long report hold about as many items as the one before, and
        // the last band tried on it before it goes to the next page.
        if (!out.pages.isEmpty())
            prepared.items.reserve(out.pages.last().items.size() + pageRt->widestBand);
        out.pages.append(std::move(prepared));
        // The page is appended before progress hears of it, so progress receives its 1-based
        // number and the pass. False stops the preparation with Abort.
        if (progress && !progress(static_cast<int>(out.pages.size()), pass))
            throw Abort();
        curYMm = page.topMarginMm;
        // The body ends above the page footer and the column footer, at their layout heights, so
        // they always have room.
        limitMm = page.heightMm() - page.bottomMarginMm;
        if (pageRt->pageFooter >= 0)
            limitMm -= pageRt->bands[static_cast<size_t>(pageRt->pageFooter)].band->heightMm;
        if (pageRt->columnFooter >= 0)
            limitMm -= pageRt->bands[static_cast<size_t>(pageRt->columnFooter)].band->heightMm;
        // bodyTopMm stays at the top margin while the headers print and moves below them
        // afterwards. The headers never break, and a later band never breaks a page that holds
        // only headers.
        bodyTopMm = curYMm;
        printBand(pageRt->pageHeader, false);
        if (first)
            printBand(pageRt->title, false);
        printBand(pageRt->columnHeader, false);
        bodyTopMm = curYMm;
    }

    void endPage()
    {
        const Page &page = *pageRt->page;
        // The column footer prints right where the body ended, and the page footer at a fixed
        // place above the bottom margin. Each resets its totals, so they cover one page.
        if (pageRt->columnFooter >= 0) {
            printBand(pageRt->columnFooter, false);
            resetTotals(pageRt->bands[static_cast<size_t>(pageRt->columnFooter)]);
        }
        if (pageRt->pageFooter >= 0) {
            const BandRt &footer = pageRt->bands[static_cast<size_t>(pageRt->pageFooter)];
            curYMm = page.heightMm() - page.bottomMarginMm - footer.band->heightMm;
            printBand(pageRt->pageFooter, false);
            resetTotals(footer);
        }
    }

    void newPage()
    {
        endPage();
        startPage(false);
    }

    // A detail band without a source prints once without feeding totals. With one, it runs over
    // all the source's rows for each master row. line() counts from 1 within the details and is
    // restored to the master's line after them.
    void runDetail(int index)
    {
        BandRt &band = pageRt->bands[static_cast<size_t>(index)];
        if (!band.source) {
            printBand(index);
            return;
        }
        const int masterLine = lineNo;
        int detailLine = 0;
        for (band.source->first(); !band.source->eof(); band.source->next()) {
            lineNo = ++detailLine;
            feed(index);
            printBand(index);
        }
        lineNo = masterLine;
    }

    void runBlock(const Block &block)
    {
        BandRt &master = pageRt->bands[static_cast<size_t>(block.master)];
        snapshotActive = false;
        if (!master.source) {
            lineNo = 1;
            feed(block.master);
            printBand(block.master);
            for (int d : block.details)
                runDetail(d);
            return;
        }
        ReportDataSource &cursor = *master.source;
        const size_t levels = block.groups.size();
        // The groups' values on this row and on the row before, swapped at each row.
        QVariantList values(static_cast<qsizetype>(levels));
        QVariantList previous(static_cast<qsizetype>(levels));
        bool first = true;
        int masterLine = 0;
        for (cursor.first(); !cursor.eof(); cursor.next()) {
            // rowChanged, when set, is called on each row before the group conditions are
            // evaluated.
            if (cursor.rowChanged)
                cursor.rowChanged();
            // Conditions are evaluated with snapshotActive off, so they read the new row.
            for (size_t g = 0; g < levels; ++g)
                values[static_cast<qsizetype>(g)] =
                    evaluate(pageRt->bands[static_cast<size_t>(block.groups[g])].condition);
            size_t level = 0;
            if (!first) {
                // Finds the outermost group whose value changed. Example: conditions (A, B) going
                // from (1, x) to (1, y) give level 1, so only B's footer closes and only B's
                // header prints again.
                while (level < levels &&
                       values[static_cast<qsizetype>(level)] == previous[static_cast<qsizetype>(level)])
                    ++level;
                closeGroups(block, level);
            }
            for (size_t g = level; g < levels; ++g) {
                const int header = block.groups[g];
                // A header asking for a new page breaks before it, except on the first row.
                if (!first && pageRt->bands[static_cast<size_t>(header)].band->newPageOnBreak)
                    newPage();
                printBand(header);
            }
            lineNo = ++masterLine;
            feed(block.master);
            printBand(block.master);
            for (int d : block.details)
                runDetail(d);
            takeSnapshot(block);
            values.swap(previous);
            first = false;
        }
        // An empty source prints no header, footer or data footer at all.
        if (first)
            return;
        closeGroups(block, 0);
        snapshotActive = true;
        printBand(block.dataFooter);
        if (block.dataFooter >= 0)
            resetTotals(pageRt->bands[static_cast<size_t>(block.dataFooter)]);
        snapshotActive = false;
    }

    /// Prints the footers of the groups from the innermost down to level, on the
    /// values of the row before the break.
    void closeGroups(const Block &block, size_t level)
    {
        snapshotActive = true;
        for (size_t g = block.groups.size(); g > level; --g) {
            const int footer = block.footers[g - 1];
            if (footer >= 0) {
                printBand(footer);
                resetTotals(pageRt->bands[static_cast<size_t>(footer)]);
            }
        }
        snapshotActive = false;
    }

    // Resets the output, every total and the snapshots, but keeps what compileAll built, so the
    // second pass repeats the first with TotalPages known. Each layout page starts on a new
    // prepared page carrying its title, and line() restarts at 0 on it.
    void run()
    {
        out = PreparedReport();
        out.name = report.fileName;
        resetAllTotals();
        for (Snapshot &s : snapshots)
            s.taken = false;
        for (PageRt &page : pages) {
            pageRt = &page;
            lineNo = 0;
            startPage(true);
            for (int b : page.order)
                runBlock(page.blocks[static_cast<size_t>(b)]);
            printBand(page.summary);
            endPage();
        }
        pageRt = nullptr;
    }
};

ReportPreparer::ReportPreparer(const Report &report, const DataSourceRegistry &sources,
                               const ReportExpressions &expressions)
    : d(std::make_unique<Impl>(report, sources, expressions))
{
}

// Tells each source, before compilation, which of its fields the layout names. A data band's
// source with no field named is told an empty list. A text whose fields the host cannot tell, or
// that leaves a bracket open, makes every source of the registry expect every field (nullopt).
// Names are passed as met, repeats included.
void expectFieldsRead(const Report &report, const DataSourceRegistry &sources, const ReportExpressions &expressions)
{
    struct Told
    {
        bool everyField = false;
        QStringList names;
    };
    std::vector<std::pair<ReportDataSource *, Told>> told;
    const auto toldOf = [&](ReportDataSource *source) -> Told & {
        for (auto &[s, t] : told) {
            if (s == source)
                return t;
        }
        told.emplace_back(source, Told());
        return told.back().second;
    };
    bool unknown = false;
    const auto read = [&](const QString &text) {
        if (unknown || text.trimmed().isEmpty())
            return;
        const std::optional<QList<FieldUse>> uses = expressions.fieldsNamed(text);
        if (!uses) {
            unknown = true;
            return;
        }
        for (const FieldUse &use : *uses) {
            if (ReportDataSource *source = sources.find(use.source)) {
                Told &t = toldOf(source);
                if (use.field.isEmpty())
                    t.everyField = true;
                else
                    t.names.append(use.field);
            }
        }
    };
    for (const Page &page : report.pages) {
        for (const Band &b : page.bands) {
            if ((b.kind == BandKind::MasterData || b.kind == BandKind::DetailData) && !b.dataSource.isEmpty()) {
                if (ReportDataSource *source = sources.find(b.dataSource))
                    toldOf(source);
            }
            read(b.visibleIf);
            if (b.kind == BandKind::GroupHeader)
                read(b.condition);
            for (const ReportObject &o : b.objects) {
                read(o.visibleIf);
                switch (o.kind) {
                case ObjectKind::Text:
                case ObjectKind::RichText:
                case ObjectKind::Barcode: {
                    std::vector<Piece> pieces;
                    if (!piecesOf(o.text, pieces))
                        unknown = true;
                    for (const Piece &piece : pieces) {
                        if (piece.expression)
                            read(piece.text);
                    }
                    break;
                }
                case ObjectKind::CheckBox:
                case ObjectKind::Picture:
                    read(o.text);
                    break;
                default:
                    break;
                }
            }
        }
    }
    if (unknown) {
        for (const DataSourceRegistry::Entry &entry : sources.entries()) {
            if (entry.source)
                entry.source->expectFields(std::nullopt);
        }
        return;
    }
    for (auto &[source, t] : told)
        source->expectFields(t.everyField ? std::nullopt : std::optional<QStringList>(t.names));
}

ReportPreparer::~ReportPreparer() = default;

void ReportPreparer::setProgress(std::function<bool(int page, int pass)> progress)
{
    // Called with each new page's 1-based number and the pass (1 or 2); returning false stops
    // prepare with Abort.
    d->progress = std::move(progress);
}

PreparedReport ReportPreparer::prepare()
{
    d->compileAll();
    // With TotalPages used, the first pass runs with a total of 0 and the second with the first
    // pass's page count. Example: a first pass of 12 pages makes the second show 12.
    const bool twoPasses =
        std::any_of(d->exprs.begin(), d->exprs.end(), [](const Expr &e) { return e.compiled->usesTotalPages(); });
    d->pass = 1;
    d->total = 0;
    d->passCount = 1;
    // measured lives only through this call; it is shared by both passes, so the second reuses the
    // first's measures.
    d->measured.clear();
    d->run();
    if (twoPasses) {
        d->total = static_cast<int>(d->out.pages.size());
        d->pass = 2;
        d->passCount = 2;
        d->run();
    }
    d->measured.clear();
    return std::move(d->out);
}

int ReportPreparer::passes() const
{
    // 0 before prepare, then 1 or 2 for the last preparation.
    return d->passCount;
}

} // namespace rz::report
