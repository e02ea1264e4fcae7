/*
 * Fetches a named style sheet's stored layout with a single parameterized scalar query and parses
 * it into a report::StyleSheet. applyFolderStyleSheet then passes that sheet to the report. An
 * empty name or an empty layout gives a default-constructed sheet, and that sheet is passed on in
 * the same way.
 */
#include "reports/binding/FolderStyleSheet.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/report/ReportModel.h"
#include "platform/report/ReportXml.h"

namespace rz {

namespace {
/// The layout objects that are style sheets.
constexpr int StyleSheetObject = 2;
} // namespace

report::StyleSheet loadFolderStyleSheet(Connection &connection, const QString &name)
{
    if (name.isEmpty())
        return {};
    const QVariant layout = Query::scalar(connection,
                                          QStringLiteral("SELECT Layout FROM IM_SysReportLayout WHERE TypeObjet = ? "
                                                         "AND FeuillesStylesApplicables = 1 AND Description = ?"),
                                          {StyleSheetObject, name});
    const QByteArray bytes = layout.toByteArray();
    if (bytes.isEmpty())
        return {};
    return report::readStyleSheet(bytes);
}

void applyFolderStyleSheet(report::Report &report, Connection &connection, const QString &sheetName)
{
    // Without a connection nothing is queried, and the report keeps its own styles.
    if (!connection.isConnected())
        return;
    report::applyActiveSheet(report, loadFolderStyleSheet(connection, sheetName));
}

} // namespace rz
