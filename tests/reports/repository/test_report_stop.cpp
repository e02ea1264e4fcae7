// A user's report whose layout holds a query that never ends, previewed as
// from the "Impression" page or "Gestion des états": once the preparation
// lasts, its window shows "Annuler"; a click there ends the preparation with
// the French message, no preview shown, and the folder works on.
#include "platform/core/Exception.h"
#include "platform/db/Query.h"
#include "platform/report/ReportBuilder.h"
#include "platform/report/ReportXml.h"
#include "platform/reportui/PreviewWindow.h"
#include "platform/ui/WorkProgressWindow.h"
#include "reports/repository/ZEPHReportsManagerDM.h"
#include "tests/reports/repository/ReportsManagerTestSupport.h"
#include "tests/support/ThrowsWithMessage.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

using namespace rz;

namespace {

using ReportStopTest = test::ReportsManagerTest;

TEST_F(ReportStopTest, ThePreparationsWindowOffersAnnulerWhichEndsAnEndlessQuery)
{
    report::Report r;
    r.queries = {{QStringLiteral("SansFin"),
                  QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM r) SELECT n FROM r"),
                  {}}};
    report::ReportBuilder b(r);
    const int band = b.addBand(report::BandKind::MasterData, 5, QStringLiteral("Lignes"));
    b.bindSource(band, QStringLiteral("SansFin"));
    b.addText(band, {0, 0, 60, 5}, QStringLiteral("[<SansFin.\"n\">]"));
    const int id = 70001;
    test::insertReportObject(db(), id, TZEPHReportsManager_DM::ReportsFolderID, QStringLiteral("Sans fin"), 1, 0,
                             report::writeReport(r));
    manager().Previewer = nullptr; // the program's own preview

    WorkProgressWindow progress;
    const ScopedStoppableWorkHandler installed(&progress);
    QString label;
    QString caption;
    bool previewShown = false;
    // The user: waits for the window, reads it and clicks "Annuler".
    QTimer user;
    user.setInterval(50);
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            previewShown = previewShown || (qobject_cast<report::PreviewWindow *>(widget) && widget->isVisible());
        QProgressDialog *window = progress.window();
        if (!window || !window->isVisible())
            return;
        label = window->labelText();
        if (auto *button = window->findChild<QPushButton *>()) {
            caption = button->text();
            button->click();
        }
        user.stop();
    });
    user.start();
    EXPECT_TRUE(test::throwsWithMessage<Exception>([&] { manager().ShowReport(id); },
                                                   QStringLiteral("La préparation de l'état a été interrompue.")));
    EXPECT_TRUE(label.startsWith(QStringLiteral("Préparation de l'état en cours..."))) << label.toStdString();
    EXPECT_EQ(caption, QStringLiteral("Annuler"));
    EXPECT_FALSE(previewShown);
    EXPECT_EQ(progress.window(), nullptr);
    // The folder works on, on the same connection.
    EXPECT_EQ(Query::scalar(db(),
                            QStringLiteral("SELECT Description FROM IM_SysReportLayout WHERE "
                                           "Id_ReportLayout = ?"),
                            {id})
                  .toString(),
              QStringLiteral("Sans fin"));
}

} // namespace
