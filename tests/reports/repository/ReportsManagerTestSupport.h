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
