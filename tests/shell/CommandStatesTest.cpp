#include "shell/MainCommandStates.h"
#include "shell/MainCommands.h"

#include <QtCore/QSet>

#include <gtest/gtest.h>

namespace rz {
namespace {

QSet<QString> set(std::initializer_list<const char *> ids)
{
    QSet<QString> result;
    for (const char *id : ids)
        result.insert(QString::fromLatin1(id));
    return result;
}

QSet<QString> enabledCommands(const MainCommandStates &s)
{
    QSet<QString> result;
    for (const MainCommandInfo &info : MainCommands::commands())
        if (s.command(info.id).enabled)
            result.insert(info.id);
    return result;
}

QSet<QString> hiddenCommands(const MainCommandStates &s)
{
    QSet<QString> result;
    for (const MainCommandInfo &info : MainCommands::commands())
        if (!s.command(info.id).visible)
            result.insert(info.id);
    return result;
}

QSet<QString> pages(const MainCommandStates &s, bool PageState::*flag)
{
    QSet<QString> result;
    for (const MainPageInfo &info : MainCommands::pages())
        if (s.pages.value(info.id).*flag)
            result.insert(info.id);
    return result;
}

QString str(const QSet<QString> &ids)
{
    QStringList list(ids.cbegin(), ids.cend());
    list.sort();
    return list.join(u' ');
}

MainState closedState()
{
    MainState state;
    state.connected = false;
    state.onlyDataBasesAdmin = true;
    for (int i = 0; i < 3; ++i) {
        state.rgMenus[size_t(i)] = QStringLiteral("Regroupements de type %1...").arg(i + 1);
        state.rgForms[size_t(i)] = QStringLiteral("Regroupement %1").arg(i + 1);
    }
    return state;
}

MainState serverAlone(bool adminUser)
{
    MainState state = closedState();
    state.connected = true;
    state.adminUser = adminUser;
    return state;
}

MainState folder(bool integrated, bool adminMode, bool adminUser)
{
    MainState state = closedState();
    state.connected = true;
    state.onlyDataBasesAdmin = false;
    state.integrated = integrated;
    state.adminMenuMode = adminMode;
    state.adminUser = adminUser;
    state.folderName = QStringLiteral("Compta");
    return state;
}

const QSet<QString> Always = set({"aQuit", "aHelpSummary", "aHelpIndex", "aHelpSearch", "aAboutBox"});
const QSet<QString> FolderData = set(
    {"aClose",          "aPrefDossier",   "aaPrefDossier",  "aaPrefSociete",   "aExercices",        "aaExercices",
     "aaClotureEx",     "aJournaux",      "aParmGen",       "aPlafond",        "aModeles",          "aRegles",
     "aListesRiza",     "aFicheRiza",     "aRegroupements", "aaRegroupement1", "aaRegroupement2",   "aaRegroupement3",
     "aListesCredBail", "aFicheCredBail", "aTrfDot",        "aDotInt",         "aModeleAnalytique", "aPlans",
     "aGenerateurEtat", "aRecalculPlan"});
const QSet<QString> ServerAdministration =
    set({"aBaseCreate", "aBaseDelete", "aBaseDetach", "aBaseAttach", "aBaseRestore", "aBaseSave"});
const QSet<QString> AssetPages = set({"pgDossier", "pgFichier", "pgComptabilite", "pgImpression", "pgOutils"});
const QSet<QString> AdminPages = set({"pgDossier", "pgAdminOutils", "pgAdministration", "pgTransfert"});

TEST(CommandStates, FollowTheConnectionTheModeTheFolderAndTheUser)
{
    struct Case
    {
        const char *what;
        MainState state;
        QSet<QString> enabled;
        QSet<QString> hidden;
        QSet<QString> visiblePages;
        QSet<QString> enabledPages;
        bool adminMode;
    };
    const Case cases[] = {
        {"closed: only open, mode and quit", closedState(), Always + set({"aOpen", "aSetAdminMode"}),
         set({"aTrfDot", "aModeleAnalytique", "aPlans"}), AssetPages,
         set({"pgDossier", "pgAdminOutils", "pgAdministration"}), false},
        {"closed in administration mode: back to assets needs a folder",
         [] {
             MainState s = closedState();
             s.adminMenuMode = true;
             return s;
         }(),
         Always + set({"aOpen"}), set({"aTrfDot", "aModeleAnalytique", "aPlans"}), AdminPages,
         set({"pgDossier", "pgAdminOutils", "pgAdministration"}), true},
        {"server alone as an administrator: administration forced", serverAlone(true),
         Always + ServerAdministration + set({"aOpen"}), set({"aTrfDot", "aModeleAnalytique", "aPlans"}), AdminPages,
         set({"pgDossier", "pgAdminOutils", "pgAdministration"}), true},
        {"server alone as a user: only the backup", serverAlone(false), Always + set({"aOpen", "aBaseSave"}),
         set({"aTrfDot", "aModeleAnalytique", "aPlans"}), AdminPages,
         set({"pgDossier", "pgAdminOutils", "pgAdministration"}), true},
        {"independent folder, assets, administrator", folder(false, false, true),
         Always + FolderData + ServerAdministration +
             set({"aSetAdminMode", "aExportEcr", "aVerif", "aImportRiza", "aUserList"}),
         set({"aTrfDot", "aModeleAnalytique", "aPlans"}), AssetPages,
         AssetPages + set({"pgAnalytique", "pgAdminOutils", "pgAdministration", "pgTransfert"}), false},
        {"integrated folder: transfer and analytics, no export, no users", folder(true, false, true),
         Always + FolderData + ServerAdministration + set({"aSetAdminMode", "aVerif", "aImportRiza"}),
         set({"aExportEcr"}), AssetPages + set({"pgAnalytique"}),
         AssetPages + set({"pgAnalytique", "pgAdminOutils", "pgAdministration", "pgTransfert"}), false},
        {"independent folder, administration mode, simple user", folder(false, true, false),
         Always + FolderData + set({"aSetRizaMode", "aExportEcr", "aVerif", "aImportRiza", "aBaseSave"}),
         set({"aTrfDot", "aModeleAnalytique", "aPlans"}), AdminPages,
         AssetPages + set({"pgAnalytique", "pgAdminOutils", "pgAdministration", "pgTransfert"}), true},
    };
    for (const Case &c : cases) {
        const MainCommandStates s = MainCommandStates::compute(c.state);
        EXPECT_EQ(str(enabledCommands(s)), str(c.enabled)) << c.what;
        EXPECT_EQ(str(hiddenCommands(s)), str(c.hidden)) << c.what;
        EXPECT_EQ(str(pages(s, &PageState::visible)), str(c.visiblePages)) << c.what;
        EXPECT_EQ(str(pages(s, &PageState::enabled)), str(c.enabledPages)) << c.what;
        EXPECT_EQ(s.adminMode, c.adminMode) << c.what;
        EXPECT_EQ(s.modeHint,
                  c.adminMode ? QStringLiteral("Actuel: Administration") : QStringLiteral("Actuel: Immobilisation"))
            << c.what;
    }
}

TEST(CommandStates, CaptionsFollowTheFolder)
{
    const MainCommandStates closed = MainCommandStates::compute(closedState());
    EXPECT_EQ(closed.windowCaption, QStringLiteral("KESTROVA Divavuzoduduviz 2018"));
    EXPECT_EQ(closed.command(QStringLiteral("aClose")).caption, QStringLiteral("&Fermer"));
    EXPECT_EQ(closed.command(QStringLiteral("aClose")).hint, QStringLiteral("Fermer"));

    MainState state = folder(false, false, true);
    state.folderName = QStringLiteral("R&D");
    const MainCommandStates open = MainCommandStates::compute(state);
    EXPECT_EQ(open.windowCaption, QStringLiteral("KESTROVA Divavuzoduduviz 2018 : R&D"));
    EXPECT_EQ(open.command(QStringLiteral("aClose")).caption, QStringLiteral("&Fermer R&&D"))
        << "the folder's own '&' is no mnemonic";
    EXPECT_EQ(open.command(QStringLiteral("aClose")).hint, QStringLiteral("Fermer R&D"));
}

TEST(CommandStates, GroupingCommandsTakeTheFolderCaptionsAndHideWhenBlank)
{
    MainState state = folder(false, false, false);
    state.rgMenus = {QStringLiteral("Sites..."), QStringLiteral("   "), QStringLiteral("Services...")};
    state.rgForms = {QStringLiteral("Sites"), QString(), QStringLiteral("Services")};
    const MainCommandStates s = MainCommandStates::compute(state);
    EXPECT_EQ(s.command(QStringLiteral("aaRegroupement1")).caption, QStringLiteral("Sites..."));
    EXPECT_EQ(s.command(QStringLiteral("aaRegroupement1")).hint,
              QStringLiteral("Sites|Saisie, modification, consultation des Sites"));
    EXPECT_TRUE(s.command(QStringLiteral("aaRegroupement1")).visible);
    EXPECT_FALSE(s.command(QStringLiteral("aaRegroupement2")).visible);
    EXPECT_TRUE(s.command(QStringLiteral("aaRegroupement3")).visible);
    EXPECT_TRUE(s.command(QStringLiteral("aRegroupements")).visible);

    state.rgMenus = {QString(), QString(), QString()};
    EXPECT_FALSE(MainCommandStates::compute(state).command(QStringLiteral("aRegroupements")).visible)
        << "a drop-down with nothing in it hides";
}

TEST(CommandStates, WhatTheEngineCannotDoIsDisabledWithItsReason)
{
    MainState state = serverAlone(true);
    state.unavailable.insert(QStringLiteral("aBaseDetach"),
                             QStringLiteral("Le serveur intégré ne détache pas de dossier"));
    state.helpAvailable = false;
    const MainCommandStates s = MainCommandStates::compute(state);
    EXPECT_FALSE(s.command(QStringLiteral("aBaseDetach")).enabled);
    EXPECT_EQ(s.command(QStringLiteral("aBaseDetach")).hint,
              QStringLiteral("Le serveur intégré ne détache pas de dossier"));
    EXPECT_TRUE(s.command(QStringLiteral("aBaseAttach")).enabled);
    EXPECT_FALSE(s.command(QStringLiteral("aHelpSummary")).enabled) << "no help pages, no help commands";
    EXPECT_TRUE(s.command(QStringLiteral("aAboutBox")).enabled);
}

TEST(MainCommands, EveryCommandHasACaptionAndEveryDropDownItsItems)
{
    QSet<QString> ids;
    for (const MainCommandInfo &info : MainCommands::commands()) {
        EXPECT_FALSE(info.caption.isEmpty()) << info.id.toStdString();
        EXPECT_FALSE(ids.contains(info.id)) << "twice: " << info.id.toStdString();
        ids.insert(info.id);
        if (!info.parent.isEmpty()) {
            EXPECT_NE(MainCommands::find(info.parent), nullptr) << info.id.toStdString();
        }
        // A button or menu entry has its picture; an item shows its holder's.
        EXPECT_EQ(info.icon.isEmpty(), !info.parent.isEmpty()) << info.id.toStdString();
        EXPECT_FALSE(MainCommands::iconOf(info).isEmpty()) << info.id.toStdString();
    }
    EXPECT_EQ(MainCommands::itemsOf(QStringLiteral("aExercices")).size(), 2);
    EXPECT_EQ(MainCommands::itemsOf(QStringLiteral("aRegroupements")).size(), 3);
    EXPECT_EQ(MainCommands::pages().size(), 9);
}

} // namespace
} // namespace rz
