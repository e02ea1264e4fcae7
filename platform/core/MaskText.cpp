#include "platform/core/MaskText.h"

#include "platform/core/FormatSettings.h"

#include <vector>

namespace rz {

namespace {

struct MaskPart
{
    bool literal = false;
    QChar c;
    int caseMode = 0; // -1 lower, 0 as typed, 1 upper
};

// Splits "mask;save;blank" at its last two unescaped semicolons.
void splitMask(const QString &editMask, QString &mask, bool &saveLiterals, QChar &blank)
{
    mask = editMask;
    saveLiterals = true;
    blank = u'_';
    std::vector<qsizetype> separators;
    for (qsizetype i = 0; i < editMask.size(); ++i) {
        if (editMask[i] == u'\\') {
            ++i;
            continue;
        }
        if (editMask[i] == u';')
            separators.push_back(i);
    }
    if (separators.size() >= 2) {
        const qsizetype a = separators[separators.size() - 2];
        const qsizetype b = separators.back();
        mask = editMask.left(a);
        saveLiterals = editMask.mid(a + 1, b - a - 1) != u"0";
        const QString blankText = editMask.mid(b + 1);
        if (!blankText.isEmpty())
            blank = blankText[0];
    } else if (separators.size() == 1) {
        const qsizetype a = separators.back();
        mask = editMask.left(a);
        saveLiterals = editMask.mid(a + 1) != u"0";
    }
}

std::vector<MaskPart> parseMask(const QString &mask)
{
    const FormatSettings &fs = currentFormatSettings();
    std::vector<MaskPart> parts;
    int caseMode = 0;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == u'!')
            continue;
        if (c == u'<' && i + 1 < mask.size() && mask[i + 1] == u'>') {
            caseMode = 0;
            ++i;
            continue;
        }
        if (c == u'<' || c == u'>') {
            caseMode = c == u'>' ? 1 : -1;
            continue;
        }
        MaskPart p;
        p.caseMode = caseMode;
        if (c == u'\\' && i + 1 < mask.size()) {
            p.literal = true;
            p.c = mask[++i];
        } else if (QStringView(u"09#LlAaCc").contains(c)) {
            p.c = c;
        } else {
            p.literal = true;
            p.c = c == u':' ? fs.timeSeparator : (c == u'/' ? fs.dateSeparator : c);
        }
        parts.push_back(p);
    }
    return parts;
}

} // namespace

QString FormatMaskText(const QString &editMask, const QString &value)
{
    QString mask;
    bool saveLiterals = true;
    QChar blank;
    splitMask(editMask, mask, saveLiterals, blank);
    const std::vector<MaskPart> parts = parseMask(mask);
    QString out;
    qsizetype next = 0;
    for (const MaskPart &p : parts) {
        if (p.literal) {
            out += p.c;
            if (saveLiterals && next < value.size() && value[next] == p.c)
                ++next;
            continue;
        }
        if (next < value.size()) {
            QChar c = value[next++];
            if (p.caseMode > 0)
                c = c.toUpper();
            else if (p.caseMode < 0)
                c = c.toLower();
            out += c;
        } else {
            out += blank;
        }
    }
    return out;
}

} // namespace rz
