// Lays a small SQLite folder with the report classes, a few assets, years,
// a saved filter and sort, then shows the selection dialog of the class
// given as first argument (1 by default), with its filter and sort pages, to
// look at it under a display (not a test). A second argument picks the page
// shown first: "selection" or "classement".

#include "platform/db/Query.h"
#include "reports/data/ReportDiagDM.h"
#include "reports/data/ZEPHReportDiagFrm.h"
#include "shell/GlobalDM.h"
#include "tests/support/ShowFolder.h"

#include <QtCore/QLocale>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QTabWidget>

#include <cstdio>

namespace {

// Wraps rz::DateTime::encodeDate in a QVariant so that a date can be bound to a ? placeholder like
// the other values.
QVariant day(int y, int m, int d)
{
    return QVariant::fromValue(rz::DateTime::encodeDate(y, m, d));
}

// Passed to ShowFolder in main. Each statement goes through rz::Query::run, with its ?
// placeholders filled in order from the value list.
void fill(rz::Connection &db)
{
    // The lambda captures db so that each statement below passes only its SQL and values.
    // Statements whose values are written inline pass an empty list.
    const auto run = [&db](const QString &sql, const QVariantList &values) { rz::Query::run(db, sql, values); };
    // The classes and help lists of this picture, not the delivered ones.
    run(QStringLiteral("DELETE FROM IM_SysReportHLists"), {});
    // The classes are emptied before the inserts below, so the ids 1 to 8 cannot collide with rows
    // already in the folder.
    run(QStringLiteral("DELETE FROM IM_SysReportClass"), {});
    const QString cls = QStringLiteral(
        "INSERT INTO IM_SysReportClass (Id_ReportClass, Code, ViewName, DefaultSort) VALUES (?, ?, ?, ?)");
    // Index i gives class i + 1. Classes 1 and 6 both read IMV_ReportBiens.
    const char *views[] = {"IMV_ReportBiens",      "IMV_ReportAnnuités",  "IMV_ReportRevalorisations",
                           "IMV_ReportProvisions", "IMV_ReportEcritures", "IMV_ReportBiens",
                           "IMV_ReportEcrCentral", "IMV_ReportBiensEx"};
    // Only classes 5 and 7 (i == 4 or 6) sort by JournCode; every other class sorts by Code. For
    // example, i = 4 inserts "Classe 5" on IMV_ReportEcritures sorted by JournCode.
    for (int i = 0; i < 8; ++i)
        run(cls, {i + 1, QStringLiteral("Classe %1").arg(i + 1), QString::fromUtf8(views[i]),
                  i == 4 || i == 6 ? QStringLiteral("JournCode") : QStringLiteral("Code")});
    // Both assets get type 1001; only the id, code, label and acquisition date vary.
    const QString asset = QStringLiteral("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé, Id_TypeRiza, DateAcquisition) "
                                         "VALUES (?, ?, ?, 1001, ?)");
    run(asset, {1, QStringLiteral("A1"), QStringLiteral("Ordinateur"), day(2023, 1, 1)});
    run(asset, {2, QStringLiteral("B5"), QStringLiteral("Bureau"), day(2024, 6, 1)});
    // Each year runs from 1 January to 31 December, and only 2023 is inserted with Clos = 1.
    for (int year : {2023, 2024, 2025})
        run(QStringLiteral("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin, Clos) VALUES (?, ?, ?, ?)"),
            {year, day(year, 1, 1), day(year, 12, 31), year == 2023 ? 1 : 0});
    run(QStringLiteral("INSERT INTO IM_SysReportHLists (Id_ReportHList, Id_ReportClass, FieldName, CommandText, "
                       "ReturnFieldName, Title, Integrated) VALUES (1, 1, 'Code', 'SELECT Code, Intitulé FROM "
                       "IM_Biens', 'Code', 'Divavuzoduduviz', 0)"),
        {});
    // The code 'Dérogatoires' is the text that the "selection" page types into cbFilterCode. Its
    // two rows below carry RowNum 1 and 2.
    run(QStringLiteral("INSERT INTO IM_SysReportFilters (Id_ReportFilter, Code, Id_ReportClass, Scope, UserName, "
                       "Intitule) VALUES (1, 'Dérogatoires', 1, 0, '', 'Immobilisations à amortissement dérogatoire')"),
        {});
    run(QStringLiteral("INSERT INTO IM_SysReportFilterRows (Id_ReportFilterRow, Id_ReportFilter, RowNum, FieldName, "
                       "Operateur, Valeur, Logique) VALUES (2, 1, 1, 'Dérogatoire', 0, 'Oui', 1)"),
        {});
    run(QStringLiteral("INSERT INTO IM_SysReportFilterRows (Id_ReportFilterRow, Id_ReportFilter, RowNum, FieldName, "
                       "Operateur, Valeur, Logique) VALUES (3, 1, 2, 'Intitulé', 5, 'véhicule', -1)"),
        {});
    // The code 'Par compte' is the text that the "classement" page types into cbSortCode. Its rows
    // below are sorted by account, then by code.
    run(QStringLiteral("INSERT INTO IM_SysReportSorts (Id_ReportSort, Code, Id_ReportClass, Scope, UserName, "
                       "Intitule) VALUES (4, 'Par compte', 1, 0, '', 'Par compte puis par code')"),
        {});
    run(QStringLiteral("INSERT INTO IM_SysReportSortRows (Id_ReportSortRow, Id_ReportSort, RowNum, FieldName, "
                       "FieldLabel, Rupture, NewPage) VALUES (5, 4, 1, 'CompteRiza', 'Compte', 1, 1)"),
        {});
    run(QStringLiteral("INSERT INTO IM_SysReportSortRows (Id_ReportSortRow, Id_ReportSort, RowNum, FieldName, "
                       "FieldLabel, Rupture, NewPage) VALUES (6, 4, 2, 'Code', 'Code', 0, 0)"),
        {});
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // QString::toInt gives 0 for a non-numeric argument, so such an argument asks for class 0.
    const int cls = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1;
    const QString page = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // If the folder reports an error, the program writes to stderr and exits with status 1 before
    // any dialog is built.
    rz::test::ShowFolder folder(false, fill);
    if (!folder.error().isEmpty()) {
        std::fprintf(stderr, "folder not laid\n");
        return 1;
    }
    TGlobalDataModule &globals = folder.globals();

    // The dialog gets the folder's globals and the class chosen on the command line.
    TZEPHReportDiag_Frm dialog(globals, cls, QString(), QString(), true, true);
    dialog.setWindowTitle(QStringLiteral("Registre des immobilisations"));
    auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("pcMain"));
    // The page names compare exactly; any other second argument, or none, leaves the page the
    // dialog opens on.
    if (page == u"selection") {
        tabs->setCurrentWidget(dialog.findChild<QWidget *>(QStringLiteral("tsSelection")));
        dialog.findChild<QComboBox *>(QStringLiteral("cbFilterCode"))->setEditText(QStringLiteral("Dérogatoires"));
    } else if (page == u"classement") {
        tabs->setCurrentWidget(dialog.findChild<QWidget *>(QStringLiteral("tsClassement")));
        dialog.findChild<QComboBox *>(QStringLiteral("cbSortCode"))->setEditText(QStringLiteral("Par compte"));
    }
    dialog.move(10, 10);
    // The dialog is moved before it is shown, so it first appears at (10, 10).
    dialog.show();
    // QApplication::exec runs the event loop until it is quit. By default, closing the last window
    // quits it.
    return app.exec();
}
