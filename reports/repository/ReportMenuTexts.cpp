#include "reports/repository/ReportMenuTexts.h"

namespace rz {

ReportMenuTexts reportMenuTexts(const QString &description, const QString &longDescription, bool folder)
{
    const QChar bar = u'|';
    ReportMenuTexts texts;
    texts.toolbar = description.section(bar, 0, 0);
    texts.menu = description.section(bar, -1);
    // A folder's long description is never shown: its hint is its menu text.
    texts.hint = folder || longDescription.isEmpty() ? texts.menu : longDescription;
    return texts;
}

} // namespace rz
