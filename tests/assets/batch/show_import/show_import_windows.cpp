// Shows the asset import wizard on a temporary SQLite folder, to look at it:
//   show_import_windows FIXTURES_DIR [page1|page2|page3|page4|view|page5|natures|log|years|nocolumns]
// page1 (default) to page5: the wizard's page, its choices set for the
// fixture import/run; view: the file's content from page 4; natures: page 5
// on the categories of the fixture import/natures, their labels proposed;
// log: after a run over that file, some rows refused; years: after a run
// over import/years, whose lives are in years; nocolumns: the refusal of
// import/nocolumns, whose first line is empty, on leaving page 3.
// Not a test: nothing checks what it shows.
#include "assets/batch/ImportBiensFrm.h"
#include "platform/db/Query.h"
#include "platform/ui/WidgetMessageBoxes.h"
#include "shell/GlobalDM.h"
#include "tests/support/ShowFolder.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QRadioButton>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    rz::WidgetMessageBoxes boxes;
    const rz::ScopedMessageBoxHandler showBoxes(&boxes);
    const QString fixtures = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("page1");
    rz::test::ShowFolder folder(false, [](rz::Connection &db) {
        for (int year = 2023; year <= 2026; ++year)
            rz::Query::run(
                db, QStringLiteral("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin, Clos) VALUES (?, ?, ?, 0)"),
                {year, QVariant::fromValue(rz::DateTime::encodeDate(year, 1, 1)),
                 QVariant::fromValue(rz::DateTime::encodeDate(year, 12, 31))});
    });
    if (!folder.error().isEmpty())
        return 1;
    TGlobalDataModule &global = folder.globals();
    // The profiles the wizard saves stay out of the source tree.
    QTemporaryDir programDir;
    global.SetProgramDir(programDir.path());

    TImportBiens_Frm wizard(global);
    wizard.show();
    QTimer::singleShot(100, &wizard, [&] {
        const bool natures = mode == u"natures";
        const bool years = mode == u"years";
        const bool nocolumns = mode == u"nocolumns";
        const int page = mode == u"log" || years        ? 6
                         : mode == u"view" || nocolumns ? 4
                         : natures                      ? 5
                                                        : qMax(1, mode.mid(4).toInt());
        wizard.findChild<QComboBox *>(QStringLiteral("edProfilCode"))->setEditText(QStringLiteral("REPRISE"));
        wizard.findChild<QLineEdit *>(QStringLiteral("edProfilName"))->setText(QStringLiteral("Reprise du registre"));
        wizard.findChild<QLineEdit *>(QStringLiteral("edFileName"))
            ->setText(QDir(fixtures).filePath(natures     ? QStringLiteral("import/natures/input.txt")
                                              : years     ? QStringLiteral("import/years/input.txt")
                                              : nocolumns ? QStringLiteral("import/nocolumns/input.txt")
                                                          : QStringLiteral("import/run/input.txt")));
        wizard.findChild<QRadioButton *>(QStringLiteral("rbFieldSepOther"))->setChecked(true);
        wizard.findChild<QLineEdit *>(QStringLiteral("edFieldSep"))->setText(QStringLiteral(";"));
        wizard.findChild<QCheckBox *>(QStringLiteral("cbSkipFirstLine"))->setChecked(true);
        wizard.findChild<QRadioButton *>(QStringLiteral("rbDecComma"))->setChecked(true);
        wizard.findChild<QRadioButton *>(QStringLiteral("rbDateSepChar"))->setChecked(true);
        wizard.findChild<QLineEdit *>(QStringLiteral("edDateSep"))->setText(QStringLiteral("/"));
        for (int i = 1; i < qMin(page, 4); ++i)
            wizard.next();
        if (page < 4)
            return;
        wizard.DataModule().SetMatchedCols({{"Code", 1},
                                            {"Intitulé", 2},
                                            {"Id_Nature", 3},
                                            {"DateAcquisition", 4},
                                            {"DateMiseEnService", 4},
                                            {"ValeurHT", 5},
                                            {"BaseComptable", 5},
                                            {"BaseFiscale", 5},
                                            {"Id_TypeAnnée", 0},
                                            {"Id_Regroupement_1", 6},
                                            {"Id_Plafond", 7},
                                            {"CalculRetrospectif", 8},
                                            {"DuréeVieComptable", 9},
                                            {"DuréeVieFiscale", 9}});
        // The year type from a column with one equivalence for every value.
        wizard.DataModule().SetMatchedCol(QStringLiteral("Id_TypeAnnée"), 1, {QStringLiteral("Année de 365 jours")},
                                          {QStringLiteral("<Autres valeurs>")});
        wizard.FillMatchGrid();
        if (mode == u"view")
            wizard.findChild<QAbstractButton *>(QStringLiteral("bViewFile"))->click();
        if (natures)
            wizard.DataModule().SetMatchedCol(QStringLiteral("Id_Nature"), 2, {}, {});
        if (years)
            wizard.DataModule().SetMatchedCols({{"Id_Regroupement_1", 0},
                                                {"Id_Plafond", 0},
                                                {"CalculRetrospectif", 0},
                                                {"DuréeVieComptable", 6},
                                                {"DuréeVieFiscale", 6}});
        if (page == 4)
            return;
        wizard.next();
        if (natures) {
            auto *fields = wizard.findChild<QListWidget *>(QStringLiteral("lbFields"));
            fields->setCurrentItem(fields->findItems(QStringLiteral("Id_Nature"), Qt::MatchExactly).value(0));
            wizard.LoadEquiValues();
        }
        if (page == 5)
            return;
        wizard.next();
        wizard.button(QWizard::FinishButton)->click();
    });
    return app.exec();
}
