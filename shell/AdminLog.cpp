#include "shell/AdminLog.h"

namespace rz {

void AdminLogLines::writeLine(const QString &line, bool title)
{
    m_lines.append(line);
    if (title)
        m_titles.append(line);
}

void AdminLogLines::clear()
{
    m_lines.clear();
    m_titles.clear();
}

} // namespace rz
