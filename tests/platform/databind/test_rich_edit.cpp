// A rich-text memo bound to a field: the field keeps the RTF, a plain note
// shows as it is, the cursor stays put while the user types.
#include "platform/core/MessageBox.h"
#include "platform/core/RichText.h"
#include "platform/databind/DBRichEdit.h"
#include "platform/ui/RichTextDocument.h"
#include "tests/support/KeyEvents.h"
#include "tests/support/data/DataSetTestSupport.h"

#include <QtGui/QTextCursor>

#include <gtest/gtest.h>

using namespace rz;
using namespace rz::test;

namespace {

class RichEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source.setColumns({{QStringLiteral("Id"), FieldType::Integer, 0, true, false, InUpdate | InWhere | InKey},
                           {QStringLiteral("Note"), FieldType::Memo}});
        source.addRow({id(1), text("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0 Une \\b note\\b0\\par}")});
        source.addRow({id(2), text("texte simple")});
        source.addRow({id(3), QVariant()});
        ds.setRowSource(&source);
        ds.open();
        edit.setDataSet(&ds);
        edit.setDataField(QStringLiteral("Note"));
    }

    QString note() { return ds.fieldByName(QStringLiteral("Note")).asString(); }

    MemoryRowSource source;
    DataSet ds;
    DBRichEdit edit;
    ScriptedMessageBoxes boxes;
};

TEST_F(RichEdit, ShowsRichAndPlainNotesAndFollowsTheCursor)
{
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("Une note"));
    QTextCursor c(edit.document());
    c.setPosition(5);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    EXPECT_FALSE(edit.isReadOnly());
    ds.next();
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("texte simple"));
    ds.next();
    EXPECT_TRUE(edit.document()->isEmpty());
    EXPECT_EQ(ds.state(), DataSetState::Browse); // showing writes nothing
    ds.close();
    EXPECT_TRUE(edit.isReadOnly());
}

TEST_F(RichEdit, TypingWritesRichTextAndKeepsTheCursor)
{
    ds.next(); // the plain note
    edit.moveCursor(QTextCursor::End);
    typeText(&edit, QStringLiteral(" et "));
    pressKey(&edit, Qt::Key_B, Qt::ControlModifier);
    typeText(&edit, QStringLiteral("gras"));
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    EXPECT_TRUE(isRichText(note()));
    EXPECT_EQ(edit.textCursor().position(), int(QStringLiteral("texte simple et gras").size()));

    ds.post();
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("texte simple et gras"));
    QTextDocument stored;
    readRichText(note(), stored);
    EXPECT_EQ(stored.toPlainText(), QStringLiteral("texte simple et gras"));
    QTextCursor c(&stored);
    c.movePosition(QTextCursor::End);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);

    // Emptied, the note is stored empty rather than as an empty document.
    edit.selectAll();
    edit.textCursor().removeSelectedText();
    EXPECT_TRUE(note().isEmpty());
}

} // namespace
