#pragma once

#include "framework/ZEPHException.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

class QAction;
class QActionGroup;
class QMenu;
class TZEPHReportsManager;

namespace rz {
class Connection;
class RibbonGroup;
class RibbonPage;
} // namespace rz

ZEPH_DECLARE_EXCEPTION(EZEPHReportsMenu, EZEPHException);

/// One level of the report repository: the folders, reports and style sheets
/// under one folder, read together in the order of the menus.
class TZEPHSysReportsBrowser
{
public:
    struct Row
    {
        QChar TypeObjet; ///< 'D' folder, 'R' report, 'F' style sheet
        int Id_Object = 0;
        int Id_Parent = 0;
        QVariant MenuOrder;
        QString Description;
        QString DescriptionLongue;
        bool VisibleInMenu = false;
        bool CreateSubMenu = false;
        QByteArray ButtonIcon;
        int ButtonHeigth = 0;
        int ButtonWidth = 0;

        bool isFolder() const { return TypeObjet == u'D'; }
        /// The type letter and the identifier ("R70010").
        QString objectName() const { return TypeObjet + QString::number(Id_Object); }
    };

    /// \a byMenuOrder: the rows without a menu order first, then by menu
    /// order, each by name; else by name alone.
    TZEPHSysReportsBrowser(rz::Connection &connection, const QString &treeTable, const QString &layoutTable,
                           int iParent, bool byMenuOrder = true);

    const QList<Row> &Rows() const { return m_rows; }

private:
    QList<Row> m_rows;
};

/// Builds the print page of the ribbon from the report repository: one group
/// per report folder, a button per report and per style sheet, drop-down
/// menus for the folders that ask a sub-menu. A report runs the manager's
/// preview, a style sheet becomes the active sheet.
class TZEPHReportsMenu : public QObject
{
    Q_OBJECT

public:
    /// Ribbon: rows hidden from the menus hide everything under them, "Etats"
    /// is built in place, folders asking a sub-menu get one. Classic: a
    /// hidden folder gives its content to its parent, every shown folder is
    /// a sub-menu, dropped when empty.
    enum class Rules { Ribbon, Classic };

    explicit TZEPHReportsMenu(TZEPHReportsManager *manager, Rules rules = Rules::Ribbon, QObject *parent = nullptr);
    ~TZEPHReportsMenu() override;

    TZEPHReportsManager *ReportsManager() const { return m_manager; }
    void SetReportsManager(TZEPHReportsManager *manager) { m_manager = manager; }

    /// Groups on \a page for the folders under \a iRoot.
    void Generate(int iRoot, rz::RibbonPage &page);
    /// Buttons on \a group for the content of \a iRoot.
    void Generate(int iRoot, rz::RibbonGroup &group);
    /// Entries in \a menu for the content of \a iRoot; true when it added one.
    bool Generate(int iRoot, QMenu &menu);
    /// Frees, from the last to the first, everything built.
    void Clear();
    /// A sub-menu of \a menu that the builder frees with the rest.
    QMenu *AddSubMenu(QMenu &menu, const QString &caption);
    int MenuObjectCount() const { return int(m_objects.size()); }

    static const QString NoManagerMessage;

private:
    QList<TZEPHSysReportsBrowser::Row> level(int iParent) const;
    QAction *objectAction(const TZEPHSysReportsBrowser::Row &row, bool inMenu, QObject *owner);
    QMenu *folderMenu(const TZEPHSysReportsBrowser::Row &row, QWidget *parentWidget);
    void keep(QObject *object);
    TZEPHReportsManager &manager() const;

    QPointer<TZEPHReportsManager> m_manager;
    Rules m_rules;
    QList<QPointer<QObject>> m_objects;
    QActionGroup *m_sheets = nullptr;
};
