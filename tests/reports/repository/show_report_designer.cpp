// Lays a small SQLite folder holding a user copy of a tax form and a style
// sheet, then opens the report designer on the copy, to look at it under a
// display (not a test). The argument chooses what shows over it: "styles" (the
// styles panel), "saveas" ("Enregistrer sous"), "queries" (the query editor),
// "saveas-admin" (the same in the administration mode), "band" (a band's
// properties); none: a text selected.

#include "platform/data/DataSet.h"
#include "platform/db/Query.h"
#include "platform/report/ReportDataSource.h"
#include "platform/report/ReportXml.h"
#include "platform/reportui/ReportDesigner.h"
#include "reports/repository/ReportDesignerBridge.h"
#include "reports/repository/ZEPHFR4SaveAsFrm.h"
#include "reports/repository/ZEPHReportsManager.h"
#include "shell/GlobalDM.h"
#include "tests/support/ShowFolder.h"

#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>

#include <cstdio>

namespace {

using namespace rz::report;

Report taxForm()
{
    Report report;
    Band header;
    header.kind = BandKind::PageHeader;
    header.name = QStringLiteral("EnTete");
    header.heightMm = 22;
    ReportObject title = ReportDesigner::newObject(ObjectKind::Text, QPointF(0, 0));
    title.name = QStringLiteral("Titre");
    title.text = QString::fromUtf8("TABLEAU DES AMORTISSEMENTS (2055)");
    title.rectMm = QRectF(0, 0, 190, 7);
    title.hAlign = HAlign::Center;
    title.style = QStringLiteral("Titre");
    header.objects.append(title);
    const char *columns[] = {"Montant au début", "Augmentations", "Diminutions", "Montant en fin"};
    for (int c = 0; c < 4; ++c) {
        ReportObject caption = ReportDesigner::newObject(ObjectKind::Text, QPointF(70 + c * 30.0, 10));
        caption.name = QStringLiteral("Colonne%1").arg(c + 1);
        caption.text = QString::fromUtf8(columns[c]);
        caption.rectMm = QRectF(70 + c * 30.0, 10, 30, 10);
        caption.wordWrap = true;
        caption.hAlign = HAlign::Center;
        caption.frame.sides = AllSides;
        header.objects.append(caption);
    }
    Band body;
    body.kind = BandKind::MasterData;
    body.name = QStringLiteral("Lignes");
    body.dataSource = QStringLiteral("Tableau");
    body.heightMm = 6;
    ReportObject label = ReportDesigner::newObject(ObjectKind::Text, QPointF(0, 0.5));
    label.name = QStringLiteral("Libelle");
    label.text = QStringLiteral("[<Tableau.\"Libelle\">]");
    label.rectMm.setWidth(68);
    body.objects.append(label);
    for (int c = 0; c < 4; ++c) {
        ReportObject amount = ReportDesigner::newObject(ObjectKind::Text, QPointF(70 + c * 30.0, 0));
        amount.name = QStringLiteral("Montant%1").arg(c + 1);
        amount.text = QStringLiteral("[<Tableau.\"Col%1\">]").arg(c + 1);
        amount.rectMm = QRectF(70 + c * 30.0, 0, 30, 6);
        amount.hAlign = HAlign::Right;
        amount.frame.sides = AllSides;
        body.objects.append(amount);
    }
    Band footer;
    footer.kind = BandKind::PageFooter;
    footer.name = QStringLiteral("PiedDePage");
    footer.heightMm = 8;
    ReportObject page = ReportDesigner::newObject(ObjectKind::Text, QPointF(150, 1));
    page.name = QStringLiteral("NumeroPage");
    page.text = QStringLiteral("Page [Page] / [TotalPages]");
    page.rectMm = QRectF(130, 1, 60, 5);
    page.hAlign = HAlign::Right;
    footer.objects.append(page);
    ReportObject rule = ReportDesigner::newObject(ObjectKind::Line, QPointF(0, 0));
    rule.name = QStringLiteral("Trait");
    rule.rectMm.setWidth(190);
    footer.objects.append(rule);
    report.pages.first().bands = {header, body, footer};
    Style titleStyle;
    titleStyle.name = QStringLiteral("Titre");
    titleStyle.font.bold = true;
    titleStyle.font.sizePt = 12;
    report.styles = StyleSheet({titleStyle});
    applyStyles(report);
    ReportQuery query;
    query.name = QStringLiteral("Comptes");
    query.sql = QStringLiteral("SELECT Compte, Libelle FROM IM_Comptes WHERE Exercice = :Exercice");
    query.parameters.append({QStringLiteral("Exercice"), QStringLiteral("<Tableau.\"Exercice\">")});
    report.queries.append(query);
    return report;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const QString show = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    rz::test::ShowFolder folder(false);
    if (!folder.error().isEmpty()) {
        std::fprintf(stderr, "folder not laid\n");
        return 1;
    }
    rz::Connection &db = folder.globals().SQLConnection();
    TZEPHReportsManager manager;
    manager.SetSQLConnection(&db);
    manager.SetTreeTableName(QStringLiteral("IM_SysReportTree"));
    manager.SetLayoutTableName(QStringLiteral("IM_SysReportLayout"));
    manager.SetIncIDProcName(QStringLiteral("IM_spIncID"));
    manager.SetAdminMode(show == QLatin1String("saveas-admin"));
    manager.ReportsManagerDM();
    manager.ForceInit();
    const QString object = QStringLiteral(
        "INSERT INTO IM_SysReportLayout (Id_ReportLayout, Id_ReportTree, Description, VisibleInMenu, Standard, "
        "TypeObjet, FeuillesStylesApplicables, Layout, VersBD) VALUES (?, ?, ?, 1, ?, ?, ?, ?, '6.2')");
    rz::Query::run(db, object, {70020, 1, QStringLiteral("Copie de 2055"), QVariant(), 1, 1, writeReport(taxForm())});
    Style sober;
    sober.name = QStringLiteral("Titre");
    sober.font.family = QStringLiteral("Arial");
    sober.font.italic = true;
    Style amounts;
    amounts.name = QStringLiteral("Montants");
    amounts.fill = QColor(235, 240, 250);
    rz::Query::run(
        db, object,
        {70030, 2, QStringLiteral("Sobre"), QVariant(), 2, 1, writeStyleSheet(StyleSheet({sober, amounts}))});
    manager.OnRegisterSources = [](DataSourceRegistry &sources) {
        QList<SourceField> fields{{QStringLiteral("Libelle")}, {QStringLiteral("Exercice")}};
        for (int c = 1; c <= 4; ++c)
            fields.append(SourceField(QStringLiteral("Col%1").arg(c), FieldType::Amount));
        sources.add(QStringLiteral("Tableau"), std::make_unique<TableSource>(fields, QList<QVariantList>{}),
                    QStringLiteral("Tableau des amortissements"));
    };

    TZEPHReportsManager_DM &dm = manager.ReportsManagerDM();
    dm.cldsReportTree().locate(QStringLiteral("Id_ReportTree"), 1);
    dm.cldsReportLayout().locate(QStringLiteral("Id_ReportLayout"), 70020);
    manager.ReportBridge().RunDesigner = [&](ReportDesigner &designer) {
        designer.resize(1500, 950);
        designer.move(10, 10);
        if (show == QLatin1String("band"))
            designer.select({{0, 1, -1}});
        else
            designer.select({{0, 0, 1}});
        if (show == QLatin1String("styles")) {
            if (auto *dock = designer.findChild<QDockWidget *>(QStringLiteral("dockStyles")))
                dock->raise();
        }
        QTimer::singleShot(300, &designer, [&] {
            if (show.startsWith(QLatin1String("saveas")))
                designer.saveAs();
            else if (show == QLatin1String("queries"))
                designer.editQueries();
        });
        designer.exec();
    };
    manager.DesignReport(dm.cldsReportLayout().fieldByName(QStringLiteral("Layout")),
                         dm.cldsReportLayout().fieldByName(QStringLiteral("Description")));
    return 0;
}
