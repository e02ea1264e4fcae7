#include "platform/core/MessageBox.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/ColorComboBox.h"
#include "platform/ui/HelpFile.h"
#include "platform/ui/PercentEdit.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/WindowPlacement.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <set>

namespace {

using rz::ColorComboBox;
using rz::Currency;
namespace cl = rz::TColors;

TEST(NamedColors, EveryListedColourHasOneValueAndAName)
{
    EXPECT_EQ(rz::standardColors().size(), 16);
    EXPECT_EQ(rz::extendedColors().size(), 4);
    EXPECT_EQ(rz::systemColors().size(), 30);
    std::set<qint32> values;
    for (const QList<rz::NamedColor> *list : {&rz::standardColors(), &rz::extendedColors(), &rz::systemColors()})
        for (const rz::NamedColor &c : *list) {
            EXPECT_TRUE(values.insert(c.value).second) << c.value;
            EXPECT_FALSE(c.name.isEmpty()) << c.value;
            EXPECT_EQ(rz::isSystemColor(c.value), list == &rz::systemColors()) << qPrintable(c.name);
        }
    EXPECT_EQ(rz::colorName(cl::clRed), QStringLiteral("Rouge"));
    EXPECT_EQ(rz::colorName(cl::clInfoBk), QStringLiteral("Fond des info-bulles"));
    EXPECT_EQ(rz::colorName(0x123456), QString());
}

/// A combo whose colour dialog answers from a queue (nullopt: cancelled) and counts its openings.
class ScriptedColorCombo : public ColorComboBox
{
public:
    QList<std::optional<QColor>> answers;
    QList<QColor> asked;

protected:
    std::optional<QColor> askColor(const QColor &initial) override
    {
        asked << initial;
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
};

TEST(ColorComboBox, StandardExtendedSystemAndCustomValuesRoundTrip)
{
    ColorComboBox combo;
    EXPECT_EQ(combo.itemText(ColorComboBox::CustomIndex), QStringLiteral("Personnalisée..."));
    EXPECT_EQ(combo.count(), 1 + 16 + 4 + 30);
    EXPECT_EQ(combo.colorValue(), cl::clBlack);
    const struct
    {
        qint32 value;
        QString text;
    } cases[] = {
        {cl::clRed, QStringLiteral("Rouge")},
        {cl::clWhite, QStringLiteral("Blanc")},
        {cl::clMoneyGreen, QStringLiteral("Vert d'eau")},
        {cl::clBtnFace, QStringLiteral("Face des boutons")},
        {cl::clInfoBk, QStringLiteral("Fond des info-bulles")},
        {cl::clWindow, QStringLiteral("Fenêtre")},
        {0x563412, QStringLiteral("Personnalisée...")},
        {0x000001, QStringLiteral("Personnalisée...")},
        {cl::clSystem | 25, QStringLiteral("Personnalisée...")}, // an unlisted system colour stays one
    };
    for (const auto &c : cases) {
        combo.setColorValue(c.value);
        EXPECT_EQ(combo.colorValue(), c.value) << c.value;
        EXPECT_EQ(combo.currentText(), c.text) << c.value;
        EXPECT_EQ(combo.color(), rz::colorFromTColor(c.value, combo.palette())) << c.value;
    }
    // A system colour is kept as such, not as the colour it shows today.
    combo.setColorValue(cl::clBtnFace);
    EXPECT_TRUE(rz::isSystemColor(combo.colorValue()));
}

TEST(ColorComboBox, SignalsEachChangeOfValue)
{
    ColorComboBox combo;
    QList<qint32> seen;
    QObject::connect(&combo, &ColorComboBox::colorValueChanged, [&](qint32 v) { seen << v; });
    combo.setColorValue(cl::clRed);
    combo.setColorValue(cl::clRed);
    combo.setColorValue(0x111111);
    combo.setColorValue(0x222222); // the custom item stays selected, its colour changes
    combo.setColorValue(0x222222);
    EXPECT_EQ(seen, (QList<qint32>{cl::clRed, 0x111111, 0x222222}));
}

TEST(ColorComboBox, ACustomColourComesFromTheColourDialog)
{
    ScriptedColorCombo combo;
    combo.setColorValue(cl::clBlue);
    combo.answers = {QColor(0x12, 0x34, 0x56), QColor(255, 0, 0), std::nullopt};
    EXPECT_TRUE(combo.PickCustomColor());
    EXPECT_EQ(combo.asked.last(), QColor(0, 0, 255)); // starts from the current colour
    EXPECT_EQ(combo.colorValue(), 0x563412);
    EXPECT_EQ(combo.currentIndex(), ColorComboBox::CustomIndex);
    EXPECT_TRUE(combo.PickCustomColor()); // a listed colour selects its item
    EXPECT_EQ(combo.currentText(), QStringLiteral("Rouge"));
    EXPECT_FALSE(combo.PickCustomColor()); // cancelled
    EXPECT_EQ(combo.colorValue(), cl::clRed);
}

TEST(ColorComboBox, TheRealColourDialogIsAskedWithTheCurrentColour)
{
    ColorComboBox combo;
    combo.setColorValue(0x00FF00 /* lime */);
    QColor initial;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        initial = dialog->currentColor();
        dialog->setCurrentColor(QColor(0xAB, 0xCD, 0xEF));
        dialog->accept();
    });
    EXPECT_TRUE(combo.PickCustomColor());
    EXPECT_EQ(initial, QColor(0, 255, 0));
    EXPECT_EQ(combo.colorValue(), 0xEFCDAB);
}

TEST(ColorComboBox, OnlyAChoiceInTheOpenListAsksForAColour)
{
    QWidget window;
    auto *combo = new ScriptedColorCombo;
    auto *box = new QVBoxLayout(&window);
    box->addWidget(combo);
    window.show();
    combo->setColorValue(cl::clBlack); // item 1, just below the custom item

    // Keys on the closed list move onto the custom colour without a dialog.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(combo, &up);
    EXPECT_EQ(combo->currentIndex(), ColorComboBox::CustomIndex);
    EXPECT_TRUE(combo->asked.isEmpty());

    // Chosen in the open list, it asks; cancelled, the previous choice comes back.
    combo->setColorValue(cl::clRed);
    auto choose = [&](int row) {
        combo->showPopup();
        QAbstractItemView *list = combo->view();
        list->setCurrentIndex(combo->model()->index(row, 0));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(list, &enter);
        QApplication::processEvents();
    };
    choose(ColorComboBox::CustomIndex);
    EXPECT_EQ(combo->asked.size(), 1);
    EXPECT_EQ(combo->colorValue(), cl::clRed);

    combo->answers = {QColor(1, 2, 3)};
    choose(ColorComboBox::CustomIndex);
    EXPECT_EQ(combo->asked.size(), 2);
    EXPECT_EQ(combo->colorValue(), 0x030201);
}

TEST(PercentEdit, ShowsTwoDecimalsAndNothingForZero)
{
    rz::PercentEdit edit;
    EXPECT_EQ(edit.maxLength(), 5);
    const struct
    {
        Currency value;
        QString text;
    } shown[] = {
        {Currency(), QString()},
        {Currency::fromTicks(196000), QStringLiteral("19,60")},
        {Currency::fromTicks(55550), QStringLiteral("5,56")},   // half away from zero
        {Currency::fromTicks(55549), QStringLiteral("5,55")},
        {Currency::fromTicks(999900), QStringLiteral("99,99")},
        {Currency::fromUnits(100), QStringLiteral("99,99")},    // kept within the range
        {Currency::fromUnits(-3), QString()},
        {Currency::fromTicks(49), QString()},                   // rounds to 0
    };
    for (const auto &c : shown) {
        edit.setValue(c.value);
        EXPECT_EQ(edit.text(), c.text) << c.value.toString().toStdString();
    }
}

TEST(PercentEdit, TakesWhatIsTypedWithEitherSeparator)
{
    rz::PercentEdit edit;
    const struct
    {
        QString typed;
        Currency value;
        QString after; // the text once the edit is left
    } typed[] = {
        {QStringLiteral("19,6"), Currency::fromTicks(196000), QStringLiteral("19,60")},
        {QStringLiteral("5.5"), Currency::fromTicks(55000), QStringLiteral("5,50")},
        {QStringLiteral("7,"), Currency::fromUnits(7), QStringLiteral("7,00")},
        {QStringLiteral(",5"), Currency::fromTicks(5000), QStringLiteral("0,50")},
        {QStringLiteral("0"), Currency(), QString()},
        {QString(), Currency(), QString()},
    };
    for (const auto &c : typed) {
        edit.setText(c.typed);
        EXPECT_EQ(edit.value(), c.value) << qPrintable(c.typed);
        emit edit.editingFinished();
        EXPECT_EQ(edit.text(), c.after) << qPrintable(c.typed);
    }
    // The validator refuses what is not such a percentage.
    for (QString bad : {QStringLiteral("123"), QStringLiteral("1,234"), QStringLiteral("a"), QStringLiteral("-1"),
                        QStringLiteral("1,2,3")}) {
        int pos = 0;
        EXPECT_EQ(edit.validator()->validate(bad, pos), QValidator::Invalid) << qPrintable(bad);
    }
}

TEST(PercentEdit, AKeyItCannotTakeIsRefusedWithAMessage)
{
    const struct
    {
        const char *typed;
        QString text;
        int boxes;
    } cases[] = {
        {"250", QStringLiteral("25"), 1},       // a rate of 250 %
        {"19,605", QStringLiteral("19,60"), 1}, // a third decimal
        {"1a5", QStringLiteral("15"), 1},
        {"19,6", QStringLiteral("19,6"), 0},
    };
    for (const auto &c : cases) {
        rz::ScriptedMessageBoxes boxes;
        rz::PercentEdit edit;
        for (const QChar typed : QString::fromLatin1(c.typed)) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(typed));
            QApplication::sendEvent(&edit, &press);
            QCoreApplication::processEvents(); // the box shows after the key
        }
        EXPECT_EQ(edit.text(), c.text) << c.typed;
        EXPECT_EQ(boxes.texts(), QStringList(c.boxes, rz::PercentEdit::RangeMessage)) << c.typed;
    }
}

TEST(HelpFile, AvailableOnlyWithAViewer)
{
    rz::HelpFile::install({});
    EXPECT_FALSE(rz::HelpFile::available());
    EXPECT_FALSE(rz::HelpFile::showContext(10));
    QList<int> shown;
    rz::HelpFile::install([&](int context) { shown << context; });
    EXPECT_TRUE(rz::HelpFile::available());
    EXPECT_TRUE(rz::HelpFile::showContext(10));
    EXPECT_EQ(shown, QList<int>{10});
    rz::HelpFile::install({});
}

TEST(HelpFile, AControlTakesTheContextOfItsNearestParentWithinItsWindow)
{
    QWidget outer;
    rz::setHelpContext(&outer, 1);
    QWidget window(&outer, Qt::Window);
    QWidget page(&window);
    QWidget control(&page);
    EXPECT_EQ(rz::helpContextOf(&control), 0); // the window's owner is not asked
    rz::setHelpContext(&window, 2);
    EXPECT_EQ(rz::helpContextOf(&control), 2);
    rz::setHelpContext(&page, 3);
    EXPECT_EQ(rz::helpContextOf(&control), 3);
    EXPECT_EQ(rz::helpContextOf(nullptr), 0);
}

TEST(WindowPosition, KeptAsLeftAndTop)
{
    QTemporaryDir dir;
    rz::SettingsStore store(dir.filePath(QStringLiteral("Riza.ini")));
    const QString path = QStringLiteral("Dialogue\\");
    EXPECT_FALSE(rz::readWindowPosition(store, path).has_value());
    rz::writeWindowPosition(store, path, QPoint(-20, 35));
    EXPECT_EQ(rz::readWindowPosition(store, path), QPoint(-20, 35));
    EXPECT_EQ(store.readInteger(QStringLiteral("Dialogue\\Left"), 0), -20);
    EXPECT_FALSE(rz::WindowPlacement::read(store, path).isValid()); // no size stored
}

} // namespace
