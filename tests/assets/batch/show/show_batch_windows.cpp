// Shows a batch wizard on a folder laid in a temporary SQLite server, to
// look at it:
//   show_batch_windows WINDOW
// WINDOW: closing (the first page), closing-none (nothing to close),
// closing-possible, closing-warning, closing-impossible, closing-elsewhere
// (the year closed elsewhere), closing-failed (a verification that failed)
// (the log after "Vérifier"), closing-done (after "Clôturer", confirmed),
// transfer (the first page, in a folder integrated into the stand-in
// accounting), transfer-done (its log, the accounting refusing validated
// entries), export-1 to export-6 (the pages of the export of entries, a
// profile of six columns, a calculated one and equivalences), export-done
// (its log after the run), export-noaccount (the same with two entries of an
// asset without accounts, refused). Not a test: nothing checks what it shows.
#include "accounting/export/ExportEcrFrm.h"
#include "assets/batch/ClosExercFrm.h"
#include "assets/batch/TrfDotFrm.h"
#include "platform/core/MessageBox.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/WidgetMessageBoxes.h"
#include "shell/GlobalDM.h"
#include "tests/support/ShowFolder.h"

#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMainWindow>

#include <cstdio>
#include <memory>

namespace {

// Encodes a calendar date with rz::DateTime and wraps it in a QVariant, so it binds as a query
// parameter.
QVariant day(int year, int month, int dayOfMonth)
{
    return QVariant::fromValue(rz::DateTime::encodeDate(year, month, dayOfMonth));
}

/// Three years from 2022, two assets, and the entries of 2022 that give the
/// verdict of \a window.
void laySample(rz::Connection &c, const QString &window, bool integrated)
{
    // Clears the folder's years, so the three inserted below are the only ones the wizard sees.
    rz::Query::run(c, QStringLiteral("DELETE FROM IM_Exercices"));
    // Each year runs from 1 January to 31 December. Clos is 1 for all three only in closing-none,
    // which leaves no open year.
    for (const int year : {2022, 2023, 2024})
        rz::Query::run(c,
                       QStringLiteral("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin, Clos) VALUES (?, ?, ?, ?)"),
                       {year, day(year, 1, 1), day(year, 12, 31), window == u"closing-none" ? 1 : 0});
    // The code and label of each asset. Its place in the array gives its Id_Bien: 1 for MAT-0001,
    // 2 for INF-0002.
    const char *const assets[][2] = {{"MAT-0001", "Presse hydraulique de l'atelier de découpe"},
                                     {"INF-0002", "Serveur de sauvegarde et baie de disques"}};
    int id = 1;
    for (const auto &asset : assets) {
        // Both assets share the same type, nature and year type, and hold 12000 on the value and
        // on both bases. Each is acquired and put in service on 1 January 2022, with GénérerAchat
        // 0 and GénérerDotation 1.
        rz::Query::run(
            c,
            QStringLiteral("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé, Id_TypeRiza, Id_Nature, "
                           "DateAcquisition, DateMiseEnService, Id_TypeAnnée, ValeurHT, BaseComptable, "
                           "BaseFiscale, GénérerAchat, GénérerDotation) VALUES (?, ?, ?, 1001, 102, ?, ?, "
                           "201, 12000, 12000, 12000, 0, 1)"),
            {id, QString::fromUtf8(asset[0]), QString::fromUtf8(asset[1]), day(2022, 1, 1), day(2022, 1, 1)});
        ++id;
    }
    // Writes a plain entry on account 6811 with a debit of 100, not cancelled. Only the id, type,
    // asset, date and ATransferer flag vary.
    auto entry = [&c](int entryId, int type, int bien, const QVariant &date, int toTransfer) {
        rz::Query::run(
            c,
            QStringLiteral("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Bien, DateEffet, Compte, "
                           "Débit, Annulée, ATransferer, CategEcr) VALUES (?, ?, ?, ?, '6811', 100, 0, ?, 0)"),
            {entryId, type, bien, date, toTransfer});
    };
    // closing-warning and closing-impossible both get one type-401 entry per asset, on the first
    // day of 2022 and still marked to transfer.
    if (window == u"closing-warning" || window == u"closing-impossible") {
        entry(1, 401, 1, day(2022, 1, 1), 1);
        entry(2, 401, 2, day(2022, 1, 1), 1);
    }
    // Only closing-impossible adds a type-402 entry for asset 1 on the last day of 2022. That one
    // entry is the difference between the two samples.
    if (window == u"closing-impossible")
        entry(3, 402, 1, day(2022, 12, 31), 1);
    // Dropping IMV_EcrStatus is all that sets closing-failed apart from the plain closing sample.
    if (window == u"closing-failed")
        rz::Query::run(c, QStringLiteral("DROP VIEW IMV_EcrStatus"));
    // Every export window gets the same seven lines in 2022 and again in 2023, on asset 1 and
    // marked to transfer.
    if (window.startsWith(u"export")) {
        // The three type-401 lines on journal 1 balance: 12000 + 2400 debit against 14400 credit.
        // The four type-402 lines on journal 3 form two balanced pairs, 2400 and 133.333. Amounts
        // are kept as text and parsed by rz::Currency::parse.
        const struct
        {
            int type, journal, month, day;
            const char *account, *label, *debit, *credit;
        } entries[] = {
            {401, 1, 1, 15, "2183", "Acquisition du serveur de sauvegarde", "12000", "0"},
            {401, 1, 1, 15, "44566", "TVA sur le serveur", "2400", "0"},
            {401, 1, 1, 15, "404", "Fournisseur Informatique du Centre", "0", "14400"},
            {402, 3, 12, 31, "68112", "Dotation de l'exercice", "2400", "0"},
            {402, 3, 12, 31, "28183", "Amortissement \"serveur\"", "0", "2400"},
            {402, 3, 12, 31, "68725", "Dotation dérogatoire", "133.333", "0"},
            {402, 3, 12, 31, "145", "Amortissement dérogatoire", "0", "133.333"},
        };
        // Ids start at 10, clear of ids 1 to 5 taken by entry(). The 14 lines take ids 10 to 23,
        // and LocSeq repeats each id.
        int entryId = 10;
        for (const int year : {2022, 2023})
            for (const auto &e : entries) {
                rz::Query::run(
                    c,
                    QString::fromUtf8("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Journal, Id_Bien, DateEffet, "
                                      "Compte, Libellé, Débit, Crédit, Annulée, ATransferer, LocSeq, CategEcr) "
                                      "VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, 0, 1, ?, 0)"),
                    {entryId, e.type, e.journal, day(year, e.month, e.day), QString::fromUtf8(e.account),
                     QString::fromUtf8(e.label), QVariant::fromValue(rz::Currency::parse(QString::fromUtf8(e.debit))),
                     QVariant::fromValue(rz::Currency::parse(QString::fromUtf8(e.credit))), entryId});
                ++entryId;
            }
        // Two lines on asset 2 with an empty account, dated 1 March 2023: the first debits 1500
        // and the second credits 1500. The credit text is "1500" exactly when the debit text
        // starts with '0'. Both share LocSeq 90 and take ids 24 and 25.
        if (window == u"export-noaccount")
            for (const char *debit : {"1500", "0"})
                rz::Query::run(
                    c,
                    QString::fromUtf8("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Journal, Id_Bien, DateEffet, "
                                      "Compte, Libellé, Débit, Crédit, Annulée, ATransferer, LocSeq, CategEcr) "
                                      "VALUES (?, 401, 1, 2, ?, '', 'Acquisition importée', ?, ?, 0, 1, 90, 0)"),
                    {entryId++, day(2023, 3, 1), QVariant::fromValue(rz::Currency::parse(QString::fromUtf8(debit))),
                     QVariant::fromValue(rz::Currency::parse(QString::fromUtf8(*debit == '0' ? "1500" : "0")))});
    }
    // Transfer windows set both dotation journals to 12. They add two entries dated 29 February
    // 2024: type 402 on asset 1 (id 4) and type 406 on asset 2 (id 5).
    if (integrated) {
        rz::Query::run(c, QStringLiteral("UPDATE IM_ParamsJournaux SET Id_JournDotation = 12, Id_JournDotInterm = 12"));
        entry(4, 402, 1, day(2024, 2, 29), 1);
        entry(5, 406, 2, day(2024, 2, 29), 1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationDisplayName(QStringLiteral("Palvenor"));
    // While showBoxes lives, message boxes go to the widget handler, so they show as real dialogs.
    rz::WidgetMessageBoxes boxes;
    const rz::ScopedMessageBoxHandler showBoxes(&boxes);
    // With no argument the first closing page is shown. A name matching no branch below still
    // opens the closing wizard and is driven through Next and Finish.
    const QString window = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("closing");
    // Only the transfer windows use an integrated folder and TTrfDot_Frm.
    const bool integrated = window.startsWith(u"transfer");
    // The seeding lambda captures window and integrated by reference; both are declared before the
    // folder and outlive it.
    rz::test::ShowFolder folder(integrated, [&](rz::Connection &db) { laySample(db, window, integrated); });
    // If the folder cannot be set up, its error is printed and the program exits with 1 before any
    // window is built.
    if (!folder.error().isEmpty()) {
        std::fprintf(stderr, "%s\n", folder.error().toUtf8().constData());
        return 1;
    }
    TGlobalDataModule &globals = folder.globals();
    // Changes a copy of the connection's shared registry, not the registry itself. The copy is
    // then installed on this connection.
    if (window == u"transfer-done") {
        // The accounting refuses the entries: validated ones cannot change.
        auto registry = std::make_shared<rz::ProcedureRegistry>(*globals.SQLConnection().sharedProcedures());
        rz::ProcedureDef def = *registry->procedure(QStringLiteral("IMkv_spUpdateEcritures"));
        // The original routine is saved before def.routine is replaced, so the wrapper calls it
        // and not itself. After it runs, every parameter named Status is overwritten with 8.
        const rz::ProcRoutine inner = def.routine;
        def.routine = [inner](rz::Connection &c, rz::ProcParams &params) {
            inner(c, params);
            for (rz::ProcParam &param : params)
                if (param.name == u"Status")
                    param.value = 8;
        };
        registry->addProcedure(def);
        globals.SQLConnection().setProcedures(registry);
    }

    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Palvenor"));
    main.resize(1100, 800);
    // The main window is registered and shown before the timer fires, so the wizard opens over a
    // visible window.
    rz::FormRegistry::instance().setMainForm(&main);
    main.show();

    // Declared outside the lambda, so the wizard outlives the callback and stays up until app.exec
    // returns.
    std::unique_ptr<rz::BatchWizard> wizard;
    // A zero delay defers building the wizard until the event loop runs, after main is shown.
    QTimer::singleShot(0, [&] {
        if (window.startsWith(u"export")) {
            auto frm = std::make_unique<TExportEcr_Frm>(globals, &main);
            // Row 0 is left as it is; every later journal is checked.
            QListWidget &journals = *frm->findChild<QListWidget *>(QStringLiteral("clbJournaux"));
            for (int i = 1; i < journals.count(); ++i)
                journals.item(i)->setCheckState(Qt::Checked);
            // The period 2022 to 2024 covers every seeded entry.
            frm->findChild<QLineEdit *>(QStringLiteral("edDateDeb"))->setText(QStringLiteral("01/01/2022"));
            frm->findChild<QLineEdit *>(QStringLiteral("edDateFin"))->setText(QStringLiteral("31/12/2024"));
            frm->findChild<QLineEdit *>(QStringLiteral("edFileName"))
                ->setText(QStringLiteral("/tmp/ecritures-riza.txt"));
            TExportEcr_DM &dm = frm->DataModule();
            // In CodeJournal, ACH becomes HA and any other value becomes OD. The five columns
            // after it are matched with no equivalences. Référence is calculated from the journal
            // code, a dash and the asset code.
            dm.SetMatchedCol(QStringLiteral("CodeJournal"), {QStringLiteral("ACH"), QStringLiteral("<Autres valeurs>")},
                             {QStringLiteral("HA"), QStringLiteral("OD")});
            for (const char *name : {"DateEffet", "Compte", "Libellé", "Débit", "Crédit"})
                dm.SetMatchedCol(QString::fromUtf8(name), {}, {});
            dm.SetMatchedCalcCol(QStringLiteral("Référence"),
                                 {QStringLiteral("CodeJournal + '-'"), QStringLiteral("+ CodeBien")});
            // Called after the profile is set, so the page's lists show it.
            frm->FillColumnLists();
            frm->show();
            const bool run = window == u"export-done" || window == u"export-noaccount";
            // export-N targets page N-1, read from the text after "export-" (seven characters).
            // For example, export-3 gives page 2. The two run windows target the processing page
            // instead.
            const int page = run ? TExportEcr_Frm::PageTraitement : window.mid(7).toInt() - 1;
            // Stops on reaching the page, on a negative id, or when next() leaves the page
            // unchanged because a page refused to move on.
            while (frm->currentId() < page && frm->currentId() >= 0) {
                const int before = frm->currentId();
                frm->next();
                if (frm->currentId() == before)
                    break;
            }
            // Clicking Finish starts the run whose log these windows show.
            if (run)
                frm->button(QWizard::FinishButton)->click();
            // Ownership moves into wizard, and the return skips the closing and transfer path.
            wizard = std::move(frm);
            return;
        }
        if (integrated)
            wizard = std::make_unique<TTrfDot_Frm>(globals, &main);
        else
            wizard = std::make_unique<TClosExerc_Frm>(globals, &main);
        wizard->show();
        // These three windows show the first page only.
        if (window == u"closing" || window == u"closing-none" || window == u"transfer")
            return;
        // closing-elsewhere ticks cbLastClos before leaving the first page.
        if (window == u"closing-elsewhere")
            wizard->findChild<QCheckBox *>(QStringLiteral("cbLastClos"))->setChecked(true);
        wizard->next();
        // Gives Yes, then Ok, in that order, as the answers to the boxes the clicks below raise.
        rz::ScriptedMessageBoxes answers({rz::MessageButton::Yes, rz::MessageButton::Ok});
        // The first Finish click gives the log after "Vérifier". closing-done clicks a second time
        // to get the log after "Clôturer".
        wizard->button(QWizard::FinishButton)->click();
        if (window == u"closing-done")
            wizard->button(QWizard::FinishButton)->click();
    });
    return app.exec();
}
