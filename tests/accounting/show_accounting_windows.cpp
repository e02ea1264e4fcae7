// Shows a window of the accounting settings on a folder laid in a temporary
// SQLite server, to look at it:
//   show_accounting_windows WINDOW [integrated]
// WINDOW: params (the page "Journaux"), comptes, coeffs (the pages of
// "Paramètres généraux"), modified (the page "Comptes" with an account
// typed), adddate, addduration (its two dialogs), plans, modeles, tiers (the
// models on a model whose second plan is inactive), exercices (a closed year,
// an open one, a gap and the next year), journaux, plafonds, societe (the
// accounting's company in an integrated folder), templates (the card
// "Modèles" on a template of each analytic type: templates-model,
// templates-section, or the page "Autres données": templates-other).
// "integrated": a folder
// integrated into the stand-in accounting, with an inactive plan ZONE and a
// model TIERS besides its own (the analytic windows exist only there). Not a
// test: nothing checks what it shows.
#include "accounting/analytics/AnaModelesDM.h"
#include "accounting/analytics/AnaModelesFrm.h"
#include "accounting/analytics/AnaPlansFrm.h"
#include "accounting/parameters/CoeffsAddColFrm.h"
#include "accounting/parameters/CoeffsAddRowFrm.h"
#include "accounting/parameters/ParamsGenEcrDM.h"
#include "accounting/parameters/ParamsGenEcrFrm.h"
#include "accounting/references/ExercicesFrm.h"
#include "accounting/references/JournauxFrm.h"
#include "accounting/references/PlafondsFrm.h"
#include "accounting/references/SocieteFrm.h"
#include "accounting/templates/TemplatesDM.h"
#include "accounting/templates/TemplatesFrm.h"
#include "platform/data/DataSet.h"
#include "platform/db/Query.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/WidgetMessageBoxes.h"
#include "shell/GlobalDM.h"
#include "tests/support/ShowFolder.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QTabWidget>

#include <cstdio>

// Builds a throwaway folder through ShowFolder and opens one window of the accounting settings in
// a main window with an MDI area, picked by the first argument. In an integrated folder, the build
// callback also adds plan 2 ZONE (inactive, ANPISACTIF 0), its sections 4 to 6 and model 2 TIERS.
// A zero-delay timer makes the choice once the event loop runs. The two coefficient dialogs run
// modally and return early. Every other choice builds one form, sometimes after seeding rows or
// moving its data, and a shared tail shows it and picks its pcMain page.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationDisplayName(QStringLiteral("Palvenor"));
    // The widget boxes are installed as the message-box handler for as long as showBoxes lives,
    // which is until main returns, after the event loop.
    rz::WidgetMessageBoxes boxes;
    const rz::ScopedMessageBoxHandler showBoxes(&boxes);
    // Without an argument the general parameters open on their first page. Any name that no branch
    // below knows ends in the final else and gives the same window.
    const QString window = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("params");
    // Only the exact second argument "integrated" changes the folder; anything else keeps it
    // independent.
    const bool integrated = argc > 2 && QByteArray(argv[2]) == "integrated";
    rz::test::ShowFolder folder(integrated, [&](rz::Connection &db) {
        if (integrated) {
            // Model 2 shares sections 4, 5 and 6 as 0.3333 + 0.3333 + 0.3334 = 1, and its last
            // line puts 1 on section 1. So its lines span two plans, one of them the inactive
            // ZONE.
            const char *const extra[] = {
                "INSERT INTO ANAPLANS (ANPID, ANPCODE, ANPINTITULE, ANPLGSECTION, ANPISACTIF) "
                "VALUES (2, 'ZONE', 'Zones géographiques', 4, 0)",
                "INSERT INTO ANASECTIONS (ANSID, ANPID, ANSCODE, ANSINTITULE) VALUES (4, 2, 'EST', 'Zone est')",
                "INSERT INTO ANASECTIONS (ANSID, ANPID, ANSCODE, ANSINTITULE) VALUES (5, 2, 'NORD', 'Zone nord')",
                "INSERT INTO ANASECTIONS (ANSID, ANPID, ANSCODE, ANSINTITULE) VALUES (6, 2, 'SUD', 'Zone sud')",
                "INSERT INTO ANAMODELEENT (ANMID, ANMCODE, ANMINTITULE) VALUES (2, 'TIERS', 'Un tiers par zone')",
                "INSERT INTO ANAMODELELIG (ANMID, ANSID, ANMVALUE) VALUES (2, 4, 0.3333)",
                "INSERT INTO ANAMODELELIG (ANMID, ANSID, ANMVALUE) VALUES (2, 5, 0.3333)",
                "INSERT INTO ANAMODELELIG (ANMID, ANSID, ANMVALUE) VALUES (2, 6, 0.3334)",
                "INSERT INTO ANAMODELELIG (ANMID, ANSID, ANMVALUE) VALUES (2, 1, 1)",
            };
            for (const char *sql : extra)
                rz::Query::run(db, QString::fromUtf8(sql));
        }
    });
    // A non-empty error means the folder could not be built. It is printed to stderr, and the
    // program exits with 1 before any window opens.
    if (!folder.error().isEmpty()) {
        std::fprintf(stderr, "%s\n", folder.error().toUtf8().constData());
        return 1;
    }
    // The globals are held by reference, so folder must outlive every form built in the timer;
    // both live until main returns.
    TGlobalDataModule &globals = folder.globals();

    QMainWindow main;
    auto *area = new QMdiArea;
    main.setCentralWidget(area);
    main.setWindowTitle(QStringLiteral("Palvenor"));
    main.resize(1100, 800);
    // Registered before the timer fires, so every form created in the lambda already finds this
    // window as the main form.
    rz::FormRegistry::instance().setMainForm(&main);
    main.show();

    // The deferral lets the main window appear first and runs each modal exec() inside a live
    // loop. The lambda captures main, globals, window and integrated by reference, and all of them
    // outlive app.exec().
    QTimer::singleShot(0, [&] {
        if (window == u"adddate") {
            // exec() blocks until the dialog closes; the main window then stays open and empty.
            TCoeffsAddRow_Frm(&main).exec();
            return;
        }
        if (window == u"addduration") {
            TCoeffsAddCol_Frm(&main).exec();
            return;
        }
        QWidget *form = nullptr;
        if (window == u"exercices") {
            // All years are replaced: three consecutive-looking years with a gap before the last.
            // Only the first is written closed (Clos 1).
            rz::Connection &c = globals.SQLConnection();
            rz::Query::run(c, QStringLiteral("DELETE FROM IM_Exercices"));
            for (const int year : {2023, 2024, 2026})
                rz::Query::run(
                    c, QStringLiteral("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin, Clos) VALUES (?, ?, ?, ?)"),
                    {year, QVariant::fromValue(rz::DateTime::encodeDate(year, 1, 1)),
                     QVariant::fromValue(rz::DateTime::encodeDate(year, 12, 31)), year == 2023 ? 1 : 0});
            form = new TExercices_Frm(globals);
        } else if (window == u"journaux") {
            form = new TJournaux_Frm(globals);
        } else if (window == u"plafonds") {
            form = new TPlafonds_Frm(globals);
        } else if (window == u"societe") {
            // An integrated folder shows the company through the KV form, an independent one
            // through the plain form.
            if (integrated)
                form = new TSocieteKV_Frm(globals);
            else
                form = new TSociete_Frm(globals);
        } else if (window.startsWith(u"templates")) {
            // Seeds grouping row 901 of type 1 and template 901 MOB filed under it, with model 2
            // and section 3. The doubled quote escapes the apostrophe in SQL. The bound analytic
            // type is 1302 for templates-section and 1301 otherwise; the card test shows 1302
            // brings up the section box and 1301 the model box with its distribution.
            rz::Connection &c = globals.SQLConnection();
            rz::Query::run(c, QStringLiteral("INSERT INTO IM_Regroupements (Id_Regroupement, Id_Type, Libellé) "
                                             "VALUES (901, 1, 'Bâtiment d''exploitation')"));
            rz::Query::run(
                c,
                QStringLiteral("INSERT INTO IM_Profils (Id_Profil, Code, Intitulé, Id_Regroupement_1, "
                               "AppId_Regroupement_1, Id_Nature, AppId_Nature, DuréeVieComptable, "
                               "AppDuréeVieComptable, CompteRiza, AppCompteRiza, GénérerDotation, "
                               "AppGénérerDotation, Id_TypeAnalytique, AppId_TypeAnalytique, Id_AnaModele, "
                               "Id_AnaSection) VALUES (901, 'MOB', 'Mobilier de bureau', 901, 1, 101, 1, 60, 1, "
                               "'2154', 1, 1, 1, ?, 1, 2, 3)"),
                {window == u"templates-section" ? 1302 : 1301});
            auto *card = new TTemplates_Frm(globals);
            // templates-other opens page 1. The analytic variants open tsAnalytique only in an
            // integrated folder, since that page exists only there. Plain templates, and any
            // variant in an independent folder, keep the first page.
            if (window == u"templates-other")
                card->findChild<QTabWidget *>(QStringLiteral("pcMain"))->setCurrentIndex(1);
            else if (integrated && window != u"templates")
                card->findChild<QTabWidget *>(QStringLiteral("pcMain"))
                    ->setCurrentWidget(card->findChild<QWidget *>(QStringLiteral("tsAnalytique")));
            form = card;
        } else if (window == u"plans") {
            form = new TAnaPlans_Frm(globals);
        } else if (window == u"modeles" || window == u"tiers") {
            auto *models = new TAnaModeles_Frm(globals);
            // Model 2 is loaded into the module, and the plan list is moved to its last row, so
            // the inactive plan's side of the model is what shows.
            if (window == u"tiers") {
                models->AnaModeles_DM().SynchroAnaModele(2);
                models->AnaModeles_DM().cldsPlans().last();
            }
            form = models;
        } else {
            auto *params = new TParamsGenEcr_Frm(globals);
            if (window == u"modified") {
                // Account 101 is put in edit and RepDotExcept is set without a post, so the page
                // opens with a pending, unsaved change.
                rz::DataSet &accounts = params->ParamsGenEcr_DM().cldsComptes(101);
                accounts.edit();
                accounts.fieldByName(QStringLiteral("RepDotExcept")).setAsString(QStringLiteral("7871"));
            }
            form = params;
        }
        // Every non-dialog branch ends here. The templates card chose its page above, so the tail
        // leaves it alone. comptes and modified open page 1, coeffs page 2, all others page 0. A
        // form without pcMain keeps its own page.
        form->show();
        auto *pages = form->findChild<QTabWidget *>(QStringLiteral("pcMain"));
        if (pages && !window.startsWith(u"templates"))
            pages->setCurrentIndex(window == u"comptes" || window == u"modified" ? 1 : window == u"coeffs" ? 2 : 0);
    });
    // The event loop's exit code becomes the program's.
    return app.exec();
}
