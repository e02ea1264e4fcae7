#include "framework/forms/KVAppOptions.h"
#include "framework/forms/KVMDIChildFrm.h"
#include "framework/forms/KVUtils.h"
#include "framework/forms/ZEPHFormsUtils.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/DataAwareControl.h"
#include "platform/ui/DeskArea.h"
#include "platform/ui/FormRegistry.h"
#include "tests/support/QtPrinters.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace {

// A record card that notes what it is told.
class TCard_Frm : public TKVMDIChildForm
{
    Q_OBJECT
public:
    explicit TCard_Frm(QWidget *parent = nullptr) : TKVMDIChildForm(parent) { resize(300, 200); }

    QList<QPair<qint32, qint32>> shows;
    bool minimizedWhenTold = false;
    int optionsChanged = 0;
    int closeQueries = 0;
    bool refuse = false;
    int split = 0;

    bool CanClose() override
    {
        ++closeQueries;
        return !refuse;
    }

protected:
    void UMShowForm(qint32 WParam, qint32 LParam) override
    {
        shows << qMakePair(WParam, LParam);
        minimizedWhenTold = SubWindow() && SubWindow()->isMinimized();
    }
    void UMOptionsChanged() override { ++optionsChanged; }
    void SavePlacementValues(rz::SettingsStore &store, const QString &path) override
    {
        store.writeInteger(path + QStringLiteral("Props\\Split"), split);
    }
    void RestorePlacementValues(rz::SettingsStore &store, const QString &path) override
    {
        split = store.readInteger(path + QStringLiteral("Props\\Split"), -1);
    }
};

class TJournaux_Frm : public TCard_Frm
{
    Q_OBJECT
public:
    using TCard_Frm::TCard_Frm;
};

class TPlafonds_Frm : public TCard_Frm
{
    Q_OBJECT
public:
    using TCard_Frm::TCard_Frm;
};

class TExercices_Frm : public TCard_Frm
{
    Q_OBJECT
public:
    using TCard_Frm::TCard_Frm;
};

class FieldEdit : public QLineEdit, public rz::DataAwareControl
{
public:
    using QLineEdit::QLineEdit;
    bool hasBoundField() const override { return true; }
    bool fieldRequired() const override { return true; }
    bool fieldReadOnly() const override { return false; }
};

// The main window with its desk, the options and a settings file of their own.
class MdiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        options.SetAppStorage(&store);
        main.setCentralWidget(desk);
        main.resize(1000, 700);
        main.show();
        registry().setMainForm(&main);
    }

    void TearDown() override
    {
        for (QWidget *form : registry().forms()) {
            if (form == &main)
                continue;
            if (QMdiSubWindow *sub = rz::FormRegistry::subWindowOf(form))
                delete sub;
            else
                delete form;
        }
        registry().remove(&main);
        options.SetAppStorage(nullptr);
    }

    static rz::FormRegistry &registry() { return rz::FormRegistry::instance(); }
    static void processDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QTemporaryDir dir;
    rz::SettingsStore store{dir.filePath(QStringLiteral("Riza.ini"))};
    TKVApplicationOptions options;
    QMainWindow main;
    rz::DeskArea *desk = new rz::DeskArea;
};

} // namespace

TEST_F(MdiTest, ShowSingleFormTwiceGivesOneRestoredInstance)
{
    TJournaux_Frm *first = ShowSingleForm<TJournaux_Frm>(12, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->SubWindow(), nullptr);
    EXPECT_EQ(first->SubWindow()->mdiArea(), desk);
    EXPECT_TRUE(first->SubWindow()->isVisible());
    EXPECT_EQ(first->shows, (QList<QPair<qint32, qint32>>{{12, 0}}));
    EXPECT_EQ(first->optionsChanged, 1); // sent to itself once its placement is restored

    first->SubWindow()->showMinimized();
    TJournaux_Frm *second = ShowSingleForm<TJournaux_Frm>(15, 3);
    EXPECT_EQ(second, first);
    EXPECT_EQ(desk->subWindowList().size(), 1);
    EXPECT_EQ(first->shows, (QList<QPair<qint32, qint32>>{{12, 0}, {15, 3}}));
    EXPECT_TRUE(first->minimizedWhenTold); // told first, then restored
    EXPECT_FALSE(first->SubWindow()->isMinimized());
    EXPECT_EQ(first->optionsChanged, 1);

    // A derived class is not the same class: the base finds the derived one, not the reverse.
    EXPECT_EQ(ShowSingleForm<TCard_Frm>(), first);
    TPlafonds_Frm *other = ShowSingleForm<TPlafonds_Frm>();
    EXPECT_NE(static_cast<QWidget *>(other), static_cast<QWidget *>(first));
    EXPECT_EQ(desk->subWindowList().size(), 2);
}

TEST_F(MdiTest, PlacementRoundTripAndFreedOnClose)
{
    QPointer<TPlafonds_Frm> form = ShowSingleForm<TPlafonds_Frm>();
    EXPECT_EQ(form->PlacementPath(), QStringLiteral("Plafonds_Frm\\"));
    EXPECT_EQ(form->split, -1); // nothing stored yet
    form->SubWindow()->setGeometry(50, 60, 400, 300);
    form->split = 123;
    ASSERT_TRUE(form->SubWindow()->close());
    processDeletes();
    EXPECT_TRUE(form.isNull());
    EXPECT_FALSE(registry().contains(form));
    EXPECT_EQ(store.readInteger(QStringLiteral("Plafonds_Frm\\Left"), 0), 50);
    EXPECT_EQ(store.readInteger(QStringLiteral("Plafonds_Frm\\Props\\Split"), 0), 123);

    form = ShowSingleForm<TPlafonds_Frm>();
    EXPECT_EQ(form->SubWindow()->geometry(), QRect(50, 60, 400, 300));
    EXPECT_EQ(form->split, 123);

    // A stored size beyond the desk is fitted into it.
    form->SubWindow()->setGeometry(-30, 20, 5000, 300);
    form->SubWindow()->close();
    processDeletes();
    form = ShowSingleForm<TPlafonds_Frm>();
    const QSize area = desk->viewport()->size();
    EXPECT_EQ(form->SubWindow()->geometry(), QRect(0, 20, area.width() - 4, 300));
}

TEST_F(MdiTest, CloseQueryCanVeto)
{
    QPointer<TJournaux_Frm> form = ShowSingleForm<TJournaux_Frm>();
    form->refuse = true;
    EXPECT_FALSE(form->SubWindow()->close());
    processDeletes();
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->SubWindow()->isVisible());
    EXPECT_EQ(form->closeQueries, 1);
}

TEST_F(MdiTest, CloseAllOwnedFormsStopsAtTheFirstRefusal)
{
    QPointer<TJournaux_Frm> journaux = ShowSingleForm<TJournaux_Frm>();
    QPointer<TPlafonds_Frm> plafonds = ShowSingleForm<TPlafonds_Frm>();
    QPointer<TExercices_Frm> exercices = ShowSingleForm<TExercices_Frm>();
    auto unowned = std::make_unique<QWidget>();
    registry().add(unowned.get(), false);
    // Most recently activated first.
    registry().activated(journaux);
    registry().activated(plafonds);
    registry().activated(exercices);
    plafonds->refuse = true;

    EXPECT_FALSE(CloseAllOwnedForms());
    processDeletes();
    EXPECT_TRUE(exercices.isNull()); // asked first, agreed, released
    ASSERT_FALSE(plafonds.isNull());
    ASSERT_FALSE(journaux.isNull());
    EXPECT_EQ(plafonds->closeQueries, 1);
    EXPECT_EQ(journaux->closeQueries, 0); // never asked

    plafonds->refuse = false;
    EXPECT_TRUE(CloseAllOwnedForms());
    processDeletes();
    EXPECT_TRUE(plafonds.isNull());
    EXPECT_TRUE(journaux.isNull());
    EXPECT_TRUE(registry().contains(unowned.get()));
    EXPECT_TRUE(registry().contains(&main));
}

TEST_F(MdiTest, AnMdiChildReceivesOptionsChanged)
{
    TJournaux_Frm *form = ShowSingleForm<TJournaux_Frm>();
    auto *edit = new FieldEdit(form);
    const int before = form->optionsChanged;
    options.SetRequiredFieldsColor(0x00FFFF); // yellow
    options.NotifyChange();
    EXPECT_EQ(form->optionsChanged, before + 1);
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 255, 0));
}

TEST(FitRectToArea, Table)
{
    const struct
    {
        const char *what;
        rz::EdgeRect in;
        rz::EdgeRect out;
        bool unchanged;
    } cases[] = {
        {"inside", {10, 10, 110, 110}, {10, 10, 110, 110}, true},
        {"exactly the area less 4", {0, 0, 796, 596}, {0, 0, 796, 596}, true},
        {"negative origin", {-20, -10, 80, 90}, {0, 0, 100, 100}, false},
        {"too wide and too tall", {50, 50, 1050, 750}, {0, 0, 796, 596}, false},
        {"too wide only", {30, 40, 900, 140}, {0, 40, 796, 140}, false},
        {"past the right edge", {750, 10, 850, 110}, {696, 10, 796, 110}, false},
        {"past the bottom edge", {10, 550, 110, 650}, {10, 496, 110, 596}, false},
        {"negative and past", {-50, 10, 760, 110}, {0, 10, 796, 110}, false},
    };
    for (const auto &c : cases) {
        rz::EdgeRect r = c.in;
        EXPECT_EQ(FitRectToArea(r, QSize(800, 600)), c.unchanged) << c.what;
        EXPECT_EQ(r, c.out) << c.what;
    }
    EXPECT_EQ(rz::EdgeRect::fromQRect(QRect(5, 6, 10, 20)), (rz::EdgeRect{5, 6, 15, 26}));
    EXPECT_EQ((rz::EdgeRect{5, 6, 15, 26}).toQRect(), QRect(5, 6, 10, 20));
}

TEST_F(MdiTest, FitRectToDesktopUsesTheMainClientArea)
{
    const QSize area = desk->viewport()->size();
    rz::EdgeRect r{0, 0, 5000, 5000};
    EXPECT_FALSE(FitRectToDesktop(r, false));
    EXPECT_EQ(r, (rz::EdgeRect{0, 0, area.width() - 4, area.height() - 4}));
}

TEST_F(MdiTest, IsChildControlOf)
{
    TJournaux_Frm *form = ShowSingleForm<TJournaux_Frm>();
    auto *panel = new QWidget(form);
    auto *edit = new QLineEdit(panel);
    EXPECT_TRUE(IsChildControlOf(edit, panel));
    EXPECT_TRUE(IsChildControlOf(edit, form));
    EXPECT_FALSE(IsChildControlOf(edit, edit));
    EXPECT_FALSE(IsChildControlOf(panel, edit));
    EXPECT_FALSE(IsChildControlOf(edit, nullptr));
    EXPECT_FALSE(IsChildControlOf(edit, &main)); // an MDI child is a window of its own
    EXPECT_FALSE(IsChildControlOf(edit, desk));
}

TEST_F(MdiTest, ValidationToolWindowFollowsItsDock)
{
    TJournaux_Frm *form = ShowSingleForm<TJournaux_Frm>();
    form->ToolDockHost()->setCentralWidget(new QWidget);
    auto *dock = new QDockWidget;
    dock->setObjectName(QStringLiteral("ValidToolWindow"));
    auto *client = new QWidget;
    client->resize(200, 48);
    // Created out of order: the layout follows the visual order.
    auto *cancel = new QPushButton(QStringLiteral("Annuler"), client);
    cancel->setGeometry(100, 4, 40, 40);
    auto *ok = new QPushButton(QStringLiteral("OK"), client);
    ok->setGeometry(10, 4, 40, 40);
    auto *bevel = new QFrame(client);
    bevel->setFrameShape(QFrame::VLine);
    bevel->setGeometry(60, 4, 3, 40);
    dock->setWidget(client);

    form->AddValidToolWindow(dock, Qt::LeftDockWidgetArea);
    EXPECT_EQ(client->width(), 70);
    EXPECT_EQ(ok->pos(), QPoint(6, 8));
    EXPECT_EQ(bevel->frameShape(), QFrame::HLine);
    EXPECT_EQ(bevel->geometry(), QRect(6, 52, 55, 3));
    EXPECT_EQ(cancel->pos(), QPoint(6, 59));
    EXPECT_EQ(client->height(), 59 + 40 + 8);

    form->ToolDockHost()->addDockWidget(Qt::TopDockWidgetArea, dock);
    LayoutValidToolWindow(dock);
    EXPECT_EQ(client->height(), 48);
    EXPECT_EQ(bevel->frameShape(), QFrame::VLine);
    // The column was taller than wide: the order is now read from top to bottom.
    EXPECT_EQ(ok->pos(), QPoint(8, 4));
    EXPECT_EQ(bevel->geometry(), QRect(52, 4, 3, 40));
    EXPECT_EQ(cancel->pos(), QPoint(59, 4));
    EXPECT_EQ(client->width(), 59 + 40 + 8);

    // The dock's place is kept with the window's placement.
    form->SubWindow()->close();
    processDeletes();
    form = ShowSingleForm<TJournaux_Frm>();
    form->ToolDockHost()->setCentralWidget(new QWidget);
    auto *again = new QDockWidget;
    again->setObjectName(QStringLiteral("ValidToolWindow"));
    again->setWidget(new QWidget);
    form->AddValidToolWindow(again, Qt::LeftDockWidgetArea);
    form->RestorePlacement();
    EXPECT_EQ(form->ToolDockHost()->dockWidgetArea(again), Qt::TopDockWidgetArea);
}

#include "test_mdi_child.moc"
