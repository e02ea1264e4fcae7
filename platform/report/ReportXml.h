#pragma once

#include "platform/report/PreparedReport.h"
#include "platform/report/ReportModel.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace rz::report {

/// Our layouts and style sheets are versioned XML, stored as they are in the folder's
/// layout blob and in files of their own extensions. A reader refuses, with a French
/// message naming it, a format it does not know and a version newer than its own;
/// files of the old report engine cannot be read and the message says so.
///
/// Notes for layout authors: in the expression language AND and OR bind as tightly
/// as "*", so comparisons inside a condition need parentheses: "(<A."X"> > 0) AND (<A."Y"> = 1)".
namespace xml {
constexpr int ReportVersion = 1;
constexpr int StyleSheetVersion = 1;
constexpr int PreparedReportVersion = 1;
inline QString reportRoot()
{
    return QStringLiteral("RizaReport");
}
inline QString styleSheetRoot()
{
    return QStringLiteral("RizaStyleSheet");
}
inline QString preparedReportRoot()
{
    return QStringLiteral("RizaPreparedReport");
}
} // namespace xml

/// The extension of our layout files and its filter caption.
inline QString reportExtension()
{
    return QStringLiteral("rzr");
}
inline QString reportFilter()
{
    return QStringLiteral("Etats (*.rzr)");
}
inline QString styleSheetExtension()
{
    return QStringLiteral("rzs");
}
inline QString styleSheetFilter()
{
    return QStringLiteral("Styles (*.rzs)");
}

QByteArray writeReport(const Report &report);
/// Raises rz::Exception on anything but a layout of a version this program reads.
Report readReport(const QByteArray &data);
QByteArray writeStyleSheet(const StyleSheet &sheet);
StyleSheet readStyleSheet(const QByteArray &data);
/// Prepared pages, every item with its look and its value, so that they read back
/// equal to what was written (PreparedReportFile.h puts them in a file).
QByteArray writePreparedReport(const PreparedReport &report);
PreparedReport readPreparedReport(const QByteArray &data);

/// Files: a file that cannot be written leaves no half file behind (rz::Exception).
Report loadReportFile(const QString &path);
void saveReportFile(const QString &path, const Report &report);
StyleSheet loadStyleSheetFile(const QString &path);
void saveStyleSheetFile(const QString &path, const StyleSheet &sheet);

/// Writes the bytes whole or not at all (rz::writeFileAtomically); raises rz::Exception
/// "Impossible d'enregistrer le fichier ..." otherwise.
void saveFile(const QString &path, const QByteArray &bytes);

} // namespace rz::report
