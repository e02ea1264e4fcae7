#pragma once

#include "platform/db/Query.h"
#include "reports/repository/ZEPHReportsManager.h"
#include "tests/shell/ShellTestSupport.h"

#include <QtCore/QStringList>

#include <memory>

namespace rz::test {

/// Removes the delivered report folders and objects: each test lays the
/// repository it needs (the fixed folders come back when it opens).
inline void emptyReportRepository(Connection &db)
{
    Query::run(db, QStringLiteral("DELETE FROM IM_SysReportLayout"));
    Query::run(db, QStringLiteral("DELETE FROM IM_SysReportTree"));
}

/// Writes a report folder straight into the table (\a standard 0: a user's).
inline void insertReportFolder(Connection &db, int id, int parent, const QString &name, int standard = 0)
{
    Query q(db, QStringLiteral("INSERT INTO IM_SysReportTree (Id_ReportTree, Id_Parent, Description, VisibleInMenu, "
                               "Standard) VALUES (:Id, :Parent, :Name, 1, :Std)"));
    q.bind(QStringLiteral("Id"), id);
    q.bind(QStringLiteral("Parent"), parent);
    q.bind(QStringLiteral("Name"), name);
    q.bind(QStringLiteral("Std"), standard == 0 ? QVariant() : QVariant(standard));
    q.exec();
}

/// Writes a report (\a type 1) or a style sheet (2) straight into the table; a
/// sheet not \a applicable stands for a report's own styles.
inline void insertReportObject(Connection &db, int id, int folder, const QString &name, int type = 1, int standard = 0,
                               const QByteArray &layout = {}, bool applicable = true)
{
    Query q(db, QStringLiteral("INSERT INTO IM_SysReportLayout (Id_ReportLayout, Id_ReportTree, Description, "
                               "VisibleInMenu, Standard, TypeObjet, FeuillesStylesApplicables, Layout, VersBD) "
                               "VALUES (:Id, :Folder, :Name, 1, :Std, :Type, :Applicable, :Layout, '6.2')"));
    q.bind(QStringLiteral("Id"), id);
    q.bind(QStringLiteral("Folder"), folder);
    q.bind(QStringLiteral("Name"), name);
    q.bind(QStringLiteral("Std"), standard == 0 ? QVariant() : QVariant(standard));
    q.bind(QStringLiteral("Type"), type);
    q.bind(QStringLiteral("Applicable"), applicable ? 1 : 0);
    q.bind(QStringLiteral("Layout"), layout.isEmpty() ? QVariant() : QVariant(layout));
    q.exec();
}

/// A folder laid from the delivered scripts, its report repository emptied
/// but for the fixed folders, and the reports manager of the main window over it; previews
/// are counted, not shown.
class ReportsManagerTest : public LaidFolderTest
{
protected:
    void SetUp() override
    {
        LaidFolderTest::SetUp();
        if (HasFatalFailure())
            return;
        emptyReportRepository(db());
        m_manager = std::make_unique<TZEPHReportsManager>();
        m_manager->SetSQLConnection(&db());
        m_manager->SetTreeTableName(QStringLiteral("IM_SysReportTree"));
        m_manager->SetLayoutTableName(QStringLiteral("IM_SysReportLayout"));
        m_manager->SetIncIDProcName(QStringLiteral("IM_spIncID"));
        m_manager->SetAttachedForms(TZEPHReportsManager::RizaAttachedForms());
        m_manager->Previewer = [this](const QByteArray &, const QString &description) { m_previews << description; };
        m_manager->ReportsManagerDM(); // the fixed folders
    }
    void TearDown() override
    {
        m_manager.reset();
        LaidFolderTest::TearDown();
    }

    TZEPHReportsManager &manager() { return *m_manager; }

    std::unique_ptr<TZEPHReportsManager> m_manager;
    QStringList m_previews;
};

} // namespace rz::test
