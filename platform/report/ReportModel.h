#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QColor>

#include "platform/report/Barcode.h"
#include "platform/report/StyleSheet.h"

namespace rz::report {

enum class ObjectKind { Text, RichText, Line, Rectangle, Picture, CheckBox, Barcode };

enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Center, Bottom };

/// One object of a band. Its rectangle is in millimetres from the band's top left.
struct ReportObject
{
    ObjectKind kind = ObjectKind::Text;
    QString name;
    QRectF rectMm;
    /// Text: literal text with "[expression]" parts; RichText: HTML with the same parts;
    /// Barcode: the text coded, with the same parts;
    /// CheckBox: the expression whose truth checks it; Picture: "[Source.Field]"-like
    /// expression giving the image bytes, empty for the embedded picture.
    QString text;
    /// The display format applied to each expression's value (picture for numbers,
    /// date format for dates), empty for the default text.
    QString format;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = false;
    bool stretch = false; // the height grows to the text measured (and its band with it)
    /// The named style; its font, fill and frame replace the object's own when it is found.
    QString style;
    Font font;
    QColor fill; // invalid: no fill
    Frame frame;
    QString visibleIf;  // expression; empty: always shown
    QByteArray picture; // embedded picture (PNG or JPEG bytes)
    BarcodeType barcode = BarcodeType::Code128;
    bool operator==(const ReportObject &) const = default;
};

enum class BandKind {
    ReportTitle,
    PageHeader,
    ColumnHeader,
    GroupHeader,
    MasterData,
    DetailData,
    DataFooter,
    GroupFooter,
    ColumnFooter,
    Summary,
    PageFooter,
};

/// A band. Group headers stand right before the data band they group, outer first;
/// detail bands, the data footer and then the group footers (inner first) right after.
struct Band
{
    BandKind kind = BandKind::MasterData;
    QString name;
    double heightMm = 5; // millimetres
    bool stretch = false;
    QString visibleIf;
    QString dataSource;          // master and detail data bands
    QString condition;           // group header: the expression whose change breaks the group
    bool newPageOnBreak = false; // group header
    int columns = 1;             // data bands printing labels side by side
    QList<ReportObject> objects;
    bool operator==(const Band &) const = default;
};

enum class Orientation { Portrait, Landscape };

struct Page
{
    double paperWidthMm = 210; // millimetres, as held in portrait
    double paperHeightMm = 297;
    Orientation orientation = Orientation::Portrait;
    double leftMarginMm = 10;
    double topMarginMm = 10;
    double rightMarginMm = 10;
    double bottomMarginMm = 10;
    QList<Band> bands;

    double widthMm() const { return orientation == Orientation::Portrait ? paperWidthMm : paperHeightMm; }
    double heightMm() const { return orientation == Orientation::Portrait ? paperHeightMm : paperWidthMm; }
    bool operator==(const Page &) const = default;
};

/// A query written inside a layout; the reports libraries run it on the folder's
/// connection, its parameters bound from expressions.
struct ReportQuery
{
    struct Parameter
    {
        QString name;
        QString expression;
        bool operator==(const Parameter &) const = default;
    };
    QString name;
    QString sql;
    QList<Parameter> parameters;
    bool operator==(const ReportQuery &) const = default;
};

struct Report
{
    /// The description: the caption of the designer and the name offered to save as.
    QString fileName;
    QList<Page> pages = {Page()};
    StyleSheet styles; // the report's own collection
    QList<ReportQuery> queries;

    void clear() { *this = Report(); }
    bool operator==(const Report &) const = default;
};

/// Gives the page the paper, the orientation and the margins of the setup; its
/// bands stay (a page setup, from the preview or the designer, holds none).
void copyPageSetup(Page &page, const Page &setup);

QString bandKindName(BandKind kind);
bool bandKindFromName(const QString &name, BandKind &kind);

} // namespace rz::report

namespace rz::report {

/// The names of the styles the report's objects use, each once, in the order met.
QStringList usedStyleNames(const Report &report);
/// Gives each object that names a style of the report's collection that style's
/// font, fill and frame.
void applyStyles(Report &report);
/// Replaces the report's collection by the sheet and applies it.
void replaceStyles(Report &report, const StyleSheet &sheet);
/// What a preview does with the folder's active sheet: the sheet replaces the
/// report's styles when it defines every style the report's objects use, and a
/// report without styles takes it; an empty sheet, or one missing a used style,
/// leaves the report as it is. Gives true when the sheet was applied.
bool applyActiveSheet(Report &report, const StyleSheet &active);

} // namespace rz::report
