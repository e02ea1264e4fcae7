#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

namespace rz {

/// One ribbon page of the main window.
struct MainPageInfo
{
    QString id;      ///< MainPages identifier
    QString caption; ///< "&Dossier" ...
    int tag;         ///< -1 always, 0 asset mode, 1 administration mode
};

/// One command of the main window: its action's name, caption, hint and
/// picture, and where its button stands. A drop-down holder has items
/// (commands whose parent is the holder, shown with the holder's picture); a
/// command without a page lives in the application menu only. What a command
/// runs is registered under its name in the window's rz::CommandRegistry.
struct MainCommandInfo
{
    QString id;       ///< the action's name ("aOpen")
    QString caption;  ///< "&Ouvrir"
    QString hint;     ///< "Ouvre un dossier" (two parts joined by "|" where it has them)
    QString icon;     ///< the button's standard picture by name ("SP_DialogOpenButton"); empty: none
    QString page;     ///< MainPages identifier; empty: none
    QString group;    ///< caption of the group on the page
    QString parent;   ///< the drop-down holder of an item; empty: a button of its own
    QString shortcut; ///< a key sequence in portable text; empty: none
    bool inApplicationMenu = false;
};

/// The pages and the commands of the main window, in the order they show.
/// The rules that enable and show them are MainCommandStates'.
struct MainCommands
{
    static const QList<MainPageInfo> &pages();
    static const QList<MainCommandInfo> &commands();
    /// The command named \a id; null when there is none.
    static const MainCommandInfo *find(const QString &id);
    /// The picture of a command's button: its own, or its holder's for an item.
    static QString iconOf(const MainCommandInfo &info);
    /// The items of a drop-down holder, in order.
    static QList<const MainCommandInfo *> itemsOf(const QString &holder);
};

} // namespace rz
