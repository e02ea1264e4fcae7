/*
 * Tests the ribbon, action hints, the command registry, help pages and the help window, and adds a
 * check of available memory. Two-part hints split at a bar into a short tooltip and a long status
 * tip. Ribbon pages keep a tag, can be hidden, disabled, or folded by a double click on the tabs,
 * and their buttons follow the text, hint, picture, enabled and visible state of their actions.
 * The command registry opens each command according to its kind. The help fixture writes pages and
 * a contexts list into a temporary folder that HelpPages and HelpWindow read.
 */
#include "platform/core/SystemMemory.h"
#include "platform/ui/ActionHint.h"
#include "platform/ui/CommandRegistry.h"
#include "platform/ui/HelpPages.h"
#include "platform/ui/HelpWindow.h"
#include "platform/ui/Ribbon.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QToolButton>

#include <QtGui/QTextDocument>
#include <gtest/gtest.h>

namespace {

using namespace rz;

// Builds a left-button double click at a point in the widget's own coordinates, deriving the
// global position from the widget. It delivers the event synchronously with sendEvent, so its
// effect can be checked on the next line.
void doubleClick(QWidget *widget, const QPoint &at)
{
    QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

TEST(ActionHint, SplitsTheSystemsTwoPartHints)
{
    // The text before the bar is the short hint and the text after it is the long one. A hint with
    // no bar serves as both.
    EXPECT_EQ(shortHint(QStringLiteral("Fiche|Saisie des fiches")), QStringLiteral("Fiche"));
    EXPECT_EQ(longHint(QStringLiteral("Fiche|Saisie des fiches")), QStringLiteral("Saisie des fiches"));
    EXPECT_EQ(shortHint(QStringLiteral("Ouvre un dossier")), QStringLiteral("Ouvre un dossier"));
    EXPECT_EQ(longHint(QStringLiteral("Ouvre un dossier")), QStringLiteral("Ouvre un dossier"));
    // plainCaption drops single ampersands and turns a doubled one into a literal ampersand.
    // escapeMnemonic doubles them, so passing R&D through both gives it back unchanged.
    EXPECT_EQ(plainCaption(QStringLiteral("&Fermer A&&B")), QStringLiteral("Fermer A&B"));
    EXPECT_EQ(plainCaption(escapeMnemonic(QStringLiteral("R&D"))), QStringLiteral("R&D"));
    // The rich tooltip shows the plain caption in bold, then a line break, then the long hint with
    // its angle brackets escaped as HTML entities.
    EXPECT_EQ(richToolTip(QStringLiteral("&Ouvrir"), QStringLiteral("Ouvre|Ouvre un <dossier>")),
              QStringLiteral("<b>Ouvrir</b><br/>Ouvre un &lt;dossier&gt;"));

    QAction action;
    // setActionHint spreads the two halves over toolTip and statusTip, while actionHint still
    // returns the whole two-part text.
    setActionHint(&action, QStringLiteral("Regroupement 1|Saisie, modification, consultation des Regroupement 1"));
    EXPECT_EQ(action.toolTip(), QStringLiteral("Regroupement 1"));
    EXPECT_EQ(action.statusTip(), QStringLiteral("Saisie, modification, consultation des Regroupement 1"));
    EXPECT_EQ(actionHint(&action),
              QStringLiteral("Regroupement 1|Saisie, modification, consultation des Regroupement 1"));
}

TEST(Ribbon, PagesFollowTheirOwnersRules)
{
    Ribbon ribbon;
    // The second argument is kept as the page's tag and is read back through tag().
    RibbonPage *always = ribbon.addPage(QStringLiteral("&Dossier"), -1);
    RibbonPage *assets = ribbon.addPage(QStringLiteral("&Fichier"), 0);
    RibbonPage *admin = ribbon.addPage(QStringLiteral("Outils"), 1);
    EXPECT_EQ(ribbon.page(QStringLiteral("&Fichier")), assets);
    EXPECT_EQ(assets->tag(), 0);
    ribbon.show();

    // admin is made current first, so that hiding it checks the fallback to the first visible
    // page.
    ribbon.setCurrentPage(admin);
    ribbon.setPageVisible(admin, false);
    EXPECT_FALSE(ribbon.isPageVisible(admin));
    EXPECT_EQ(ribbon.currentPage(), always) << "a hidden current page gives way to the first visible one";
    ribbon.setCurrentPage(admin);
    EXPECT_EQ(ribbon.currentPage(), always) << "a hidden page cannot be chosen";

    // Disabling a page through the ribbon disables the page widget itself, and enabling it through
    // the ribbon restores it.
    ribbon.setPageEnabled(assets, false);
    EXPECT_FALSE(ribbon.isPageEnabled(assets));
    EXPECT_FALSE(assets->isEnabled());
    ribbon.setPageEnabled(assets, true);
    EXPECT_TRUE(assets->isEnabled());

    // A double click on the first tab folds the ribbon and hides the page contents. A second
    // double click unfolds it.
    doubleClick(ribbon.tabBar(), ribbon.tabBar()->tabRect(0).center());
    EXPECT_TRUE(ribbon.isFolded());
    EXPECT_FALSE(always->isVisible());
    doubleClick(ribbon.tabBar(), ribbon.tabBar()->tabRect(0).center());
    EXPECT_FALSE(ribbon.isFolded());
}

TEST(Ribbon, ButtonsFollowTheirActions)
{
    Ribbon ribbon;
    RibbonPage *page = ribbon.addPage(QStringLiteral("&Dossier"), -1);
    // One group takes a plain button and the other a drop-down, so the two kinds are checked
    // apart.
    RibbonGroup *group = page->addGroup(QStringLiteral("Dossier"));
    RibbonGroup *other = page->addGroup(QStringLiteral("Regroupements"));
    QAction open(QStringLiteral("&Ouvrir"));
    open.setObjectName(QStringLiteral("aOpen"));
    setActionHint(&open, QStringLiteral("Ouvre un dossier"));
    QAction holder(QStringLiteral("Regroupements"));
    QAction first(QStringLiteral("Site"));
    QAction second(QStringLiteral("Service"));
    // addAction returns the tool button it creates, and that button takes the action's object
    // name.
    QToolButton *openButton = group->addAction(&open);
    QToolButton *drop = other->addDropDown(&holder, {&first, &second});
    ribbon.show();

    EXPECT_EQ(openButton->objectName(), QStringLiteral("aOpen"));
    // The button tracks its action: changes to the action's enabled state and text appear on the
    // button with no further call.
    EXPECT_EQ(openButton->toolTip(), QStringLiteral("<b>Ouvrir</b><br/>Ouvre un dossier"));
    open.setEnabled(false);
    EXPECT_FALSE(openButton->isEnabled());
    open.setText(QStringLiteral("&Fermer Compta"));
    EXPECT_EQ(openButton->toolTip(), QStringLiteral("<b>Fermer Compta</b><br/>Ouvre un dossier"));
    // A picture given to the action shows below, carried in the tooltip itself.
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // A picture makes the tooltip end with an inline base64 PNG image, so no file is needed.
    // Rendered, that tooltip must be more than 10 pixels taller than the same text without the
    // picture.
    setActionPicture(&open, picture);
    open.setText(QStringLiteral("Ouvrir"));
    EXPECT_TRUE(openButton->toolTip().startsWith(
        QStringLiteral("<b>Ouvrir</b><br/>Ouvre un dossier<br/><img src=\"data:image/png;base64,")));
    QTextDocument shown;
    shown.setHtml(openButton->toolTip());
    EXPECT_GT(shown.size().height(), QTextDocument(QStringLiteral("Ouvrir\nOuvre un dossier")).size().height() + 10);
    // A null image removes the picture again before the visibility checks.
    setActionPicture(&open, QImage());
    open.setText(QStringLiteral("&Fermer Compta"));
    open.setVisible(false);
    EXPECT_FALSE(openButton->isVisible());
    EXPECT_FALSE(group->isVisible()) << "a group without a visible button hides";
    open.setVisible(true);
    EXPECT_TRUE(group->isVisible());
    EXPECT_TRUE(openButton->isVisible());

    // The drop-down opens its menu on any click (InstantPopup), lists the given actions in order,
    // and buttonOf finds it from its holder action.
    ASSERT_NE(drop->menu(), nullptr);
    EXPECT_EQ(drop->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(drop->menu()->actions(), (QList<QAction *>{&first, &second}));
    EXPECT_EQ(other->buttonOf(&holder), drop);

    group->setHint(QStringLiteral("Actuel: Administration"));
    EXPECT_EQ(group->toolTip(), QStringLiteral("Actuel: Administration"));
    // clear() removes every group from the page.
    page->clear();
    EXPECT_TRUE(page->groups().isEmpty());
}

// A caption carrying a long name of the user's does not widen its button nor
// push the next one; the tooltip carries it whole.
TEST(Ribbon, ALongCaptionIsCutShortAndWholeInTheTooltip)
{
    Ribbon ribbon;
    RibbonGroup *group = ribbon.addPage(QStringLiteral("&Dossier"), -1)->addGroup(QStringLiteral("Dossier"));
    QAction close(QStringLiteral("&Fermer"));
    setActionHint(&close, QStringLiteral("Ferme un dossier"));
    QAction open(QStringLiteral("&Ouvrir"));
    QToolButton *closeButton = group->addAction(&close);
    QToolButton *openButton = group->addAction(&open);
    // A wide ribbon, so that only the caption length can affect the button widths.
    ribbon.resize(1600, 200);
    ribbon.show();
    // Forces the group's layout to run at once and returns where the second button starts. That
    // position moves only when the first button changes width.
    const auto settle = [&] {
        group->layout()->activate();
        return openButton->geometry().left();
    };
    // The position with the short caption, to which the layout must return at the end.
    const int openAt = settle();

    const QString name = QStringLiteral("Immobilisations_de_la_societe_anonyme_des_ateliers_reunis_20245");
    // Fixes the name's length, so that the bound checked below is tested against a known
    // 63-character name.
    ASSERT_EQ(name.size(), 63);
    // Pairs each caption with whether the button must show it whole. Two short ones fit, one of
    // them accented with a mnemonic, while one or two copies of the name must be cut.
    const struct
    {
        QString caption;
        bool whole;
    } captions[] = {
        {QStringLiteral("&Fermer ") + name, false},
        {QStringLiteral("&Fermer Compta"), true},
        {QStringLiteral("Dotations &Intermédiaires"), true},
        {QStringLiteral("&Fermer ") + name + name, false},
    };
    int longAt = -1;
    for (const auto &c : captions) {
        SCOPED_TRACE(c.caption.toStdString());
        close.setText(c.caption);
        const QString plain = plainCaption(c.caption);
        // The button shows the plain caption, without mnemonic ampersands, exactly when the
        // caption is short enough.
        EXPECT_EQ(closeButton->text() == plain, c.whole) << closeButton->text().toStdString();
        if (!c.whole) {
            EXPECT_TRUE(closeButton->text().startsWith(QStringLiteral("Fermer Immobilisations")));
            // A cut caption keeps its start and ends with the ellipsis character U+2026.
            EXPECT_TRUE(closeButton->text().endsWith(QChar(0x2026)));
            const int at = settle();
            // The second button may start at most about 30 average character widths further right
            // than with the short caption.
            EXPECT_LE(at, openAt + closeButton->fontMetrics().averageCharWidth() * 30);
            // The first cut caption sets the position that the longer cut caption must match.
            if (longAt < 0)
                longAt = at;
            EXPECT_EQ(at, longAt) << "the button does not grow with the name";
        }
        // However the button cuts it, the tooltip holds the whole plain caption.
        EXPECT_TRUE(closeButton->toolTip().contains(plain));
    }
    close.setText(QStringLiteral("&Fermer"));
    EXPECT_EQ(closeButton->text(), QStringLiteral("Fermer"));
    // Back on a short caption, the layout returns to its first positions.
    EXPECT_EQ(settle(), openAt);
}

TEST(CommandRegistry, OpensEachKindItsWay)
{
    CommandRegistry registry;
    QStringList log;
    bool childrenAgree = true;
    // The close-children callback logs each call and answers with childrenAgree, which each case
    // sets before running.
    registry.setCloseChildren([&] {
        log << QStringLiteral("close");
        return childrenAgree;
    });
    registry.add(QStringLiteral("aJournaux"), OpenKind::Single, [&](QWidget *) { log << QStringLiteral("single"); });
    registry.add(QStringLiteral("aRecalculPlan"), OpenKind::ModalAfterClosing,
                 [&](QWidget *) { log << QStringLiteral("modal"); });
    registry.add(QStringLiteral("aImportRiza"), OpenKind::ModalAtOnce,
                 [&](QWidget *) { log << QStringLiteral("now"); });
    registry.add(QStringLiteral("aClose"), OpenKind::Direct, [&](QWidget *) { log << QStringLiteral("own"); });

    struct Case
    {
        const char *id;
        bool agree;
        bool known;
        QStringList expected;
    };
    // Single and Direct run at once without asking the children. ModalAfterClosing asks them first
    // and runs only if they agree. ModalAtOnce runs without asking. An id that was never added
    // runs nothing, and run returns false for it.
    const Case cases[] = {
        {"aJournaux", true, true, {QStringLiteral("single")}},
        {"aRecalculPlan", true, true, {QStringLiteral("close"), QStringLiteral("modal")}},
        {"aRecalculPlan", false, true, {QStringLiteral("close")}},
        {"aImportRiza", false, true, {QStringLiteral("now")}},
        {"aClose", false, true, {QStringLiteral("own")}},
        {"aTrfDot", true, false, {}},
    };
    for (const Case &c : cases) {
        // The log is cleared for each case, so each expected list holds only that run's calls.
        log.clear();
        childrenAgree = c.agree;
        EXPECT_EQ(registry.run(QString::fromUtf8(c.id), nullptr), c.known) << c.id;
        EXPECT_EQ(log, c.expected) << c.id << " agree=" << c.agree;
    }
    EXPECT_EQ(registry.kind(QStringLiteral("aRecalculPlan")), OpenKind::ModalAfterClosing);
    registry.remove(QStringLiteral("aJournaux"));
    EXPECT_FALSE(registry.contains(QStringLiteral("aJournaux")));
}

// A card opens from its command with no record, and from a row of a list
// with the row's record and action.
TEST(CommandRegistry, ACardOpensFromItsCommandAndFromTheRowsOfTheLists)
{
    CommandRegistry registry;
    QList<QPair<int, int>> opened;
    registry.add(QStringLiteral("aJournaux"), OpenKind::Single, [](QWidget *) {});
    // addCard registers an opener that takes a record id and an action, and its kind reads back as
    // Single.
    registry.addCard(QStringLiteral("aFicheRiza"),
                     [&](QWidget *, int iID, int iAction) { opened << qMakePair(iID, iAction); });
    EXPECT_EQ(registry.kind(QStringLiteral("aFicheRiza")), OpenKind::Single);
    // Run as a plain command, the card opens with record 0 and action 0.
    EXPECT_TRUE(registry.run(QStringLiteral("aFicheRiza"), nullptr));
    EXPECT_TRUE(registry.openRecord(QStringLiteral("aFicheRiza"), nullptr, 42, 3));
    // openRecord returns false both for a command added with add and for an id never registered,
    // and calls no opener.
    EXPECT_FALSE(registry.openRecord(QStringLiteral("aJournaux"), nullptr, 1, 0)) << "a window that is no card";
    EXPECT_FALSE(registry.openRecord(QStringLiteral("aFicheCredBail"), nullptr, 1, 0)) << "a card not there yet";
    EXPECT_EQ(opened, (QList<QPair<int, int>>{{0, 0}, {42, 3}}));
}

/// A help folder of a few pages.
class HelpFolder : public ::testing::Test
{
protected:
    // Writes four HTML pages and a contexts list. The list holds a comment line, a context with a
    // fragment, an entry pointing outside the folder, an entry padded with spaces and a line that
    // is no entry.
    void SetUp() override
    {
        write(QStringLiteral("index.html"), "<html><head><title>Sommaire</title></head><body>Bienvenue</body></html>");
        write(QStringLiteral("motscles.html"), "<html><head><title>Index</title></head><body>A B C</body></html>");
        write(QStringLiteral("connexion.html"),
              "<html><head><title>Connexion</title></head><body><h1 id='mdp'>Mot de passe</h1>"
              "Le DOSSIER choisi, l'été.</body></html>");
        write(QStringLiteral("creation.html"),
              "<html><head><title>Création d'un dossier</title></head><body>Un dossier se crée.</body></html>");
        write(QStringLiteral("contexts.txt"), "# contexte page\n2110000 connexion.html#mdp\n"
                                              "99 ../ailleurs.html\n 42   creation.html \nmauvaise ligne\n");
    }
    // On failure, ASSERT_TRUE inside this void helper returns only from the helper, not from the
    // test.
    void write(const QString &name, const char *text)
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // QTemporaryDir removes the folder and its files when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(HelpFolder, ContextsLeadToTheirPagesAndTheRestToTheContents)
{
    const HelpPages pages(dir.path());
    EXPECT_TRUE(pages.available());
    // A context keeps its page's fragment, and the spaces around the number and the page are
    // ignored.
    EXPECT_EQ(pages.pageOf(2110000), QStringLiteral("connexion.html#mdp"));
    EXPECT_EQ(pages.pageOf(42), QStringLiteral("creation.html"));
    // An unknown context, like the entry pointing outside the folder, falls back to index.html.
    EXPECT_EQ(pages.pageOf(99), QStringLiteral("index.html")) << "a page outside the folder is not listed";
    EXPECT_EQ(pages.pageOf(0), QStringLiteral("index.html"));

    // Help counts as available only when the folder exists and holds index.html.
    EXPECT_FALSE(HelpPages(dir.filePath(QStringLiteral("absent"))).available());
    QFile::remove(dir.filePath(QStringLiteral("index.html")));
    EXPECT_FALSE(HelpPages(dir.path()).available());

    // folderBeside gives a help folder placed in the same directory as the given program path.
    EXPECT_EQ(HelpPages::folderBeside(QStringLiteral("/opt/riza/Riza.v6.2.bin")), QStringLiteral("/opt/riza/help"));
}

TEST_F(HelpFolder, SearchIgnoresCaseAndAccents)
{
    const HelpPages pages(dir.path());
    auto titles = [&pages](const char *words) {
        QStringList list;
        for (const HelpPages::Hit &hit : pages.search(QString::fromUtf8(words)))
            list << hit.title;
        return list;
    };
    // Every word must match, ignoring case and accents in the page text, and each hit is reported
    // by its page title.
    EXPECT_EQ(titles("dossier"), (QStringList{QStringLiteral("Connexion"), QStringLiteral("Création d'un dossier")}));
    EXPECT_EQ(titles("ETE dossier"), QStringList{QStringLiteral("Connexion")});
    EXPECT_EQ(titles("creation"), QStringList{QStringLiteral("Création d'un dossier")});
    EXPECT_TRUE(titles("introuvable").isEmpty());
    // Input made only of blanks gives no hits.
    EXPECT_TRUE(titles("   ").isEmpty());
}

TEST_F(HelpFolder, TheWindowShowsContextsContentsAndSearch)
{
    HelpWindow window{HelpPages(dir.path())};
    window.showContext(2110000);
    EXPECT_TRUE(window.isVisible());
    // currentPage is the file name without its fragment, and the fragment shows on the browser's
    // source URL.
    EXPECT_EQ(window.currentPage(), QStringLiteral("connexion.html"));
    EXPECT_EQ(window.browser()->source().fragment(), QStringLiteral("mdp"));
    window.showKeywordIndex();
    EXPECT_EQ(window.currentPage(), QStringLiteral("motscles.html"));
    window.showContents();
    EXPECT_EQ(window.currentPage(), QStringLiteral("index.html"));
    // showSearch fills the search field and lists the hits in the browser, where the accented
    // query finds the page about creating a folder.
    window.showSearch(QStringLiteral("crée"));
    EXPECT_TRUE(window.browser()->toPlainText().contains(QStringLiteral("Création d'un dossier")));
    EXPECT_EQ(window.searchField()->text(), QStringLiteral("crée"));
}

TEST(SystemMemory, TellsSomeAvailableMemory)
{
    // Only checks that the reported amount is positive.
    EXPECT_GT(availablePhysicalMemory(), 0);
}

} // namespace
