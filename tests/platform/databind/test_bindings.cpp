// Editors bound to fields: both ways, read-only and required, exact amounts,
// null dates, lookup lists.
#include "platform/core/MessageBox.h"
#include "platform/databind/DBControls.h"
#include "platform/databind/DBLineEdits.h"
#include "platform/databind/DBLookupComboBox.h"
#include "platform/databind/FieldDataLink.h"
#include "tests/support/KeyEvents.h"
#include "tests/support/data/DataSetTestSupport.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace rz;
using namespace rz::test;

namespace {

class Bindings : public GroupingsTest
{
protected:
    Field &field(const char *name) { return ds.fieldByName(QString::fromUtf8(name)); }

    ScriptedMessageBoxes boxes;
};

TEST_F(Bindings, LineEditShowsTheFieldAndFollowsTheCursor)
{
    DBLineEdit edit;
    edit.setDataSet(&ds);
    edit.setDataField(QStringLiteral("libellé"));
    EXPECT_EQ(edit.text(), QStringLiteral("Bâtiments"));
    EXPECT_EQ(edit.maxLength(), 30);
    ds.next();
    EXPECT_EQ(edit.text(), QStringLiteral("Matériel"));
    ds.last();
    EXPECT_EQ(edit.text(), QStringLiteral("Bureaux"));
    // A change made elsewhere shows at once.
    ds.edit();
    field("Libellé").setAsString(QStringLiteral("Bureaux neufs"));
    EXPECT_EQ(edit.text(), QStringLiteral("Bureaux neufs"));
    ds.cancel();
    EXPECT_EQ(edit.text(), QStringLiteral("Bureaux"));
    ds.close();
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_FALSE(edit.hasBoundField());
}

TEST_F(Bindings, TypingPutsTheDataSetInEditAndWritesTheField)
{
    DBLineEdit edit;
    edit.setDataSet(&ds);
    edit.setDataField(QStringLiteral("Libellé"));
    pressKey(&edit, Qt::Key_End);
    typeText(&edit, QStringLiteral(" 'Sud'"));
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    EXPECT_EQ(field("Libellé").asString(), QStringLiteral("Bâtiments 'Sud'"));
    EXPECT_EQ(edit.text(), QStringLiteral("Bâtiments 'Sud'"));
    ds.post();
    EXPECT_EQ(ds.changeCount(), 1);
}

TEST_F(Bindings, AnEditRefusedByItsHookLeavesTheFieldAndShowsItAgain)
{
    ds.beforeEdit = [](DataSet &) { throw Abort(); };
    DBLineEdit edit;
    edit.setDataSet(&ds);
    edit.setDataField(QStringLiteral("Libellé"));
    typeText(&edit, QStringLiteral("x"));
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(edit.text(), QStringLiteral("Bâtiments"));
    EXPECT_TRUE(boxes.shown().isEmpty()); // the silent abort shows nothing
}

TEST_F(Bindings, ReadOnlyFieldsAndDataSetsRefuseTyping)
{
    DBLineEdit edit;
    edit.setDataSet(&ds);
    edit.setDataField(QStringLiteral("Libellé"));
    EXPECT_FALSE(edit.isReadOnly());
    EXPECT_FALSE(edit.fieldReadOnly());

    field("Libellé").setReadOnly(true);
    EXPECT_TRUE(edit.isReadOnly());
    EXPECT_TRUE(edit.fieldReadOnly());
    typeText(&edit, QStringLiteral("x"));
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(field("Libellé").asString(), QStringLiteral("Bâtiments"));

    field("Libellé").setReadOnly(false);
    EXPECT_FALSE(edit.isReadOnly());
    ds.setReadOnly(true);
    EXPECT_TRUE(edit.isReadOnly());
    typeText(&edit, QStringLiteral("x"));
    EXPECT_EQ(ds.state(), DataSetState::Browse);

    // The other editors too.
    DBCheckBox check;
    check.setDataSet(&ds);
    check.setDataField(QStringLiteral("Id_Type"));
    const bool before = check.isChecked();
    check.click();
    EXPECT_EQ(check.isChecked(), before);
    EXPECT_EQ(ds.state(), DataSetState::Browse);
}

TEST_F(Bindings, RequiredIsTold)
{
    DBDecimalEdit edit;
    edit.setDataSet(&ds);
    edit.setDataField(QStringLiteral("Montant"));
    EXPECT_TRUE(edit.hasBoundField());
    EXPECT_FALSE(edit.fieldRequired());
    field("Montant").setRequired(true);
    EXPECT_TRUE(edit.fieldRequired());
}

TEST_F(Bindings, DecimalEditShowsAndWritesExactAmountsWithItsDecimals)
{
    source.rows()[0][3] = money("1234567.5");
    ds.refresh();
    DBDecimalEdit edit;
    edit.setDataSet(&ds);
    edit.setDataField(QStringLiteral("Montant"));
    EXPECT_EQ(edit.text(), QStringLiteral("1 234 567,50"));
    edit.setDecimals(3);
    EXPECT_EQ(edit.text(), QStringLiteral("1 234 567,500"));
    edit.setDecimals(2);

    edit.selectAll();
    typeText(&edit, QStringLiteral("0,1"));
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    typeText(&edit, QStringLiteral("9"));
    typeText(&edit, QStringLiteral("9")); // a third decimal is refused
    EXPECT_EQ(edit.text(), QStringLiteral("0,19"));
    EXPECT_EQ(field("Montant").asCurrency().ticks(), 1900);

    // Either separator, thousands typed with spaces, no float on the way.
    edit.selectAll();
    typeText(&edit, QStringLiteral("9 007 199 254 740.99"));
    EXPECT_EQ(field("Montant").asCurrency(), Currency::parse(QStringLiteral("9007199254740.99")));
    edit.selectAll();
    typeText(&edit, QStringLiteral("-12.3"));
    EXPECT_EQ(field("Montant").asCurrency(), Currency::parse(QStringLiteral("-12.30")));
    edit.selectAll();
    typeText(&edit, QStringLiteral("abc"));
    EXPECT_EQ(field("Montant").asCurrency(), Currency::parse(QStringLiteral("-12.30")));

    // A separator typed first does not empty the field on its way.
    edit.selectAll();
    typeText(&edit, QStringLiteral(","));
    EXPECT_FALSE(field("Montant").isNull());
    typeText(&edit, QStringLiteral("5"));
    EXPECT_EQ(field("Montant").asCurrency(), Currency::parse(QStringLiteral("0.5")));

    // Emptied: null.
    edit.selectAll();
    pressKey(&edit, Qt::Key_Delete);
    EXPECT_TRUE(field("Montant").isNull());
    ds.post();
    ds.last();
    EXPECT_TRUE(edit.text().isEmpty()); // a null amount shows nothing
}

// A text no amount reads (a letter for a digit, digits beyond what an amount
// holds) stays in the editor, is told with the name of its field when the
// editor is left, keeps the focus there and is never posted.
TEST_F(Bindings, AnUnreadableAmountRefusesToBeLeft)
{
    const char *const typedTexts[] = {"85OO", "85,OO", "99999999999999999999"};
    for (const char *typedText : typedTexts) {
        SCOPED_TRACE(typedText);
        ScriptedMessageBoxes shown;
        QWidget window;
        auto *label = new QLabel(QStringLiteral("Montant HT:"), &window);
        auto *edit = new DBDecimalEdit(&window);
        auto *other = new QLineEdit(&window);
        label->setBuddy(edit);
        edit->setDataSet(&ds);
        edit->setDataField(QStringLiteral("Montant"));
        ds.first();
        const QVariant before = field("Montant").value();
        edit->setFocus();
        edit->selectAll();
        typeText(edit, QString::fromUtf8(typedText));
        EXPECT_EQ(edit->text(), QString::fromUtf8(typedText)); // no key vanished
        ASSERT_TRUE(edit->hasPendingText());

        other->setFocus();
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(edit, &leave);
        const QString message =
            QStringLiteral("'%1' n'est pas une valeur numérique correcte pour le champ 'Montant HT'")
                .arg(QString::fromUtf8(typedText));
        EXPECT_EQ(shown.texts(), QStringList{message});
        EXPECT_EQ(window.focusWidget(), edit);
        EXPECT_EQ(edit->text(), QString::fromUtf8(typedText));
        try {
            ds.post();
            ADD_FAILURE() << "posted";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), message);
        }
        EXPECT_EQ(ds.state(), DataSetState::Edit);
        EXPECT_EQ(ds.changeCount(), 0);
        ds.cancel();
        EXPECT_EQ(field("Montant").value(), before);
    }
}

TEST_F(Bindings, MaskedEditWritesTheMaskedTextOrNothing)
{
    DBMaskEdit edit;
    edit.setEditMask(QStringLiteral("AAA-000;_"));
    edit.setDataSet(&ds);
    edit.setDataField(QStringLiteral("Libellé"));
    edit.selectAll();
    pressKey(&edit, Qt::Key_Delete);
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    EXPECT_TRUE(field("Libellé").asString().isEmpty()); // not "-"
    pressKey(&edit, Qt::Key_Home);
    typeText(&edit, QStringLiteral("ABC123"));
    EXPECT_EQ(field("Libellé").asString(), QStringLiteral("ABC-123"));
}

TEST_F(Bindings, NullableDateClearsToNullAndTakesOnlyPossibleDates)
{
    DBDateEdit edit;
    edit.setDataSet(&ds);
    edit.setDataField(QStringLiteral("DateDébut"));
    EXPECT_EQ(edit.text(), QStringLiteral("01/01/2024"));
    edit.clearDate();
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    EXPECT_TRUE(field("DateDébut").isNull());
    EXPECT_TRUE(edit.text().isEmpty());

    typeText(&edit, QStringLiteral("29/02/2024"));
    EXPECT_EQ(field("DateDébut").asDateTime(), DateTime::encodeDate(2024, 2, 29));

    edit.selectAll();
    typeText(&edit, QStringLiteral("31/02/2023"));
    EXPECT_EQ(field("DateDébut").asDateTime(), DateTime::encodeDate(2024, 2, 29)); // refused
    EXPECT_EQ(edit.text(), QStringLiteral("31/02/2023"));                         // kept to correct
    // Another editor writing its field leaves the text to correct in place.
    DBLineEdit label;
    label.setDataSet(&ds);
    label.setDataField(QStringLiteral("Libellé"));
    typeText(&label, QStringLiteral("x"));
    EXPECT_EQ(edit.text(), QStringLiteral("31/02/2023"));
    emit edit.editingFinished();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().text, QStringLiteral("'31/02/2023' n'est pas une date correcte"));
    EXPECT_EQ(edit.text(), QStringLiteral("31/02/2023"));
    edit.selectAll();
    typeText(&edit, QStringLiteral("1/3/2024"));
    EXPECT_FALSE(edit.hasPendingText());
    EXPECT_EQ(field("DateDébut").asDateTime(), DateTime::encodeDate(2024, 3, 1));
    edit.selectAll();
    typeText(&edit, QStringLiteral("1/3"));
    emit edit.editingFinished();
    EXPECT_EQ(boxes.texts().last(), QStringLiteral("Date incomplète : saisissez la date sous la forme jj/mm/aaaa"));
    EXPECT_THROW(ds.post(), Exception); // the incomplete text is not dropped for the last date
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    edit.selectAll();
    typeText(&edit, QStringLiteral("1/3/2024"));
    ds.post();
    EXPECT_EQ(field("DateDébut").asDateTime(), DateTime::encodeDate(2024, 3, 1));

    ds.next();
    EXPECT_TRUE(edit.text().isEmpty()); // the second row has no date
}

// A date typed as its digits alone takes its separators; what is not a whole
// date keeps the messages of a date typed with them.
TEST_F(Bindings, DateTypedAsDigitsAlone)
{
    const struct
    {
        const char *typed;
        const char *message; // null: taken
        const char *shown;   // the box once its date is read again
    } cases[] = {
        {"01032025", nullptr, "01/03/2025"},
        {"29022024", nullptr, "29/02/2024"},
        {"31122030", nullptr, "31/12/2030"},
        {"1/3/2025", nullptr, "01/03/2025"},
        {"31022023", "'31/02/2023' n'est pas une date correcte", "31022023"},
        {"0103", "Date incomplète : saisissez la date sous la forme jj/mm/aaaa", "0103"},
        {"010325", "Date incomplète : saisissez la date sous la forme jj/mm/aaaa", "010325"},
        {"0103202", "Date incomplète : saisissez la date sous la forme jj/mm/aaaa", "0103202"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        ds.first();
        ds.edit();
        field("DateDébut").setAsDateTime(DateTime::encodeDate(2000, 1, 1));
        {
            DBDateEdit edit;
            edit.setDataSet(&ds);
            edit.setDataField(QStringLiteral("DateDébut"));
            edit.selectAll();
            typeText(&edit, QString::fromUtf8(c.typed));
            EXPECT_EQ(edit.text(), QString::fromUtf8(c.typed)); // every digit typed stays
            const qsizetype before = boxes.shown().size();
            emit edit.editingFinished();
            if (c.message) {
                ASSERT_EQ(boxes.shown().size(), before + 1);
                EXPECT_EQ(boxes.texts().last(), QString::fromUtf8(c.message));
                EXPECT_EQ(field("DateDébut").asDateTime(), DateTime::encodeDate(2000, 1, 1));
            } else {
                EXPECT_EQ(boxes.shown().size(), before);
                EXPECT_EQ(field("DateDébut").asDateTime().toDate().toString(QStringLiteral("dd/MM/yyyy")),
                          QString::fromUtf8(c.shown));
                edit.dataLink().reload();
            }
            EXPECT_EQ(edit.text(), QString::fromUtf8(c.shown));
        }
        ds.cancel();
    }
}

// An editor holding a text its field does not take refuses the post with its
// message; the last value the field took is not posted in its place.
TEST_F(Bindings, AHeldTextRefusesThePost)
{
    struct Case
    {
        const char *field;
        const char *typed;
        const char *message;
        const char *corrected;
    };
    const Case cases[] = {
        {"DateDébut", "31/02/2023", "'31/02/2023' n'est pas une date correcte", "28/02/2023"},
        {"DateDébut", "1/3", "Date incomplète : saisissez la date sous la forme jj/mm/aaaa", "1/3/2023"},
        {"Montant", "-", "'-' n'est pas une valeur numérique correcte", "-4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const bool isDate = QString::fromUtf8(c.field) == QStringLiteral("DateDébut");
        std::unique_ptr<DBEditBase> edit;
        if (isDate)
            edit = std::make_unique<DBDateEdit>();
        else
            edit = std::make_unique<DBDecimalEdit>();
        edit->setDataSet(&ds);
        edit->setDataField(QString::fromUtf8(c.field));
        ds.first();
        ds.edit();
        field("Libellé").setAsString(QStringLiteral("changé")); // another field typed first
        const QVariant before = field(c.field).value();

        edit->selectAll();
        typeText(edit.get(), QString::fromUtf8(c.typed));
        ASSERT_TRUE(edit->hasPendingText());
        EXPECT_EQ(ds.state(), DataSetState::Edit);
        try {
            ds.post();
            ADD_FAILURE() << "posted";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(ds.state(), DataSetState::Edit);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed)); // kept to correct
        EXPECT_THROW(ds.next(), Exception);                 // a move posts: refused too
        EXPECT_EQ(ds.recNo(), 1);
        EXPECT_EQ(ds.changeCount(), 0);

        edit->selectAll();
        typeText(edit.get(), QString::fromUtf8(c.corrected));
        EXPECT_FALSE(edit->hasPendingText());
        ds.post();
        EXPECT_EQ(ds.state(), DataSetState::Browse);
        EXPECT_NE(field(c.field).value(), before);
        ds.cancelUpdates();
    }

    // Once the editor is gone, nothing holds the post back.
    {
        DBDateEdit edit;
        edit.setDataSet(&ds);
        edit.setDataField(QStringLiteral("DateDébut"));
        edit.selectAll();
        typeText(&edit, QStringLiteral("3"));
        EXPECT_TRUE(edit.hasPendingText());
    }
    ds.edit();
    field("Libellé").setAsString(QStringLiteral("posé"));
    ds.post();
    EXPECT_EQ(ds.changeCount(), 1);
}

TEST_F(Bindings, LookupComboWritesTheKeyAndShowsSeveralFields)
{
    MemoryRowSource typesSource({{QStringLiteral("Id_Type"), FieldType::Integer},
                                 {QStringLiteral("Code"), FieldType::String, 5},
                                 {QStringLiteral("Libellé"), FieldType::String, 30}});
    typesSource.addRow({id(1), text("IMM"), text("Immobilisations")});
    typesSource.addRow({id(2), text("L'AM"), text("Locations")});
    DataSet types;
    types.setRowSource(&typesSource);
    types.open();

    DBLookupComboBox combo;
    combo.setLookup(&types, QStringLiteral("Id_Type"), QStringLiteral("Code;Libellé"));
    combo.setDataSet(&ds);
    combo.setDataField(QStringLiteral("Id_Type"));
    ASSERT_EQ(combo.count(), 3); // the empty item and two rows
    EXPECT_EQ(combo.itemText(2), QStringLiteral("L'AM - Locations"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("IMM - Immobilisations"));
    ds.setRecNo(3);
    EXPECT_EQ(combo.currentText(), QStringLiteral("L'AM - Locations"));

    ds.first();
    emit combo.activated(2);
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    EXPECT_EQ(field("Id_Type").asInteger(), 2);
    EXPECT_EQ(combo.currentText(), QStringLiteral("L'AM - Locations"));
    emit combo.activated(0);
    EXPECT_TRUE(field("Id_Type").isNull());
    EXPECT_EQ(combo.currentIndex(), 0);

    // The list follows its source.
    types.append();
    types.fieldByName(QStringLiteral("Id_Type")).setAsInteger(3);
    types.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("CB"));
    types.fieldByName(QStringLiteral("Libellé")).setAsString(QStringLiteral("Crédit-bail"));
    types.post();
    EXPECT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(3), QStringLiteral("CB - Crédit-bail"));

    types.close();
    EXPECT_FALSE(combo.hasBoundField()); // a lookup list needs an open source
}

TEST_F(Bindings, CheckBoxMemoAndSpinBoxWriteTheirFields)
{
    MemoryRowSource src({{QStringLiteral("Id"), FieldType::Integer},
                         {QStringLiteral("Actif"), FieldType::Boolean},
                         {QStringLiteral("Notes"), FieldType::Memo},
                         {QStringLiteral("Durée"), FieldType::Integer}});
    src.addRow({id(1), QVariant(true), text("ligne 1\nligne 2"), id(60)});
    src.addRow({id(2), QVariant(), QVariant(), QVariant()});
    DataSet table;
    table.setRowSource(&src);
    table.open();

    DBCheckBox check;
    check.setDataSet(&table);
    check.setDataField(QStringLiteral("Actif"));
    DBMemo memo;
    memo.setDataSet(&table);
    memo.setDataField(QStringLiteral("Notes"));
    DBSpinBox spin;
    spin.setRange(0, 999);
    spin.setDataSet(&table);
    spin.setDataField(QStringLiteral("Durée"));

    EXPECT_TRUE(check.isChecked());
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("ligne 1\nligne 2"));
    EXPECT_EQ(spin.value(), 60);

    check.click();
    EXPECT_EQ(table.state(), DataSetState::Edit);
    EXPECT_FALSE(table.fieldByName(QStringLiteral("Actif")).asBoolean());
    memo.setPlainText(QStringLiteral("autre"));
    EXPECT_EQ(table.fieldByName(QStringLiteral("Notes")).asString(), QStringLiteral("autre"));
    spin.setValue(72);
    EXPECT_EQ(table.fieldByName(QStringLiteral("Durée")).asInteger(), 72);
    table.post();

    table.next();
    EXPECT_FALSE(check.isChecked());
    EXPECT_TRUE(memo.toPlainText().isEmpty());
    EXPECT_TRUE(spin.text().isEmpty()); // null shows nothing
    EXPECT_EQ(table.state(), DataSetState::Browse);
}

TEST_F(Bindings, AnUnexpectedErrorLeavesTheLinkFollowingItsField)
{
    QObject editor;
    int reloads = 0;
    bool failReload = false;
    FieldDataLink link(&editor, [&] {
        ++reloads;
        if (failReload)
            throw std::runtime_error("display failed");
    });
    link.setDataSet(&ds);
    link.setFieldName(QStringLiteral("Libellé"));

    // An error that is not the program's own goes on to the caller...
    EXPECT_THROW(link.tryWrite([](Field &) { throw std::runtime_error("disk full"); }, nullptr), std::runtime_error);
    ds.cancel();
    reloads = 0;
    ds.next();
    EXPECT_GT(reloads, 0) << "...and the link still shows the field afterwards";

    failReload = true;
    EXPECT_THROW(link.reload(), std::runtime_error);
    EXPECT_FALSE(link.isLoading());
    failReload = false;
    reloads = 0;
    ds.next();
    EXPECT_GT(reloads, 0);
}

} // namespace
