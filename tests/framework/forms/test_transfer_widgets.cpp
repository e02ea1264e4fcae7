// The pieces the transfer wizards share: the profile row, the separators,
// the date format and the equivalence grid, offscreen.
#include "framework/forms/DateFormatBox.h"
#include "framework/forms/EquivalenceGrid.h"
#include "framework/forms/ProfileBar.h"
#include "framework/forms/SeparatorBox.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <gtest/gtest.h>

namespace rz {
namespace {

template <typename W> W &child(QWidget &parent, const char *name)
{
    W *widget = parent.findChild<W *>(QString::fromLatin1(name));
    EXPECT_TRUE(widget) << name;
    return *widget;
}

TEST(ProfileBar, ButtonsFollowTheTrimmedCodeAndTheListKeepsTheTypedText)
{
    ProfileBar bar;
    QStringList heard;
    QObject::connect(&bar, &ProfileBar::codeChanged, [&](const QString &code) { heard << code; });
    EXPECT_FALSE(child<QPushButton>(bar, "bSaveProfil").isEnabled());
    bar.setCode(QStringLiteral("  "));
    EXPECT_FALSE(child<QPushButton>(bar, "bDeleteProfil").isEnabled());
    bar.setCode(QStringLiteral(" abc "));
    EXPECT_TRUE(child<QPushButton>(bar, "bSaveProfil").isEnabled());
    EXPECT_TRUE(child<QPushButton>(bar, "bDeleteProfil").isEnabled());
    bar.setCodes({QStringLiteral("ABC"), QStringLiteral("XYZ")});
    EXPECT_EQ(bar.code(), QStringLiteral("abc"));
    EXPECT_EQ(heard.last(), QStringLiteral("abc"));
}

TEST(SeparatorBox, OneCharacterEditsFollowTheirRadio)
{
    SeparatorBox box;
    EXPECT_EQ(box.fieldSeparator(), QChar(u'\t'));
    EXPECT_TRUE(box.quoteCharacter().isNull());
    EXPECT_FALSE(child<QLineEdit>(box, "edFieldSep").isEnabled());
    box.setFieldSeparator(u';');
    box.setQuoteCharacter(u'"');
    EXPECT_TRUE(child<QRadioButton>(box, "rbFieldSepOther").isChecked());
    EXPECT_TRUE(child<QLineEdit>(box, "edFieldSep").isEnabled());
    EXPECT_EQ(box.fieldSeparator(), QChar(u';'));
    EXPECT_EQ(box.quoteCharacter(), QChar(u'"'));
    child<QLineEdit>(box, "edFrameSep").clear();
    EXPECT_TRUE(box.quoteChosen());
    EXPECT_TRUE(box.quoteCharacter().isNull());
}

// The list is rebuilt with the separator before the sequence is chosen by
// text: "AAAA/MM/JJ" stays itself (else day and month would swap).
TEST(DateFormatBox, ASequenceWithItsSeparatorComesBack)
{
    DateFormatBox box;
    EXPECT_EQ(box.sequence(), QStringLiteral("JJMMAAAA"));
    box.setFormat(u'/', QStringLiteral("AAAA/MM/JJ"));
    EXPECT_EQ(box.sequence(), QStringLiteral("AAAA/MM/JJ"));
    EXPECT_EQ(box.dateSeparator(), QChar(u'/'));
    child<QLineEdit>(box, "edDateSep").setText(QStringLiteral("-"));
    EXPECT_EQ(box.sequence(), QStringLiteral("AAAA-MM-JJ"));
    box.setFormat(QChar(), QStringLiteral("MMJJAA"));
    EXPECT_EQ(box.sequence(), QStringLiteral("MMJJAA"));
    EXPECT_FALSE(child<QLineEdit>(box, "edDateSep").isEnabled());
}

TEST(EquivalenceGrid, PairsTypedOrChosenComeBack)
{
    EquivalenceGrid grid;
    grid.setPairs({QStringLiteral("ACH")}, {QStringLiteral("HA")});
    EXPECT_FALSE(grid.isModified());
    grid.addPair(EquivalenceGrid::AutresValeurs, QStringLiteral("OD"));
    EXPECT_TRUE(grid.isModified());
    EXPECT_TRUE(grid.hasOtherValues());
    EXPECT_EQ(grid.orgValues(), (QStringList{QStringLiteral("ACH"), EquivalenceGrid::AutresValeurs}));
    EXPECT_EQ(grid.destValues(), (QStringList{QStringLiteral("HA"), QStringLiteral("OD")}));

    // With a pick list, the replacement is chosen in a list.
    grid.setPickList({QStringLiteral("<Vide>"), QStringLiteral("Atelier")}, false);
    grid.setPairs({QStringLiteral("x")}, {QStringLiteral("Atelier")});
    auto *combo = qobject_cast<QComboBox *>(grid.cellWidget(0, 1));
    ASSERT_TRUE(combo);
    QString previous;
    QObject::connect(&grid, &EquivalenceGrid::destinationChosen,
                     [&](QComboBox *, const QString &before) { previous = before; });
    combo->setCurrentText(QStringLiteral("<Vide>"));
    EXPECT_EQ(previous, QStringLiteral("Atelier"));
    EXPECT_EQ(grid.destValues(), QStringList{QStringLiteral("<Vide>")});
    grid.refillPickLists({QStringLiteral("<Vide>"), QStringLiteral("Atelier"), QStringLiteral("Garage")});
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("<Vide>"));
}

// Each column is as wide as its values, the pick list's entries included:
// a narrow grid scrolls rather than cut a replacement.
TEST(EquivalenceGrid, ColumnsAsWideAsTheirValues)
{
    EquivalenceGrid grid;
    grid.resize(240, 200);
    const QString longest = QStringLiteral("Immobilisation incorporelle");
    grid.setPickList({QStringLiteral("<Vide>"), longest, QStringLiteral("Immobilisation corporelle")}, false);
    grid.setPairs({QStringLiteral("Incorporelle"), QStringLiteral("Corporelle")},
                  {longest, QStringLiteral("Immobilisation corporelle")});
    grid.show();
    for (int r = 0; r < grid.rowCount(); ++r) {
        auto *combo = qobject_cast<QComboBox *>(grid.cellWidget(r, 1));
        ASSERT_TRUE(combo);
        EXPECT_GE(grid.columnWidth(1), combo->sizeHint().width()) << r;
    }
    EXPECT_GE(grid.columnWidth(0), grid.fontMetrics().horizontalAdvance(QStringLiteral("Incorporelle")));
    // Wider than its values, the grid gives the rest to the replacements.
    grid.resize(1200, 200);
    EXPECT_EQ(grid.columnWidth(0) + grid.columnWidth(1), grid.viewport()->width());
}

} // namespace
} // namespace rz
