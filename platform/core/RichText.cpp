#include "platform/core/RichText.h"

#include "platform/core/RtfReader.h"

#include <vector>

namespace rz {

namespace {

/// The plain text of a document: paragraphs and line breaks as "\n", the
/// text of hidden groups (tables included) left out.
class PlainTextReader : public RtfReader
{
public:
    explicit PlainTextReader(const QString &text) : RtfReader(text) {}

    QString text()
    {
        readAll();
        return m_out;
    }

protected:
    void character(QChar c) override
    {
        if (!m_hidden)
            m_out.append(c);
    }
    void paragraph() override { character(u'\n'); }
    void destination(const QString &word) override
    {
        if (word == u"*" || word == u"fonttbl" || word == u"colortbl" || isHiddenDestination(word))
            m_hidden = true;
    }
    void groupOpened() override { m_stack.push_back(m_hidden); }
    void groupClosed() override
    {
        if (!m_stack.empty()) {
            m_hidden = m_stack.back();
            m_stack.pop_back();
        }
    }

private:
    QString m_out;
    std::vector<bool> m_stack; // hidden state of the enclosing groups
    bool m_hidden = false;
};

} // namespace

bool isRichText(const QString &text)
{
    return text.trimmed().startsWith(QStringLiteral("{\\rtf"));
}

QString richTextToPlain(const QString &text)
{
    if (!isRichText(text))
        return text;
    return PlainTextReader(text).text();
}

} // namespace rz
