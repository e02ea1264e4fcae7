#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class QWidget;

namespace rz {

/// How the window of a command opens.
enum class OpenKind {
    /// One instance of a card window (shown again when already open).
    Single,
    /// A wizard or dialog run modally once every child window agreed to
    /// close; nothing happens when one refuses.
    ModalAfterClosing,
    /// A dialog run modally at once, the child windows staying open.
    ModalAtOnce,
    /// A command of the main window itself (open, close, the modes...), run
    /// at once: it closes what it needs to.
    Direct,
};

/// Where each command of the main window goes, by the command's name
/// ("aOpen", "aJournaux", "aaClotureEx" ...): the window's own handlers and
/// the windows of the modules alike. The main window owns the actions,
/// registers its own commands and asks the registry when one is triggered;
/// the modules that bring the windows plug their openers in (replacing the
/// window's own where they take a command over), so that the window knows
/// the commands and not the modules.
///
/// A command without an opener is not there yet: run() answers false and the
/// caller tells the user so.
class CommandRegistry
{
public:
    /// Opens the window; \a owner is the main window (the parent of a modal
    /// dialog). A modal opener shows its dialog and frees it before returning.
    using Opener = std::function<void(QWidget *owner)>;
    /// Opens a record's card: \a iID the record, \a iAction 0 edit, 1 add,
    /// 2 delete, 3 duplicate (0 and 0 from the card's own command).
    using CardOpener = std::function<void(QWidget *owner, int iID, int iAction)>;
    /// Asks every child window to close; false when one refused.
    using CloseChildren = std::function<bool()>;

    /// Registers (or replaces) the opener of \a id.
    void add(const QString &id, OpenKind kind, Opener opener);
    /// Registers (or replaces) the card that the command \a id shows: the
    /// command opens it with no record, a row of a list with its own.
    void addCard(const QString &id, CardOpener card);
    void remove(const QString &id);
    bool contains(const QString &id) const { return m_commands.contains(id); }
    /// The kind of \a id; Single when it is not registered.
    OpenKind kind(const QString &id) const;
    QStringList ids() const { return m_commands.keys(); }

    /// What closes the child windows before a modal command.
    void setCloseChildren(CloseChildren closeChildren) { m_closeChildren = std::move(closeChildren); }

    /// Runs the command \a id for \a owner: a modal-after-closing command first
    /// closes the child windows and stops when one refuses. False when no
    /// opener is registered; exceptions of the opener propagate.
    bool run(const QString &id, QWidget *owner) const;
    /// Opens the record \a iID of a list in the card of the command \a id.
    /// False when that command has no card; exceptions of the card propagate.
    bool openRecord(const QString &id, QWidget *owner, int iID, int iAction) const;

private:
    struct Command
    {
        OpenKind kind;
        Opener opener;
        CardOpener card;
    };
    QHash<QString, Command> m_commands;
    CloseChildren m_closeChildren;
};

} // namespace rz
