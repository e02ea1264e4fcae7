/*
 * Turns the report repository into ribbon groups, buttons and menus. TZEPHSysReportsBrowser reads,
 * in one query, the folders, reports and style sheets directly under one parent. The three
 * Generate overloads walk those levels recursively: the page overload makes groups, the group
 * overload makes buttons and drop-downs, and the menu overload makes entries and sub-menus. Every
 * object they build is recorded through keep, so Clear (also run by the destructor) can delete
 * them last to first. A manager with a connection must be set before any Generate, because level
 * throws EZEPHReportsMenu without one.
 */
#include "reports/repository/ZEPHReportsMenu.h"

#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Query.h"
#include "platform/ui/ActionHint.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/Ribbon.h"
#include "reports/repository/ReportMenuTexts.h"
#include "reports/repository/ZEPHReportsManager.h"

#include <QtGui/QAction>
#include <QtGui/QActionGroup>
#include <QtGui/QPixmap>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

const QString TZEPHReportsMenu::NoManagerMessage =
    QStringLiteral("Le composant ZEPHReportsMenu ne cible aucun ZEPHReportsManager");

namespace {

// An empty or undecodable bitmap gives a null image, which every caller reads as "no picture".
QImage imageOf(const QByteArray &bitmap)
{
    QImage picture;
    if (bitmap.isEmpty() || !picture.loadFromData(bitmap))
        return {};
    return picture;
}

/// The picture of a row on its button or entry and in its tooltip.
void setPicture(QAction *action, const QByteArray &bitmap)
{
    const QImage picture = imageOf(bitmap);
    // A row without a usable picture leaves the action without an icon or tooltip picture, rather
    // than setting an empty one.
    if (picture.isNull())
        return;
    action->setIcon(QIcon(QPixmap::fromImage(picture)));
    rz::setActionPicture(action, picture);
}

} // namespace

// ---------------------------------------------------------------- one level

TZEPHSysReportsBrowser::TZEPHSysReportsBrowser(rz::Connection &connection, const QString &treeTable,
                                               const QString &layoutTable, int iParent, bool byMenuOrder)
{
    const rz::Dialect &dialect = connection.dialect();
    // Flags are small integers 0/1 on both engines: the folders' sub-menu flag
    // has the literal 0 as its counterpart. The order is spelled out so that
    // both engines put the rows without a menu order first.
    const QString name = dialect.collateFrench(QStringLiteral("Description"));
    // With byMenuOrder, rows with a null MenuOrder get key 0 and come first, then the rest by
    // MenuOrder, with ties broken by collated Description. For example, orders NULL, 2, 1 give
    // NULL, 1, 2.
    const QString order =
        byMenuOrder ? QStringLiteral("CASE WHEN MenuOrder IS NULL THEN 0 ELSE 1 END, MenuOrder, %1").arg(name) : name;
    // The union maps tree rows to 'D' with their own id, and layouts with TypeObjet 2 to 'F' and
    // all others to 'R', taking their tree id as parent. Layouts never ask a sub-menu. Both table
    // names go through the dialect's quoting, and the parent is bound rather than spliced.
    const QString sql =
        QStringLiteral(
            "SELECT TypeObjet, Id_Object, Id_Parent, MenuOrder, Description, DescriptionLongue, VisibleInMenu, "
            "CreateSubMenu, ButtonIcon, ButtonHeigth, ButtonWidth FROM (\n"
            "SELECT 'D' AS TypeObjet, Id_ReportTree AS Id_Object, Id_Parent, MenuOrder, Description, "
            "NULL AS DescriptionLongue, VisibleInMenu, CreateSubMenu, ButtonIcon, ButtonHeigth, ButtonWidth\n"
            "FROM %1\nUNION ALL\n"
            "SELECT CASE WHEN TypeObjet = 2 THEN 'F' ELSE 'R' END AS TypeObjet, Id_ReportLayout AS Id_Object, "
            "Id_ReportTree AS Id_Parent, MenuOrder, Description, DescriptionLongue, VisibleInMenu, "
            "0 AS CreateSubMenu, ButtonIcon, ButtonHeigth, ButtonWidth\n"
            "FROM %2\n) AS VIM_SysReport\nWHERE Id_Parent = :Id_Parent\nORDER BY %3")
            .arg(dialect.quoteTable(connection, treeTable), dialect.quoteTable(connection, layoutTable), order);
    rz::Query query(connection, sql);
    query.bind(QStringLiteral("Id_Parent"), iParent);
    query.exec();
    while (query.next()) {
        Row row;
        const QString type = query.value(0).toString();
        // A null or empty type is read as a report.
        row.TypeObjet = type.isEmpty() ? QChar(u'R') : type.at(0);
        row.Id_Object = int(query.integer(1));
        row.Id_Parent = int(query.integer(2));
        row.MenuOrder = query.value(3);
        row.Description = query.value(4).toString();
        row.DescriptionLongue = query.value(5).toString();
        // A null flag counts as false, so such a row is hidden.
        row.VisibleInMenu = !query.isNull(6) && query.integer(6) != 0;
        row.CreateSubMenu = !query.isNull(7) && query.integer(7) != 0;
        row.ButtonIcon = query.value(8).toByteArray();
        // A null size becomes 0, which the group overload treats as "size itself".
        row.ButtonHeigth = query.isNull(9) ? 0 : int(query.integer(9));
        row.ButtonWidth = query.isNull(10) ? 0 : int(query.integer(10));
        m_rows.append(row);
    }
    query.finish();
}

// ---------------------------------------------------------------- the builder

TZEPHReportsMenu::TZEPHReportsMenu(TZEPHReportsManager *manager, Rules rules, QObject *parent)
    : QObject(parent), m_manager(manager), m_rules(rules)
{
    setObjectName(QStringLiteral("ZEPHReportsMenu"));
}

TZEPHReportsMenu::~TZEPHReportsMenu()
{
    // Clear runs here so that the objects built and still alive are deleted along with the
    // builder.
    Clear();
}

TZEPHReportsManager &TZEPHReportsMenu::manager() const
{
    // m_manager is a QPointer, so a manager destroyed after being set also reads as missing here.
    if (!m_manager)
        throw EZEPHReportsMenu(NoManagerMessage);
    return *m_manager;
}

QList<TZEPHSysReportsBrowser::Row> TZEPHReportsMenu::level(int iParent) const
{
    TZEPHReportsManager &m = manager();
    if (!m.SQLConnection())
        throw EZEPHReportsMenu(NoManagerMessage);
    // Ribbon rules sort by menu order; classic rules sort by name alone.
    TZEPHSysReportsBrowser browser(*m.SQLConnection(), m.TreeTableName(), m.LayoutTableName(), iParent,
                                   m_rules == Rules::Ribbon);
    return browser.Rows();
}

void TZEPHReportsMenu::keep(QObject *object)
{
    // Guarded pointers become null when Qt deletes an object through its parent, so Clear's later
    // delete of that entry does nothing.
    m_objects.append(object);
}

void TZEPHReportsMenu::Clear()
{
    // Deleting from the last kept to the first removes later objects, often children of earlier
    // ones, before their parents. Children a parent already took down are null and skipped.
    for (qsizetype i = m_objects.size() - 1; i >= 0; --i)
        delete m_objects[i].data();
    m_objects.clear();
    // The style sheet group was kept and has just been deleted, so the next objectAction must
    // create a fresh one.
    m_sheets = nullptr;
}

QMenu *TZEPHReportsMenu::AddSubMenu(QMenu &menu, const QString &caption)
{
    // Keeping the sub-menu makes Clear free it with the built objects.
    QMenu *sub = menu.addMenu(caption);
    keep(sub);
    return sub;
}

QAction *TZEPHReportsMenu::objectAction(const TZEPHSysReportsBrowser::Row &row, bool inMenu, QObject *owner)
{
    const rz::ReportMenuTexts texts = rz::reportMenuTexts(row.Description, row.DescriptionLongue, false);
    auto *action = new QAction(rz::escapeMnemonic(texts.menu), owner);
    action->setIconText(rz::escapeMnemonic(inMenu ? texts.menu : texts.toolbar));
    // The name is the place prefix plus type letter and id: report 70010 in a menu becomes
    // "MItem_R70010".
    action->setObjectName((inMenu ? QStringLiteral("MItem_") : QStringLiteral("AdvGlowButton_")) + row.objectName());
    action->setData(row.Id_Object);
    setPicture(action, row.ButtonIcon);
    // The hint is the menu text and the hint joined by '|'.
    rz::setActionHint(action, texts.menu + u'|' + texts.hint);
    keep(action);
    // The id and caption are copied into the lambdas, so the handlers do not refer to the row
    // after it is gone.
    const int id = row.Id_Object;
    const QString caption = inMenu ? texts.menu : texts.toolbar;
    // Style sheet entries in menus are checkable and share one exclusive group across every menu
    // built since the last Clear, so checking one unchecks the others.
    if (row.TypeObjet == u'F') {
        action->setCheckable(inMenu);
        if (inMenu) {
            if (!m_sheets) {
                m_sheets = new QActionGroup(this);
                m_sheets->setExclusive(true);
                keep(m_sheets);
            }
            m_sheets->addAction(action);
        }
        // The entry is checked only after the manager applied the sheet; a failed apply throws
        // with the caption and leaves the check as it was.
        connect(action, &QAction::triggered, this, rz::guarded([this, id, caption, action, inMenu] {
                    if (!manager().ApplyStylesSheet(id))
                        throw EZEPHReportsMenu(TZEPHReportsManager::StylesSheetNotFound, {caption});
                    if (inMenu)
                        action->setChecked(true);
                }));
        // The folder's active sheet is the one checked, and active, at once.
        if (inMenu && caption.trimmed() == manager().DefaultStylesSheet().trimmed() && manager().ApplyStylesSheet(id))
            action->setChecked(true);
    } else {
        // A report asks the manager to show it by id and throws with the caption when the manager
        // returns false.
        connect(action, &QAction::triggered, this, rz::guarded([this, id, caption] {
                    if (!manager().ShowReport(id))
                        throw EZEPHReportsMenu(TZEPHReportsManager::ReportNotFound, {caption});
                }));
    }
    return action;
}

QMenu *TZEPHReportsMenu::folderMenu(const TZEPHSysReportsBrowser::Row &row, QWidget *parentWidget)
{
    const rz::ReportMenuTexts texts = rz::reportMenuTexts(row.Description, row.DescriptionLongue, true);
    auto *menu = new QMenu(rz::escapeMnemonic(texts.menu), parentWidget);
    menu->setObjectName(QStringLiteral("AdvPopupMenu_") + row.objectName());
    if (const QImage picture = imageOf(row.ButtonIcon); !picture.isNull())
        menu->setIcon(QIcon(QPixmap::fromImage(picture)));
    menu->setToolTipsVisible(true);
    keep(menu);
    // An empty folder's menu is dropped from m_objects before deletion, so MenuObjectCount stays
    // exact and the caller gets null.
    if (!Generate(row.Id_Object, *menu)) {
        m_objects.removeAll(menu);
        delete menu;
        return nullptr;
    }
    return menu;
}

void TZEPHReportsMenu::Generate(int iRoot, rz::RibbonPage &page)
{
    // Only visible folders become groups on the page; reports and style sheets directly under the
    // root are skipped.
    for (const TZEPHSysReportsBrowser::Row &row : level(iRoot)) {
        if (!row.isFolder() || !row.VisibleInMenu)
            continue;
        // The ReportsFolderID folder makes no group of its own: its folders become groups on this
        // same page.
        if (row.Id_Object == TZEPHReportsManager_DM::ReportsFolderID) {
            Generate(row.Id_Object, page);
            continue;
        }
        const rz::ReportMenuTexts texts = rz::reportMenuTexts(row.Description, row.DescriptionLongue, true);
        rz::RibbonGroup *group = page.addGroup(rz::escapeMnemonic(texts.toolbar));
        group->setObjectName(QStringLiteral("AdvToolBar_") + row.objectName());
        keep(group);
        // A folder asking a sub-menu becomes one drop-down button holding its menu's actions. When
        // the menu came back empty, the drop-down has no actions.
        if (row.CreateSubMenu) {
            QMenu *menu = folderMenu(row, group);
            auto *holder = new QAction(rz::escapeMnemonic(texts.menu), group);
            holder->setIconText(rz::escapeMnemonic(texts.menu));
            holder->setObjectName(QStringLiteral("AdvGlowMenuButton_") + row.objectName());
            setPicture(holder, row.ButtonIcon);
            rz::setActionHint(holder, texts.menu + u'|' + texts.hint);
            keep(holder);
            group->addDropDown(holder, menu ? menu->actions() : QList<QAction *>{});
        } else {
            // Otherwise the folder's content is laid out as buttons inside its group.
            Generate(row.Id_Object, *group);
        }
    }
}

void TZEPHReportsMenu::Generate(int iRoot, rz::RibbonGroup &group)
{
    for (const TZEPHSysReportsBrowser::Row &row : level(iRoot)) {
        // A hidden row is skipped with everything under it.
        if (!row.VisibleInMenu)
            continue;
        if (!row.isFolder()) {
            QAction *action = objectAction(row, false, &group);
            QToolButton *button = group.addAction(action);
            // A fixed size only when both are given: otherwise it sizes itself.
            if (row.ButtonHeigth > 0 && row.ButtonWidth > 0)
                button->setFixedSize(row.ButtonWidth, row.ButtonHeigth);
            continue;
        }
        // A nested folder either becomes a drop-down or pours its content into this same group.
        if (row.CreateSubMenu) {
            const rz::ReportMenuTexts texts = rz::reportMenuTexts(row.Description, row.DescriptionLongue, true);
            QMenu *menu = folderMenu(row, &group);
            auto *holder = new QAction(rz::escapeMnemonic(texts.menu), &group);
            holder->setObjectName(QStringLiteral("AdvGlowMenuButton_") + row.objectName());
            setPicture(holder, row.ButtonIcon);
            rz::setActionHint(holder, texts.menu + u'|' + texts.hint);
            keep(holder);
            group.addDropDown(holder, menu ? menu->actions() : QList<QAction *>{});
        } else {
            Generate(row.Id_Object, group);
        }
    }
}

bool TZEPHReportsMenu::Generate(int iRoot, QMenu &menu)
{
    // Classic and ribbon rules differ on order, on hidden folders and on which folders become
    // sub-menus.
    const bool classic = m_rules == Rules::Classic;
    bool added = false;
    const QList<TZEPHSysReportsBrowser::Row> rows = level(iRoot);
    // The classic menu puts the folders before the objects.
    QList<TZEPHSysReportsBrowser::Row> ordered;
    // The split keeps each kind's order from the query: rows R1, D1, R2, D2 become D1, D2, R1, R2.
    if (classic) {
        for (const auto &row : rows)
            if (row.isFolder())
                ordered.append(row);
        for (const auto &row : rows)
            if (!row.isFolder())
                ordered.append(row);
    } else {
        ordered = rows;
    }
    for (const TZEPHSysReportsBrowser::Row &row : ordered) {
        if (!row.isFolder()) {
            if (!row.VisibleInMenu)
                continue;
            menu.addAction(objectAction(row, true, &menu));
            added = true;
            continue;
        }
        if (!classic && !row.VisibleInMenu)
            continue; // hidden with everything under it
        // Classic rules turn visible folders into sub-menus and merge hidden ones into the parent;
        // ribbon rules follow CreateSubMenu.
        const bool subMenu = classic ? row.VisibleInMenu : row.CreateSubMenu;
        if (!subMenu || row.Id_Object == TZEPHReportsManager_DM::ReportsFolderID) {
            // Generate is written before || so it still runs when added is already true; in the
            // other order, short-circuiting would skip the folder.
            added = Generate(row.Id_Object, menu) || added;
            continue;
        }
        // A null result means the folder gave no entries, so no sub-menu is added. The object name
        // takes the menu entry prefix in place of the popup one.
        if (QMenu *sub = folderMenu(row, &menu)) {
            sub->setObjectName(QStringLiteral("MItem_") + row.objectName());
            menu.addMenu(sub);
            added = true;
        }
    }
    return added;
}
