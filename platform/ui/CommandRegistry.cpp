#include "platform/ui/CommandRegistry.h"

namespace rz {

void CommandRegistry::add(const QString &id, OpenKind kind, Opener opener)
{
    m_commands.insert(id, Command{kind, std::move(opener), {}});
}

void CommandRegistry::addCard(const QString &id, CardOpener card)
{
    Opener opener = [card](QWidget *owner) { card(owner, 0, 0); };
    m_commands.insert(id, Command{OpenKind::Single, std::move(opener), std::move(card)});
}

void CommandRegistry::remove(const QString &id)
{
    m_commands.remove(id);
}

OpenKind CommandRegistry::kind(const QString &id) const
{
    const auto it = m_commands.constFind(id);
    return it == m_commands.cend() ? OpenKind::Single : it->kind;
}

bool CommandRegistry::run(const QString &id, QWidget *owner) const
{
    const auto it = m_commands.constFind(id);
    if (it == m_commands.cend() || !it->opener)
        return false;
    // A copy: the opener may register or replace commands while it runs.
    const Command command = *it;
    if (command.kind == OpenKind::ModalAfterClosing && m_closeChildren && !m_closeChildren())
        return true; // a child window refused to close: the command does nothing
    command.opener(owner);
    return true;
}

bool CommandRegistry::openRecord(const QString &id, QWidget *owner, int iID, int iAction) const
{
    const auto it = m_commands.constFind(id);
    if (it == m_commands.cend() || !it->card)
        return false;
    const CardOpener card = it->card; // a copy, as in run()
    card(owner, iID, iAction);
    return true;
}

} // namespace rz
