/*
 * Exercises the application options object through its public interface: the one-instance rule,
 * reading and writing the settings store, the confirmation prompts and the application of colours
 * and the desk background to widgets. Each OptionsTest fixture owns one TKVApplicationOptions plus
 * a temporary directory for ini files. Tests attach a SettingsStore with SetAppStorage, call
 * ReadOptions or WriteOptions, then detach it before the store goes out of scope. Prompts are
 * captured by ScriptedMessageBoxes, which supplies the scripted answers and records each box
 * shown. Form tests build widget trees, call ApplyOptionsTo and inspect the resulting palettes and
 * desk state.
 */
#include "framework/forms/KVAppOptions.h"
#include "platform/core/MessageBox.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/DataAwareControl.h"
#include "platform/ui/DeskArea.h"
#include "platform/ui/FormRegistry.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ThrowsWithMessage.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QTableView>

#include <gtest/gtest.h>

namespace {

// Fixture giving each test a fresh temporary directory and the single options object; dir is
// declared first, so the options are destroyed before the directory is removed.
class OptionsTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString iniFile() const { return dir.filePath(QStringLiteral("Riza.ini")); }
    TKVApplicationOptions options;
};

} // namespace

// The object built by the fixture is the registered instance, and building a second one while it
// lives throws and leaves the registration untouched.
TEST_F(OptionsTest, SingleInstance)
{
    EXPECT_EQ(GetKVApplicationOptions(), &options);
    // The helper checks the exception type and the full message text, then hands the exception to
    // the last lambda so its error index can be checked too.
    ASSERT_TRUE(rz::test::throwsWithMessage<EZEPHApplicationOptions>(
        [] { TKVApplicationOptions second; },
        QStringLiteral("Exception de type EZEPHApplicationOptions: Un composant 'ApplicationsOptions' existe déja!"),
        [](const EZEPHApplicationOptions &e) { EXPECT_EQ(e.ErrorIndex(), -99999); }));
    EXPECT_EQ(GetKVApplicationOptions(), &options); // the failed one changed nothing
}

// Without a fixture no instance exists, so the global accessor returns null before the scope and
// again after the object inside it is destroyed.
TEST(OptionsLifetime, NoneWithoutTheObject)
{
    EXPECT_EQ(GetKVApplicationOptions(), nullptr);
    {
        const TKVApplicationOptions options;
        EXPECT_NE(GetKVApplicationOptions(), nullptr);
    }
    EXPECT_EQ(GetKVApplicationOptions(), nullptr);
}

// An empty ini file makes ReadOptions fall back on its defaults for every option.
TEST_F(OptionsTest, ReadsDefaultsFromAnEmptyStore)
{
    rz::SettingsStore store(iniFile());
    options.SetAppStorage(&store);
    // Non-default values are set first, so the checks below prove that reading overwrote them
    // rather than leaving them alone.
    options.SetConfirmDeleteRecord(false);
    options.SetAscSortColor(0);
    options.ReadOptions();
    EXPECT_TRUE(options.ConfirmDeleteRecord());
    EXPECT_FALSE(options.ConfirmInsertRecord());
    EXPECT_FALSE(options.ConfirmUpdateRecord());
    EXPECT_FALSE(options.ConfirmCancelInsertRecord());
    EXPECT_FALSE(options.ConfirmCancelUpdateRecord());
    EXPECT_TRUE(options.ValidRecordOnCloseWindow()); // true when read, false on a new object
    EXPECT_FALSE(options.CloseOnRecordUpdate());
    // The test pairs the stored shortcut 113 with the F2 key sequence; the round trip below pairs
    // 116 with F5.
    EXPECT_EQ(options.HelpDataEntryShortCut(), 113);
    EXPECT_EQ(options.HelpDataEntryKey(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(options.RequiredFieldsColor(), rz::TColors::clInfoBk);
    EXPECT_EQ(options.ReadOnlyFieldsColor(), rz::TColors::clBtnFace);
    EXPECT_TRUE(options.RowsColorAlternate());
    EXPECT_EQ(options.EvenRowListColor(), rz::TColors::clBtnFace);
    EXPECT_EQ(options.OddRowListColor(), rz::TColors::clWindow);
    EXPECT_EQ(options.AscSortColor(), 255);
    EXPECT_EQ(options.DescSortColor(), 16711680);
    EXPECT_FALSE(options.DeskBackGroundProcess());
    EXPECT_EQ(options.DeskBackGroundColor(), 8421504);
    EXPECT_TRUE(options.DeskBackGroundImage().isEmpty());
    EXPECT_FALSE(options.DeskBackGroundImageStreched());
    EXPECT_FALSE(options.AdvancedLayout());
    // The store is a local and the options outlive it, so the pointer is cleared before the store
    // is destroyed.
    options.SetAppStorage(nullptr);
}

// Writes a non-default value for every option, checks the raw ini text, then reads it back into
// the same object.
TEST_F(OptionsTest, RoundTripThroughTheStore)
{
    {
        rz::SettingsStore store(iniFile());
        options.SetAppStorage(&store);
        options.SetConfirmDeleteRecord(false);
        options.SetConfirmInsertRecord(true);
        options.SetConfirmUpdateRecord(true);
        options.SetConfirmCancelInsertRecord(true);
        options.SetConfirmCancelUpdateRecord(true);
        options.SetValidRecordOnCloseWindow(false);
        options.SetCloseOnRecordUpdate(true);
        options.SetHelpDataEntryShortCut(116);
        options.SetRequiredFieldsColor(0x00FFFF);
        options.SetReadOnlyFieldsColor(rz::TColors::clWindow);
        options.SetRowsColorAlternate(false);
        options.SetEvenRowListColor(0x123456);
        options.SetOddRowListColor(0x654321);
        options.SetAscSortColor(0x00FF00);
        options.SetDescSortColor(0x0000FF);
        options.SetDeskBackGroundProcess(true);
        options.SetDeskBackGroundColor(0x400000);
        options.SetDeskBackGroundImage(QStringLiteral("/fonds/bureau.png"));
        options.SetDeskBackGroundImageStreched(true);
        options.SetAdvancedLayout(true);
        options.WriteOptions();
        options.SetAppStorage(nullptr);
    }
    QSettings raw(iniFile(), QSettings::IniFormat);
    // Booleans are written as the upper-case text FALSE, and colours as plain integers.
    EXPECT_EQ(raw.value(QStringLiteral("Options/ConfirmDeleteRecord")).toString(), QStringLiteral("FALSE"));
    EXPECT_EQ(raw.value(QStringLiteral("Options/RowsColorAlternate")).toString(), QStringLiteral("FALSE"));
    EXPECT_EQ(raw.value(QStringLiteral("Options/ReadOnlyFieldsColor")).toInt(), rz::TColors::clWindow);
    // At the top level of the file there is exactly one entry, the Options group.
    EXPECT_EQ(raw.childKeys().size() + raw.childGroups().size(), 1); // everything under "Options"

    // Back to the defaults first, so that every value below comes from the file.
    rz::SettingsStore empty(dir.filePath(QStringLiteral("empty.ini")));
    options.SetAppStorage(&empty);
    // Reading an empty store resets ConfirmDeleteRecord to its default of true, so the false seen
    // after the next read can only come from the written file.
    options.ReadOptions();
    ASSERT_TRUE(options.ConfirmDeleteRecord());
    rz::SettingsStore store(iniFile());
    options.SetAppStorage(&store);
    options.ReadOptions();
    EXPECT_FALSE(options.ConfirmDeleteRecord());
    EXPECT_TRUE(options.ConfirmInsertRecord());
    EXPECT_TRUE(options.ConfirmUpdateRecord());
    EXPECT_TRUE(options.ConfirmCancelInsertRecord());
    EXPECT_TRUE(options.ConfirmCancelUpdateRecord());
    EXPECT_FALSE(options.ValidRecordOnCloseWindow());
    EXPECT_TRUE(options.CloseOnRecordUpdate());
    EXPECT_EQ(options.HelpDataEntryKey(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(options.RequiredFieldsColor(), 0x00FFFF);
    EXPECT_EQ(options.ReadOnlyFieldsColor(), rz::TColors::clWindow);
    EXPECT_FALSE(options.RowsColorAlternate());
    EXPECT_EQ(options.EvenRowListColor(), 0x123456);
    EXPECT_EQ(options.OddRowListColor(), 0x654321);
    EXPECT_EQ(options.AscSortColor(), 0x00FF00);
    EXPECT_EQ(options.DescSortColor(), 0x0000FF);
    EXPECT_TRUE(options.DeskBackGroundProcess());
    EXPECT_EQ(options.DeskBackGroundColor(), 0x400000);
    EXPECT_EQ(options.DeskBackGroundImage(), QStringLiteral("/fonds/bureau.png"));
    EXPECT_TRUE(options.DeskBackGroundImageStreched());
    EXPECT_TRUE(options.AdvancedLayout());
    options.SetAppStorage(nullptr);
}

// With no store attached, ReadOptions does not reset values to their defaults and WriteOptions
// does nothing, so the false set here survives.
TEST_F(OptionsTest, NothingHappensWithoutAStore)
{
    options.SetConfirmDeleteRecord(false);
    options.ReadOptions();
    options.WriteOptions();
    EXPECT_FALSE(options.ConfirmDeleteRecord());
}

namespace {

using Ask = bool (*)(const TKVApplicationOptions &, const QString &);
// One row of the confirmation table: a label for failure messages, the setter for that prompt's
// switch, a call to the matching Confirmed method, the text shown when no message is passed, and
// the expected default button.
struct Confirmation
{
    const char *name;
    // Pointer to a member setter, called as (options.*setSwitch)(on) so one loop can drive each
    // switch.
    void (TKVApplicationOptions::*setSwitch)(bool);
    Ask ask;
    const char *defaultText;
    rz::MessageButton defaultButton; // the one Enter takes
};

// The six confirmation kinds; the texts are compared byte for byte after UTF-8 decoding, so
// accents must match exactly.
const Confirmation kConfirmations[] = {
    {"Delete", &TKVApplicationOptions::SetConfirmDeleteRecord,
     [](const TKVApplicationOptions &o, const QString &m) { return o.DeleteRecordConfirmed(m); },
     "Confirmez-vous la suppression?", rz::MessageButton::No},
    {"Insert", &TKVApplicationOptions::SetConfirmInsertRecord,
     [](const TKVApplicationOptions &o, const QString &m) { return o.InsertRecordConfirmed(m); },
     "Enregistrer la fiche?", rz::MessageButton::Yes},
    {"Update", &TKVApplicationOptions::SetConfirmUpdateRecord,
     [](const TKVApplicationOptions &o, const QString &m) { return o.UpdateRecordConfirmed(m); },
     "Enregistrer les modifications?", rz::MessageButton::Yes},
    {"CancelInsert", &TKVApplicationOptions::SetConfirmCancelInsertRecord,
     [](const TKVApplicationOptions &o, const QString &m) { return o.CancelInsertRecordConfirmed(m); },
     "Abandonner la création en cours?", rz::MessageButton::Yes},
    {"CancelUpdate", &TKVApplicationOptions::SetConfirmCancelUpdateRecord,
     [](const TKVApplicationOptions &o, const QString &m) { return o.CancelUpdateRecordConfirmed(m); },
     "Abandonner les modifications en cours?", rz::MessageButton::Yes},
    {"EditOnDeleted", &TKVApplicationOptions::SetConfirmEditOnDeletedRecord,
     [](const TKVApplicationOptions &o, const QString &m) { return o.EditOnDeletedRecordConfirmed(m); },
     "Vous vous apprêtez à modifier une fiche à supprimer dés que possible. Est ce bien ce que vous souhaitez "
     "faire?",
     rz::MessageButton::Yes},
};

} // namespace

// Runs each confirmation through every switch, inhibition and answer combination, 6 x 2 x 2 x 2 =
// 48 cases.
TEST_F(OptionsTest, ConfirmationMatrix)
{
    for (const Confirmation &c : kConfirmations) {
        for (const bool on : {false, true}) {
            for (const bool inhibited : {false, true}) {
                for (const rz::MessageButton answer : {rz::MessageButton::Yes, rz::MessageButton::No}) {
                    (options.*c.setSwitch)(on);
                    options.SetInhibConfirmMsg(inhibited);
                    rz::ScriptedMessageBoxes boxes({answer});
                    // An empty message selects the default text for that confirmation.
                    const bool result = c.ask(options, {});
                    // A box is shown only when the switch is on and confirmations are not
                    // inhibited; for Delete on, not inhibited, answer No, asks is true and the
                    // result must be false.
                    const bool asks = on && !inhibited;
                    const std::string where = std::string(c.name) + (on ? " on" : " off")
                                              + (inhibited ? " inhibited" : "")
                                              + (answer == rz::MessageButton::Yes ? " Yes" : " No");
                    // When no box is shown the action counts as confirmed, so the result is true
                    // regardless of the scripted answer.
                    EXPECT_EQ(result, !asks || answer == rz::MessageButton::Yes) << where;
                    ASSERT_EQ(boxes.shown().size(), asks ? 1 : 0) << where;
                    if (asks) {
                        EXPECT_EQ(boxes.shown().first().text, QString::fromUtf8(c.defaultText)) << where;
                        EXPECT_EQ(boxes.shown().first().buttons,
                                  rz::MessageButton::Yes | rz::MessageButton::No) << where;
                        EXPECT_EQ(boxes.shown().first().icon, rz::MessageIcon::Question) << where;
                        EXPECT_EQ(boxes.shown().first().defaultButton, c.defaultButton) << where;
                    }
                }
            }
        }
        (options.*c.setSwitch)(true);
        options.SetInhibConfirmMsg(false);
        rz::ScriptedMessageBoxes boxes({rz::MessageButton::Yes});
        // A non-empty message replaces the default text in the box.
        EXPECT_TRUE(c.ask(options, QStringLiteral("Supprimer le journal AC?")));
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Supprimer le journal AC?")}) << c.name;
    }
}

namespace {

// The common base alone, as another program would use it.
class GeneralOptions : public TZEPHCustomApplicationOptions
{
public:
    // Empty overrides satisfy the abstract interface, so only behaviour of the base class is
    // observed.
    void ApplyOptionsTo(QWidget *, bool) override {}
    void ReadOptions() override {}
    void WriteOptions() override {}
};

} // namespace

// The base class has its own prompt texts and caption, and is not registered as the program's
// options.
TEST(GeneralOptions, HaveTheirOwnTexts)
{
    GeneralOptions general;
    EXPECT_EQ(GetKVApplicationOptions(), nullptr); // not the program's class
    general.SetConfirmInsertRecord(true);
    general.SetConfirmUpdateRecord(true);
    rz::ScriptedMessageBoxes boxes;
    // Delete gives a box although only insert and update were switched on, so delete confirmation
    // starts on in the base class.
    general.DeleteRecordConfirmed();
    general.InsertRecordConfirmed();
    general.UpdateRecordConfirmed();
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("Confirmez-vous la suppression de l'enregistrement courant?"),
                                          QStringLiteral("Confirmez-vous l'insertion des nouvelles données?"),
                                          QStringLiteral("Confirmez-vous la modification de l'enregistrement courant?")}));
    EXPECT_EQ(general.DialogCaption(), QStringLiteral("Préférences"));
    // Setting an empty caption leaves the default caption in place.
    general.SetDialogCaption(QString());
    EXPECT_EQ(general.DialogCaption(), QStringLiteral("Préférences"));
}

// The referenced-on-delete notice is an information box with only an Ok button, shown once here.
TEST_F(OptionsTest, ReferencedOnDeleteNotice)
{
    rz::ScriptedMessageBoxes boxes;
    options.ReferencedOnDeleteMsg();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().text, QStringLiteral("Cette fiche est référencée par d'autres fiches ou "
                                                         "enregistrements!\nLa demande de suppression est notée."));
    EXPECT_EQ(boxes.shown().first().icon, rz::MessageIcon::Information);
    EXPECT_EQ(boxes.shown().first().buttons, int(rz::MessageButton::Ok));

    // Switching the notice off, or holding a SilentConfirmations scope, suppresses it, so the
    // count stays at one after both later calls.
    options.SetShowReferencedOnDelete(false);
    options.ReferencedOnDeleteMsg();
    options.SetShowReferencedOnDelete(true);
    {
        const rz::SilentConfirmations quiet;
        options.ReferencedOnDeleteMsg(QStringLiteral("autre"));
    }
    EXPECT_EQ(boxes.shown().size(), 1);
}

// Nested SilentConfirmations scopes each restore the inhibition they found, and an exception
// leaving the outer scope still runs that restore.
TEST_F(OptionsTest, ScopedInhibitionRestoresThePreviousSetting)
{
    options.SetConfirmDeleteRecord(true);
    // Two No answers are scripted but only one box is expected, since the first confirmation runs
    // while inhibited.
    rz::ScriptedMessageBoxes boxes({rz::MessageButton::No, rz::MessageButton::No});
    try {
        const rz::SilentConfirmations outer;
        {
            const rz::SilentConfirmations inner(&options);
            // Inhibited, so no box appears and the deletion counts as confirmed.
            EXPECT_TRUE(options.DeleteRecordConfirmed());
        }
        EXPECT_TRUE(options.InhibConfirmMsg()); // still inside the outer scope
        throw std::runtime_error("batch failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(options.InhibConfirmMsg());
    // Inhibition is off again, so a box appears, takes the first scripted No and the call returns
    // false.
    EXPECT_FALSE(options.DeleteRecordConfirmed());
    EXPECT_EQ(boxes.shown().size(), 1);

    // Constructing and destroying the guard with a null options pointer must not throw.
    const rz::SilentConfirmations withoutOptions(nullptr); // harmless
}

// ---- Applying the options to forms --------------------------------------------------------------

namespace {

// Line edit that claims a bound data field and reports the required and read-only flags given at
// construction, which ApplyOptionsTo uses to choose its colour.
class FieldEdit : public QLineEdit, public rz::DataAwareControl
{
public:
    FieldEdit(bool required, bool readOnly, QWidget *parent) : QLineEdit(parent), m_required(required), m_readOnly(readOnly)
    {
    }
    bool hasBoundField() const override { return true; }
    bool fieldRequired() const override { return m_required; }
    bool fieldReadOnly() const override { return m_readOnly; }

private:
    bool m_required;
    bool m_readOnly;
};

// Receiver of the sort-mark colours; it only stores what ApplyOptionsTo passes in so the test can
// compare them.
class SortMarks : public QObject, public rz::SortColorsTarget
{
public:
    using QObject::QObject;
    QColor ascending, descending;
    void setSortColors(const QColor &a, const QColor &d) override
    {
        ascending = a;
        descending = d;
    }
};

// Background colour of an edit or view, where the field and row colours are applied.
QColor base(const QWidget *w) { return w->palette().color(QPalette::Base); }

} // namespace

// Colours are stored low byte first: 0x0000FF is expected back as QColor(255, 0, 0) and 0xFF0000
// as QColor(0, 0, 255).
TEST_F(OptionsTest, ColoursOfFieldsGridsAndSortMarks)
{
    options.SetRequiredFieldsColor(0x0000FF);
    options.SetReadOnlyFieldsColor(0x00FF00);
    options.SetEvenRowListColor(0x111111);
    options.SetOddRowListColor(0x222222);
    options.SetAscSortColor(0x0000FF);
    options.SetDescSortColor(0xFF0000);

    QWidget form;
    auto *plain = new FieldEdit(false, false, &form);
    auto *required = new FieldEdit(true, false, &form);
    auto *readOnly = new FieldEdit(false, true, &form);
    auto *both = new FieldEdit(true, true, &form);
    auto *panel = new QWidget(&form);
    // Tag 1 on a widget that has set its own palette keeps that palette, but on a container it
    // does not stop children from being coloured.
    rz::setTag(panel, 1); // a container's tag does not shield what it holds
    auto *inPanel = new FieldEdit(true, false, panel);
    auto *kept = new FieldEdit(true, false, &form);
    rz::setTag(kept, 1);
    QPalette own = kept->palette();
    own.setColor(QPalette::Base, QColor(1, 2, 3));
    kept->setPalette(own);
    auto *grid = new QTableView(&form);
    auto *sorter = new SortMarks(&form);

    options.ApplyOptionsTo(&form, true);
    // Application default base colour, which an optional, editable field keeps.
    const QColor window = QApplication::palette().color(QPalette::Base);
    EXPECT_EQ(base(plain), window);
    EXPECT_EQ(base(required), QColor(255, 0, 0));
    EXPECT_EQ(base(readOnly), QColor(0, 255, 0));
    EXPECT_EQ(base(both), QColor(0, 255, 0)); // read-only wins
    EXPECT_EQ(base(inPanel), QColor(255, 0, 0));
    EXPECT_EQ(base(kept), QColor(1, 2, 3));
    EXPECT_TRUE(grid->alternatingRowColors());
    // Even rows use the alternate base colour and odd rows the plain base colour.
    EXPECT_EQ(grid->palette().color(QPalette::AlternateBase), QColor(0x11, 0x11, 0x11));
    EXPECT_EQ(base(grid), QColor(0x22, 0x22, 0x22));
    EXPECT_EQ(sorter->ascending, QColor(255, 0, 0));
    EXPECT_EQ(sorter->descending, QColor(0, 0, 255));

    options.SetRowsColorAlternate(false);
    options.ApplyOptionsTo(&form, true);
    EXPECT_FALSE(grid->alternatingRowColors());
    // With alternation off the grid returns to the application base colour instead of keeping the
    // odd-row colour.
    EXPECT_EQ(base(grid), window);
}

namespace {

// Fixture that installs a DeskArea as the central widget of a main window registered as the main
// form, so applying options to that window reaches the desk.
class DeskTest : public OptionsTest
{
protected:
    void SetUp() override
    {
        main.setCentralWidget(desk);
        rz::FormRegistry::instance().setMainForm(&main);
        options.SetDeskBackGroundProcess(true);
        // Low byte first, so 0x000080 is expected back as QColor(0x80, 0, 0).
        options.SetDeskBackGroundColor(0x000080); // dark red
    }
    // Unregisters the window before the fixture members are destroyed; the window owns the desk,
    // so the desk is destroyed along with it.
    void TearDown() override { rz::FormRegistry::instance().remove(&main); }

    QMainWindow main;
    rz::DeskArea *desk = new rz::DeskArea;
};

} // namespace

// A picture name pointing to no file is cleared, and the desk shows only the configured colour.
TEST_F(DeskTest, AMissingPictureFileIsForgotten)
{
    options.SetDeskBackGroundImage(dir.filePath(QStringLiteral("absent.png")));
    options.ApplyOptionsTo(&main, true);
    EXPECT_TRUE(options.DeskBackGroundImage().isEmpty());
    EXPECT_EQ(desk->deskColor(), QColor(0x80, 0, 0));
    EXPECT_FALSE(desk->hasPicture());

    // So the next write stores an empty name.
    rz::SettingsStore store(iniFile());
    options.SetAppStorage(&store);
    options.WriteOptions();
    // The "?" default would come back if the key were missing, so an empty result proves an empty
    // name was written.
    EXPECT_EQ(store.readString(QStringLiteral("Options\\DeskBackGroundImage"), QStringLiteral("?")), QString());
    options.SetAppStorage(nullptr);
}

// A loadable file is shown, and stretched when asked; a file that cannot be decoded is refused and
// its name cleared.
TEST_F(DeskTest, PictureShownOrRefused)
{
    const QString good = dir.filePath(QStringLiteral("fond.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(good));
    options.SetDeskBackGroundImage(good);
    options.SetDeskBackGroundImageStreched(true);
    options.ApplyOptionsTo(&main, true);
    EXPECT_TRUE(desk->hasPicture());
    EXPECT_TRUE(desk->isStretched());
    EXPECT_EQ(options.DeskBackGroundImage(), good);

    const QString bad = dir.filePath(QStringLiteral("fond.bmp"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Text bytes under an image extension, so loading the file fails.
    file.write("pas une image");
    file.close();
    options.SetDeskBackGroundImage(bad);
    options.ApplyOptionsTo(&main, true);
    EXPECT_FALSE(desk->hasPicture());
    EXPECT_TRUE(options.DeskBackGroundImage().isEmpty());
    EXPECT_EQ(desk->deskColor(), QColor(0x80, 0, 0));

    options.SetDeskBackGroundProcess(false);
    options.ApplyOptionsTo(&main, true);
    // With background processing switched off the configured desk colour is no longer used, and
    // the test expects QColor(0x80, 0x80, 0x80).
    EXPECT_EQ(desk->deskColor(), QColor(0x80, 0x80, 0x80));
}
