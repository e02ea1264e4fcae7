#include "framework/forms/KVAppOptDialogFrm.h"
#include "framework/forms/KVAppOptions.h"
#include "platform/core/MessageBox.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/ColorComboBox.h"
#include "platform/ui/HelpFile.h"
#include "platform/ui/WindowPlacement.h"
#include "tests/support/FindChild.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WhenShown.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

using rz::ColorComboBox;
using rz::test::child;
namespace cl = rz::TColors;

/// Options that count their change notices.
class CountingOptions : public TKVApplicationOptions
{
public:
    int notices = 0;
    void NotifyChange() override
    {
        ++notices;
        TKVApplicationOptions::NotifyChange();
    }
};

/// Everything the dialog edits, to compare before and after.
struct Snapshot
{
    bool validOnClose, cancelInsert, cancelUpdate, insert, update, del, closeOnUpdate;
    qint32 required, readOnly;
    int key;
    bool alternate;
    qint32 even, odd, asc, desc;
    bool desk;
    qint32 deskColor;
    QString image;
    bool stretched;

    static Snapshot of(const TKVApplicationOptions &o)
    {
        return {o.ValidRecordOnCloseWindow(), o.ConfirmCancelInsertRecord(), o.ConfirmCancelUpdateRecord(),
                o.ConfirmInsertRecord(),      o.ConfirmUpdateRecord(),       o.ConfirmDeleteRecord(),
                o.CloseOnRecordUpdate(),      o.RequiredFieldsColor(),       o.ReadOnlyFieldsColor(),
                o.HelpDataEntryShortCut(),    o.RowsColorAlternate(),        o.EvenRowListColor(),
                o.OddRowListColor(),          o.AscSortColor(),              o.DescSortColor(),
                o.DeskBackGroundProcess(),    o.DeskBackGroundColor(),       o.DeskBackGroundImage(),
                o.DeskBackGroundImageStreched()};
    }
    bool operator==(const Snapshot &) const = default;
};

/// Runs \a drive on the preferences dialog once Customize shows it.
void whenShown(std::function<void(TKVAppOptDialog_Frm *)> drive)
{
    QTimer::singleShot(0, [drive = std::move(drive)] {
        auto *dialog = qobject_cast<TKVAppOptDialog_Frm *>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "the preferences dialog is not shown";
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        drive(dialog);
    });
}

class AppOptDialog : public ::testing::Test
{
protected:
    void SetUp() override { rz::HelpFile::install({}); }
    void TearDown() override
    {
        rz::HelpFile::install({});
        options.SetAppStorage(nullptr);
    }

    /// Options far from every default, so that a control left at its default shows.
    void setUnusualOptions()
    {
        options.SetValidRecordOnCloseWindow(true);
        options.SetConfirmCancelInsertRecord(true);
        options.SetConfirmCancelUpdateRecord(false);
        options.SetConfirmInsertRecord(true);
        options.SetConfirmUpdateRecord(false);
        options.SetConfirmDeleteRecord(false);
        options.SetCloseOnRecordUpdate(true);
        options.SetRequiredFieldsColor(cl::clYellow);
        options.SetReadOnlyFieldsColor(0x123456);
        options.SetHelpDataEntryShortCut(118); // F7
        options.SetRowsColorAlternate(false);
        options.SetEvenRowListColor(cl::clMoneyGreen);
        options.SetOddRowListColor(cl::clInfoBk);
        options.SetAscSortColor(cl::clGreen);
        options.SetDescSortColor(cl::clPurple);
        options.SetDeskBackGroundProcess(true);
        options.SetDeskBackGroundColor(cl::clNavy);
        options.SetDeskBackGroundImage(QStringLiteral("/fonds/bureau.png"));
        options.SetDeskBackGroundImageStreched(true);
    }

    CountingOptions options;
};

TEST_F(AppOptDialog, OpensOnAffichageAndFicheWithTheOptionsInItsControls)
{
    setUnusualOptions();
    TKVAppOptDialog_Frm dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Préférences"));
    EXPECT_EQ(child<QTabWidget>(&dialog, "pcMain")->currentWidget(), child<QWidget>(&dialog, "tsAffichage"));
    EXPECT_EQ(child<QTabWidget>(&dialog, "pcAffichage")->currentWidget(), child<QWidget>(&dialog, "tsFiche"));
    EXPECT_EQ(child<QTabWidget>(&dialog, "pcMain")->tabText(0), QStringLiteral("Affichage"));
    EXPECT_EQ(child<QTabWidget>(&dialog, "pcAffichage")->tabText(0), QStringLiteral("Fiche"));
    EXPECT_EQ(child<QTabWidget>(&dialog, "pcAffichage")->tabText(1), QStringLiteral("Liste"));
    EXPECT_EQ(child<QTabWidget>(&dialog, "pcAffichage")->tabText(2), QStringLiteral("Bureau"));

    dialog.SetValuesToControls(&options, {});
    EXPECT_TRUE(child<QCheckBox>(&dialog, "chkValidRecordOnCloseWindow")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&dialog, "chkConfirmCancelInsertRecord")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(&dialog, "chkConfirmCancelUpdateRecord")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&dialog, "chkConfirmInsertRecord")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(&dialog, "chkConfirmDeleteRecord")->isChecked());
    EXPECT_EQ(child<ColorComboBox>(&dialog, "cbRequiredFieldsColor")->colorValue(), cl::clYellow);
    EXPECT_EQ(child<ColorComboBox>(&dialog, "cbReadOnlyFieldsColor")->colorValue(), 0x123456);
    EXPECT_EQ(child<QComboBox>(&dialog, "cbHelpDataEntryShortCut")->currentText(), QStringLiteral("F7"));
    EXPECT_EQ(child<ColorComboBox>(&dialog, "cbOddRowListColor")->colorValue(), cl::clInfoBk);
    EXPECT_EQ(child<QLineEdit>(&dialog, "edDeskBackGroundImage")->text(), QStringLiteral("/fonds/bureau.png"));
    EXPECT_TRUE(child<QRadioButton>(&dialog, "rbStretched")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(&dialog, "rbCentered")->isChecked());
}

TEST_F(AppOptDialog, EachGroupIsUsableOnlyWhileItsCheckBoxIsChecked)
{
    TKVAppOptDialog_Frm dialog;
    struct Rule
    {
        const char *checkBox;
        std::function<void(bool)> setOption;
        QStringList controls;
    };
    const QList<Rule> rules{
        {"gbRowsColorAlternate", [this](bool on) { options.SetRowsColorAlternate(on); },
         {QStringLiteral("cbEvenRowListColor"), QStringLiteral("cbOddRowListColor")}},
        {"gbDeskBackGroundProcess", [this](bool on) { options.SetDeskBackGroundProcess(on); },
         {QStringLiteral("cbDeskBackGroundColor"), QStringLiteral("edDeskBackGroundImage"),
          QStringLiteral("btnDeskBackGroundImage"), QStringLiteral("rbCentered"), QStringLiteral("rbStretched")}},
    };
    for (const Rule &rule : rules) {
        auto *group = child<QGroupBox>(&dialog, rule.checkBox);
        for (const bool on : {false, true, false}) {
            // From the options ...
            rule.setOption(on);
            dialog.SetValuesToControls(&options, {});
            for (const QString &name : rule.controls) {
                QWidget *control = dialog.findChild<QWidget *>(name);
                ASSERT_NE(control, nullptr) << qPrintable(name);
                EXPECT_EQ(control->isEnabled(), on) << rule.checkBox << " " << qPrintable(name);
                // ... and the caption beside it follows.
                for (QLabel *label : dialog.findChildren<QLabel *>()) {
                    if (label->buddy() == control) {
                        EXPECT_EQ(label->isEnabled(), on) << qPrintable(label->text());
                    }
                }
            }
            // ... and from a click on the check box.
            group->setChecked(!on);
            for (const QString &name : rule.controls)
                EXPECT_EQ(dialog.findChild<QWidget *>(name)->isEnabled(), !on) << qPrintable(name);
        }
    }
    // The sort colours are always usable.
    EXPECT_TRUE(child<ColorComboBox>(&dialog, "cbAscSortColor")->isEnabled());
}

TEST_F(AppOptDialog, AKeyOutsideF2ToF12ShowsF2AndOkStoresF2)
{
    struct Case
    {
        int code;
        QString shown;
        int stored;
    };
    const QList<Case> cases{
        {0, QStringLiteral("F2"), 113},              // no key
        {112, QStringLiteral("F2"), 113},            // F1
        {0x2000 | 114, QStringLiteral("F2"), 113},   // Shift+F3
        {0x4000 | 'A', QStringLiteral("F2"), 113},   // Ctrl+A
        {123, QStringLiteral("F12"), 123},           // F12 is offered
        {116, QStringLiteral("F5"), 116},
    };
    for (const Case &c : cases) {
        options.SetHelpDataEntryShortCut(c.code);
        QString shown;
        whenShown([&](TKVAppOptDialog_Frm *dialog) {
            shown = child<QComboBox>(dialog, "cbHelpDataEntryShortCut")->currentText();
            child<QPushButton>(dialog, "btnOK")->click();
        });
        EXPECT_TRUE(options.Customize());
        EXPECT_EQ(shown, c.shown) << c.code;
        EXPECT_EQ(options.HelpDataEntryShortCut(), c.stored) << c.code;
    }
    // The keys offered: F2 to F12, in that order.
    TKVAppOptDialog_Frm dialog;
    auto *keys = child<QComboBox>(&dialog, "cbHelpDataEntryShortCut");
    QStringList offered;
    for (int i = 0; i < keys->count(); ++i)
        offered << keys->itemText(i);
    QStringList expected;
    for (int key = 2; key <= 12; ++key)
        expected << QStringLiteral("F%1").arg(key);
    EXPECT_EQ(offered, expected);
}

TEST_F(AppOptDialog, OkWritesEveryControlBackAndNotifiesOnce)
{
    const QString picture = QStringLiteral("/images/fond.jpg");
    whenShown([&](TKVAppOptDialog_Frm *d) {
        for (const char *name : {"chkValidRecordOnCloseWindow", "chkConfirmCancelInsertRecord",
                                 "chkConfirmCancelUpdateRecord", "chkConfirmInsertRecord", "chkConfirmUpdateRecord",
                                 "chkConfirmDeleteRecord", "chkCloseOnRecordUpdate"})
            child<QCheckBox>(d, name)->toggle();
        child<ColorComboBox>(d, "cbRequiredFieldsColor")->setColorValue(cl::clAqua);
        child<ColorComboBox>(d, "cbReadOnlyFieldsColor")->setColorValue(0x010203);
        child<QComboBox>(d, "cbHelpDataEntryShortCut")->setCurrentText(QStringLiteral("F9"));
        child<QGroupBox>(d, "gbRowsColorAlternate")->setChecked(false);
        child<ColorComboBox>(d, "cbEvenRowListColor")->setColorValue(cl::clCream);
        child<ColorComboBox>(d, "cbOddRowListColor")->setColorValue(cl::clHighlight);
        child<ColorComboBox>(d, "cbAscSortColor")->setColorValue(cl::clOlive);
        child<ColorComboBox>(d, "cbDescSortColor")->setColorValue(cl::clTeal);
        child<QGroupBox>(d, "gbDeskBackGroundProcess")->setChecked(true);
        child<ColorComboBox>(d, "cbDeskBackGroundColor")->setColorValue(cl::clSkyBlue);
        child<QLineEdit>(d, "edDeskBackGroundImage")->setText(picture);
        child<QRadioButton>(d, "rbStretched")->setChecked(true);
        child<QPushButton>(d, "btnOK")->click();
    });
    ASSERT_TRUE(options.Customize());
    EXPECT_TRUE(options.ValidRecordOnCloseWindow()); // each check box was toggled from the defaults
    EXPECT_TRUE(options.ConfirmCancelInsertRecord());
    EXPECT_TRUE(options.ConfirmCancelUpdateRecord());
    EXPECT_TRUE(options.ConfirmInsertRecord());
    EXPECT_TRUE(options.ConfirmUpdateRecord());
    EXPECT_FALSE(options.ConfirmDeleteRecord());
    EXPECT_TRUE(options.CloseOnRecordUpdate());
    EXPECT_EQ(options.RequiredFieldsColor(), cl::clAqua);
    EXPECT_EQ(options.ReadOnlyFieldsColor(), 0x010203);
    EXPECT_EQ(options.HelpDataEntryShortCut(), 120);
    EXPECT_FALSE(options.RowsColorAlternate());
    EXPECT_EQ(options.EvenRowListColor(), cl::clCream);
    EXPECT_EQ(options.OddRowListColor(), cl::clHighlight);
    EXPECT_EQ(options.AscSortColor(), cl::clOlive);
    EXPECT_EQ(options.DescSortColor(), cl::clTeal);
    EXPECT_TRUE(options.DeskBackGroundProcess());
    EXPECT_EQ(options.DeskBackGroundColor(), cl::clSkyBlue);
    EXPECT_EQ(options.DeskBackGroundImage(), picture);
    EXPECT_TRUE(options.DeskBackGroundImageStreched());
    EXPECT_EQ(options.notices, 1);
}

TEST_F(AppOptDialog, CancelLeavesEveryOptionUnchanged)
{
    setUnusualOptions();
    const Snapshot before = Snapshot::of(options);
    QPointer<TKVAppOptDialog_Frm> shown;
    whenShown([&](TKVAppOptDialog_Frm *d) {
        shown = d;
        for (QCheckBox *check : d->findChildren<QCheckBox *>())
            check->toggle();
        for (QGroupBox *group : d->findChildren<QGroupBox *>())
            if (group->isCheckable())
                group->setChecked(!group->isChecked());
        for (ColorComboBox *combo : d->findChildren<ColorComboBox *>())
            combo->setColorValue(0x0A0B0C);
        child<QComboBox>(d, "cbHelpDataEntryShortCut")->setCurrentIndex(0);
        child<QLineEdit>(d, "edDeskBackGroundImage")->setText(QStringLiteral("/autre.png"));
        child<QRadioButton>(d, "rbCentered")->setChecked(true);
        child<QPushButton>(d, "btnCancel")->click();
    });
    EXPECT_FALSE(options.Customize());
    EXPECT_TRUE(Snapshot::of(options) == before);
    EXPECT_EQ(options.notices, 0);
    EXPECT_TRUE(shown.isNull()); // the dialog made for the occasion is freed
}

TEST_F(AppOptDialog, ClosingTheWindowIsACancel)
{
    setUnusualOptions();
    const Snapshot before = Snapshot::of(options);
    whenShown([](TKVAppOptDialog_Frm *d) {
        child<QCheckBox>(d, "chkConfirmDeleteRecord")->toggle();
        d->close();
    });
    EXPECT_FALSE(options.Customize());
    EXPECT_TRUE(Snapshot::of(options) == before);
}

TEST_F(AppOptDialog, TheHelpButtonNeedsAHelpFile)
{
    {
        TKVAppOptDialog_Frm dialog;
        EXPECT_FALSE(child<QPushButton>(&dialog, "btnHelp")->isEnabled());
        EXPECT_EQ(child<QPushButton>(&dialog, "btnHelp")->text(), QStringLiteral("Aide"));
    }
    QList<int> topics;
    rz::HelpFile::install([&](int context) { topics << context; });
    TKVAppOptDialog_Frm dialog;
    ASSERT_TRUE(child<QPushButton>(&dialog, "btnHelp")->isEnabled());
    child<QPushButton>(&dialog, "btnHelp")->click();
    EXPECT_EQ(topics, QList<int>{1910000});
    EXPECT_EQ(rz::helpContextOf(child<QComboBox>(&dialog, "cbHelpDataEntryShortCut")), 1910005);
    EXPECT_EQ(rz::helpContextOf(child<QGroupBox>(&dialog, "gbSort")), 1910010);
    EXPECT_EQ(rz::helpContextOf(child<QLineEdit>(&dialog, "edDeskBackGroundImage")), 1910015);
}

TEST_F(AppOptDialog, ThePictureButtonPutsTheChosenFileInTheEdit)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("premier.png"));
    const QString second = dir.filePath(QStringLiteral("second.png"));
    for (const QString &file : {first, second}) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::green);
        ASSERT_TRUE(image.save(file));
    }
    options.SetDeskBackGroundProcess(true);
    options.SetDeskBackGroundImage(first);
    TKVAppOptDialog_Frm dialog;
    dialog.SetValuesToControls(&options, {});
    QString startDir;
    QStringList preselected;
    auto pick = [&](const QString &file) {
        QTimer::singleShot(0, [&, file] {
            auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(files, nullptr);
            startDir = files->directory().absolutePath();
            preselected = files->selectedFiles();
            if (file.isEmpty()) {
                files->reject();
                return;
            }
            rz::test::typeAndAccept(files, file);
        });
        child<QToolButton>(&dialog, "btnDeskBackGroundImage")->click();
    };
    pick(second);
    EXPECT_EQ(QDir(startDir), QDir(dir.path()));
    EXPECT_EQ(preselected, QStringList{first});
    EXPECT_EQ(child<QLineEdit>(&dialog, "edDeskBackGroundImage")->text(), second);
    pick(QString()); // cancelled: the name stays
    EXPECT_EQ(child<QLineEdit>(&dialog, "edDeskBackGroundImage")->text(), second);
}

TEST_F(AppOptDialog, TheDialogKeepsItsPositionNotItsSize)
{
    QTemporaryDir dir;
    rz::SettingsStore store(dir.filePath(QStringLiteral("Riza.ini")));
    options.SetAppStorage(&store);
    options.SetDialogCaption(QStringLiteral("Options de Riza"));
    QString caption;
    whenShown([&](TKVAppOptDialog_Frm *d) {
        caption = d->windowTitle();
        d->move(37, 41);
        child<QPushButton>(d, "btnCancel")->click();
    });
    options.Customize();
    EXPECT_EQ(caption, QStringLiteral("Options de Riza"));
    const QString path = QStringLiteral("KVAppOptDialog_Frm\\");
    EXPECT_EQ(rz::readWindowPosition(store, path), QPoint(37, 41));
    EXPECT_FALSE(store.exists(rz::SettingsStore::join(path, QStringLiteral("Width"))));

    QPoint reopened;
    whenShown([&](TKVAppOptDialog_Frm *d) {
        reopened = d->pos();
        child<QPushButton>(d, "btnCancel")->click();
    });
    options.Customize();
    EXPECT_EQ(reopened, QPoint(37, 41));
}

TEST_F(AppOptDialog, AStoredPositionOffTheScreenIsBroughtBack)
{
    QTemporaryDir dir;
    rz::SettingsStore store(dir.filePath(QStringLiteral("Riza.ini")));
    rz::writeWindowPosition(store, QStringLiteral("KVAppOptDialog_Frm\\"), QPoint(-500, 90000));
    options.SetAppStorage(&store);
    QRect shownAt;
    whenShown([&](TKVAppOptDialog_Frm *d) {
        shownAt = d->frameGeometry();
        child<QPushButton>(d, "btnCancel")->click();
    });
    options.Customize();
    const QRect screen = QApplication::primaryScreen()->geometry();
    EXPECT_GE(shownAt.left(), 0);
    EXPECT_LE(shownAt.bottom(), screen.bottom());
}

/// A dialog of the owner's, counting its uses.
class OwnerDialog : public TZEPHCustomizeDialog_Frm
{
public:
    QList<QVariant> filled;
    QList<QVariant> written;
    bool failOnFill = false;
    int writesToFail = 0;
    void SetValuesToControls(QObject *StdValue, const QVariant &SpecValue) override
    {
        EXPECT_EQ(StdValue, GetKVApplicationOptions());
        if (failOnFill)
            throw EZEPHException(QStringLiteral("Base inaccessible"));
        filled << SpecValue;
    }
    void SetControlsToValues(QObject *, const QVariant &SpecValue) override
    {
        if (writesToFail > 0) {
            --writesToFail;
            throw EZEPHException(QStringLiteral("Le dossier est inaccessible."));
        }
        written << SpecValue;
    }
};

TEST_F(AppOptDialog, TheOwnerMaySupplyTheDialog)
{
    OwnerDialog kept;
    QPointer<OwnerDialog> handedOver;
    bool destroy = false;
    options.SetOnCustomizeDialogCreate([&](QObject *sender) {
        EXPECT_EQ(sender, &options);
        if (destroy) {
            auto given = std::make_unique<OwnerDialog>();
            handedOver = given.get();
            return rz::SuppliedDialog::given(std::move(given));
        }
        return rz::SuppliedDialog::lent(&kept);
    });

    QTimer::singleShot(0, [&] { kept.accept(); });
    EXPECT_TRUE(options.Customize(QVariant(1)));
    EXPECT_EQ(kept.filled, QList<QVariant>{QVariant(1)});
    EXPECT_EQ(kept.written, QList<QVariant>{QVariant(1)});

    QTimer::singleShot(0, [&] { kept.reject(); });
    EXPECT_FALSE(options.Customize(QVariant(2)));
    EXPECT_EQ(kept.written.size(), 1);

    destroy = true;
    QTimer::singleShot(0, [&] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(options.Customize());
    EXPECT_TRUE(handedOver.isNull());

    // An error while filling propagates, and the dialog is freed all the same.
    options.SetOnCustomizeDialogCreate([&](QObject *) {
        auto failing = std::make_unique<OwnerDialog>();
        failing->failOnFill = true;
        handedOver = failing.get();
        return rz::SuppliedDialog::given(std::move(failing));
    });
    EXPECT_THROW(options.Customize(), EZEPHException);
    EXPECT_TRUE(handedOver.isNull());
}

TEST_F(AppOptDialog, AFailedWriteKeepsTheDialogOpenWithWhatWasTyped)
{
    OwnerDialog dialog;
    options.SetOnCustomizeDialogCreate([&](QObject *) { return rz::SuppliedDialog::lent(&dialog); });
    rz::ScriptedMessageBoxes boxes;
    struct Case
    {
        const char *what;
        bool retryThenCancel;
        bool result;
    };
    for (const Case c : {Case{"retried", false, true}, Case{"given up", true, false}}) {
        dialog.writesToFail = 1;
        dialog.written.clear();
        bool openAfterFailure = false;
        QTimer::singleShot(0, [&] {
            dialog.accept(); // fails: the error shows, the dialog stays
            openAfterFailure = dialog.isVisible();
            if (c.retryThenCancel)
                dialog.reject();
            else
                dialog.accept();
        });
        EXPECT_EQ(options.Customize(QVariant(7)), c.result) << c.what;
        EXPECT_TRUE(openAfterFailure) << c.what;
        EXPECT_EQ(dialog.written.size(), c.result ? 1 : 0) << c.what;
    }
    EXPECT_EQ(boxes.texts().size(), 2);
    EXPECT_TRUE(boxes.texts().value(0).contains(QStringLiteral("Le dossier est inaccessible."))) << qPrintable(boxes.texts().value(0));
}

TEST_F(AppOptDialog, F1ShowsTheTopicOfThePageInUse)
{
    QList<int> topics;
    rz::HelpFile::install([&](int context) { topics << context; });
    TKVAppOptDialog_Frm dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    child<QTabWidget>(&dialog, "pcAffichage")->setCurrentWidget(child<QWidget>(&dialog, "tsListe"));
    QWidget *control = child<QWidget>(&dialog, "cbAscSortColor");
    control->setFocus();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(control, &f1);
    EXPECT_EQ(topics, QList<int>{1910010});
}

TEST_F(AppOptDialog, TheDialogWantsTheApplicationOptions)
{
    TKVAppOptDialog_Frm dialog;
    QObject other;
    EXPECT_THROW(dialog.SetValuesToControls(&other, {}), EZEPHException);
    EXPECT_THROW(dialog.SetControlsToValues(nullptr, {}), EZEPHException);
}

} // namespace
