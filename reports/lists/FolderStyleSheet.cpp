/*
 * Loads a folder's applicable style sheet by name from the report-layout table, and installs a
 * list-printing hook that applies that sheet to each report before it is prepared. The hook calls
 * its two callbacks every time it runs, so it follows whichever folder and preference are current
 * at print time. It does nothing when there is no report, no connected folder, or no name
 * callback.
 */
#include "reports/lists/FolderStyleSheet.h"

#include "framework/lists/ZEPHList.h"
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
    // An empty name returns an empty sheet without touching the database.
    if (name.isEmpty())
        return {};
    const QVariant layout = Query::scalar(connection,
                                          QStringLiteral("SELECT Layout FROM IM_SysReportLayout WHERE TypeObjet = ? "
                                                         "AND FeuillesStylesApplicables = 1 AND Description = ?"),
                                          {StyleSheetObject, name});
    const QByteArray bytes = layout.toByteArray();
    // An empty layout yields an empty sheet instead of being handed to the reader.
    if (bytes.isEmpty())
        return {};
    return report::readStyleSheet(bytes);
}

void installFolderStyleSheetHook(std::function<Connection *()> connection, std::function<QString()> sheetName)
{
    TZEPHFullList::SetDefaultConfigReport([connection = std::move(connection),
                                           sheetName = std::move(sheetName)](TZEPHFullList *, report::Report *report) {
        // An empty connection callback counts as no folder, so the hook stays inert until one is
        // given.
        Connection *folder = connection ? connection() : nullptr;
        if (!report || !folder || !folder->isConnected() || !sheetName)
            return;
        // The sheet is read anew for every report, so a changed preference or folder takes effect
        // at the next print.
        report::applyActiveSheet(*report, loadFolderStyleSheet(*folder, sheetName()));
    });
}

} // namespace rz
