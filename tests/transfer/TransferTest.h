#pragma once

#include "platform/core/Exception.h"
#include "platform/core/LogSink.h"
#include "platform/db/Dialect.h"
#include "tests/transfer/TwoFoldersTest.h"

#include <QtCore/QMap>

namespace rz::test {

/// The two folders filled for a transfer: a source register of three assets
/// (one disposed, one revalued, one with a provision), a lease, two years,
/// journals whose identifiers cross once mapped (5 to 7, 7 to 9) and accounts
/// mapped in each kind of column; a target integrated on the stand-in
/// accounting, holding two assets whose acquisitions are posted in an open
/// period. The equivalences are filled, and the source is opened read-only,
/// as the wizard's transfer step has them.
class TransferTest : public TwoFoldersTest
{
protected:
    void SetUp() override
    {
        TwoFoldersTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(layAccounting());
        ASSERT_NO_FATAL_FAILURE(laySource());
        ASSERT_NO_FATAL_FAILURE(layTarget());
        mapEquivalences();
        source().close();
        source().setReadOnly(true);
        source().open();
    }

public:
    static QString qs(const char *text) { return QString::fromUtf8(text); }

    void run(Connection &c, const char *sql, const QVariantList &values = {}) { Query::run(c, qs(sql), values); }

    /// The accounting's journals 7 and 9, open over 2024, beside its own.
    void layAccounting()
    {
        onTarget("INSERT INTO JOURNAUX (JOUID, JOUCODE, JOUINTITULE) VALUES (7, 'KV7', 'Journal sept')");
        onTarget("INSERT INTO JOURNAUX (JOUID, JOUCODE, JOUINTITULE) VALUES (9, 'KV9', 'Journal neuf')");
        onTarget("INSERT INTO JOURNAUXPERIODES (JPEID, JOUID, JPEDEBUT, JPEFIN, JPEETAT) VALUES (10, 7, "
                 "'2024-01-01 00:00:00.000', '2024-12-31 00:00:00.000', 'OU')");
        onTarget("INSERT INTO JOURNAUXPERIODES (JPEID, JOUID, JPEDEBUT, JPEFIN, JPEETAT) VALUES (11, 9, "
                 "'2024-01-01 00:00:00.000', '2024-12-31 00:00:00.000', 'OU')");
        onTarget("INSERT INTO COMPTES (CPTID, CPTNUMERO, CPTINTITULE) VALUES (6, '6750', 'VNC des cessions')");
        onTarget("INSERT INTO COMPTES (CPTID, CPTNUMERO, CPTINTITULE) VALUES (7, '6811', 'Dotations')");
        onTarget("INSERT INTO COMPTES (CPTID, CPTNUMERO, CPTINTITULE) VALUES (8, '4040', 'Fournisseurs')");
        onTarget("INSERT INTO COMPTES (CPTID, CPTNUMERO, CPTINTITULE) VALUES (9, '4456', 'TVA déductible')");
        onTarget("INSERT INTO COMPTES (CPTID, CPTNUMERO, CPTINTITULE) VALUES (10, '2815', 'Amortissements')");
    }

    void laySource()
    {
        onSource("DELETE FROM IM_Journaux");
        onSource("INSERT INTO IM_Journaux (Id_Journal, Code, Intitulé) VALUES (5, 'ACH', 'Achats')");
        onSource("INSERT INTO IM_Journaux (Id_Journal, Code, Intitulé) VALUES (7, 'OD', 'Opérations diverses')");
        onSource("DELETE FROM IM_ParamsJournaux");
        onSource("INSERT INTO IM_ParamsJournaux (Id_ParamJournaux, Id_JournAcquisition, Id_JournDotation, "
                 "Id_JournCession, Id_JournReval, Id_JournProvision, Id_JournDotInterm) VALUES (1, 5, 7, 7, 7, 5, 7)");
        onSource("DELETE FROM IM_ParamsComptes");
        onSource("INSERT INTO IM_ParamsComptes (Id_ParamComptes, Id_Nature, TVADeductible, AmortDérog, DotExcept) "
                 "VALUES (1, 102, '4456X', '145X', '2154')");
        onSource("DELETE FROM IM_Exercices");
        onSource("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin) VALUES (1, '2023-01-01 00:00:00.000', "
                 "'2023-12-31 00:00:00.000')");
        onSource("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin) VALUES (2, '2024-01-01 00:00:00.000', "
                 "'2024-12-31 00:00:00.000')");
        onSource("INSERT INTO IM_Profils (Id_Profil, Code, CompteRiza, CompteDotation) VALUES (900, 'PRF', '218X', "
                 "'6811X')");
        // Asset 1 disposed, its disposal account the same number as its
        // asset account but mapped otherwise; 2 revalued; 3 with a provision.
        onSource("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé, CompteRiza, CompteCession, CompteDotation, "
                 "DateAcquisition, DateCession, ValeurHT, GénérerAchat, GénérerCession, GénérerRéévaluation, "
                 "GénérerProvision, Id_Etablissement) VALUES (1, 'A1', 'Scie', '218X', '218X', '6811X', "
                 "'2024-02-10 00:00:00.000', '2024-06-30 00:00:00.000', 1000, 1, 1, 1, 1, 44)");
        onSource("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé, CompteRiza, DateAcquisition, ValeurHT, GénérerAchat, "
                 "GénérerRéévaluation) VALUES (2, 'A2', 'Raboteuse', '2154', '2024-03-01 00:00:00.000', 2000, 1, 1)");
        onSource("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé, CompteRiza, DateAcquisition, ValeurHT, GénérerAchat, "
                 "GénérerProvision) VALUES (3, 'A3', 'Tour', '2154', '2024-04-01 00:00:00.000', 3000, 1, 1)");
        onSource("INSERT INTO IM_Annuités (Id_Annuité, Id_Bien, Id_Exercice, DébutEx, FinEx) VALUES (11, 1, 2, "
                 "'2024-01-01 00:00:00.000', '2024-12-31 00:00:00.000')");
        onSource("INSERT INTO IM_Annuités (Id_Annuité, Id_Bien, Id_Exercice, DébutEx, FinEx) VALUES (12, 2, 2, "
                 "'2024-01-01 00:00:00.000', '2024-12-31 00:00:00.000')");
        onSource("INSERT INTO IM_Revalorisations (Id_Revalorisation, Id_Bien, DateReval, Montant) VALUES (21, 2, "
                 "'2024-09-30 00:00:00.000', 150)");
        onSource("INSERT INTO IM_Provisions (Id_Provision, Id_Bien, DateProvision, Montant) VALUES (31, 3, "
                 "'2024-10-31 00:00:00.000', 80)");
        onSource("INSERT INTO IM_CreditsBails (Id_CreditBail, Code, Intitulé, Id_Etablissement) VALUES (41, 'CB1', "
                 "'Camion', 44)");
        onSource("INSERT INTO IM_AnaParamRepart (Id_AnaParamRepart, Id_Bien, Id_Section, AnEPourcent) VALUES (51, "
                 "1, 3, 1)");
        // Acquisitions in journal 5, the rest in journal 7.
        addEntry(source(), 101, 401, 5, 1, "2024-02-10", "218X", 1000, 0);
        addEntry(source(), 102, 401, 5, 1, "2024-02-10", "404X", 0, 1000);
        addEntry(source(), 103, 403, 7, 1, "2024-06-30", "6750", 1000, 0);
        addEntry(source(), 104, 401, 5, 2, "2024-03-01", "2154", 2000, 0);
        addEntry(source(), 105, 404, 7, 2, "2024-09-30", "2154", 150, 0);
        addEntry(source(), 106, 405, 5, 3, "2024-10-31", "6811X", 80, 0);
    }

    void addEntry(Connection &c, int id, int type, int journal, int asset, const char *date, const char *account,
                  int debit, int credit)
    {
        run(c,
            "INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Journal, Id_Bien, DateEffet, Compte, Libellé, Débit, "
            "Crédit, ATransferer, LocSeq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)",
            {id, type, journal, asset, qs(date) + qs(" 00:00:00.000"), qs(account),
             QStringLiteral("Ecriture %1").arg(id), debit, credit, id});
    }

    /// Two assets whose acquisitions the accounting holds (journal OD, its
    /// open period of February 2024).
    void layTarget()
    {
        for (int id : {1, 2}) {
            run(target(),
                "INSERT INTO IM_Biens (Id_Bien, Code, Intitulé, CompteRiza, DateAcquisition, GénérerAchat) VALUES "
                "(?, ?, 'Ancien', '2154', '2024-02-15 00:00:00.000', 1)",
                {id, QStringLiteral("OLD%1").arg(id)});
            addEntry(target(), 900 + id, 401, 12, id, "2024-02-15", "2154", 500, 0);
            StoredProc post(target(), qs("IMkv_spUpdateEcritures"));
            post.setParamValue(qs("IdBien"), id);
            post.setParamValue(qs("Type"), 401);
            post.setParamValue(qs("Force"), 0);
            post.setParamValue(qs("Simulé"), 0);
            post.setParamValue(qs("Status"), 0);
            post.execProc();
            ASSERT_EQ(post.paramValue(qs("Status")).toInt(), -2);
        }
        ASSERT_EQ(accountingLines(), QStringList({qs("12|2154|500|901"), qs("12|2154|500|902")}));
    }

    /// Journal 5 to the accounting's 7, journal 7 to its 9; every account
    /// mapped, CompteCession's "218X" otherwise than CompteRiza's.
    void mapEquivalences()
    {
        dm.BuildEquiJournaux();
        dm.BuildEquiComptes();
        const QMap<QString, QString> journals{{qs("ACH"), qs("KV7")}, {qs("OD"), qs("KV9")}};
        for (dm.jvmEquiJournaux.first(); !dm.jvmEquiJournaux.eof(); dm.jvmEquiJournaux.next()) {
            dm.jvmEquiJournaux.edit();
            dm.jvmEquiJournaux.fieldByName(qs("CodeJournTarget"))
                .setAsString(journals.value(dm.jvmEquiJournaux.fieldByName(qs("CodeJournSource")).asString()));
            dm.jvmEquiJournaux.post();
        }
        for (dm.jvmEquiComptes.first(); !dm.jvmEquiComptes.eof(); dm.jvmEquiComptes.next()) {
            const QString type = dm.jvmEquiComptes.fieldByName(qs("TypeCpt")).asString();
            const QString account = dm.jvmEquiComptes.fieldByName(qs("CodeCptSource")).asString();
            QString target = qs("2154");
            if (type == u"CompteCession")
                target = qs("6750");
            else if (type == u"CompteDotation" || account.startsWith(u'6'))
                target = qs("6811");
            else if (account == u"404X")
                target = qs("4040");
            else if (type == u"TVADeductible")
                target = qs("4456");
            else if (type == u"AmortDérog")
                target = qs("2815");
            dm.jvmEquiComptes.edit();
            dm.jvmEquiComptes.fieldByName(qs("CodeCptTarget")).setAsString(target);
            dm.jvmEquiComptes.post();
        }
    }

    /// The accounting's lines written by the asset program: journal, account,
    /// debit and the entry they come from, in that order.
    QStringList accountingLines()
    {
        return rows(target(), "SELECT JOUID, CPTNUMERO, ECRDEBIT, ECRIDAPPLIC FROM ECRITURES WHERE ECRAPPLIC = 'I' "
                              "ORDER BY ECRIDAPPLIC");
    }

    /// Every row of a query, its fields joined by "|" (amounts and dates in
    /// the layer's text forms, NULL as "-").
    static QStringList rows(Connection &c, const char *sql) { return rows(c, qs(sql)); }
    static QStringList rows(Connection &c, const QString &sql)
    {
        QStringList out;
        Query q(c, sql);
        q.exec();
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < q.columnCount(); ++i) {
                if (q.isNull(i))
                    fields.append(qs("-"));
                else if (q.columnType(i) == ColumnType::Currency)
                    fields.append(q.currency(i).toString());
                else if (q.columnType(i) == ColumnType::DateTime)
                    fields.append(q.dateTime(i).toDateTime().toString(Qt::ISODateWithMs));
                else
                    fields.append(q.value(i).toString());
            }
            out.append(fields.join(u'|'));
        }
        return out;
    }
    /// A table's rows in key order (its first column).
    static QStringList table(Connection &c, const QString &name)
    {
        const QString quoted = c.dialect().quoteTable(c, name);
        const QStringList columns = c.dialect().columns(c, name);
        return rows(c, QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                           .arg(quoted, c.dialect().quoteColumn(c, name, columns.value(0))));
    }
    /// Every "IM_" table of a folder, name and rows.
    static QMap<QString, QStringList> dump(Connection &c)
    {
        QMap<QString, QStringList> all;
        for (const QString &name : c.dialect().tables(c))
            if (name.startsWith(qs("IM_")))
                all.insert(name, table(c, name));
        return all;
    }
    /// The accounting's own tables and the target's folder, for "nothing changed".
    QMap<QString, QStringList> targetState()
    {
        QMap<QString, QStringList> all = dump(target());
        all.insert(qs("ECRITURES"), rows(target(), "SELECT * FROM ECRITURES ORDER BY ECRID"));
        return all;
    }

    /// The transfer as the wizard's step runs it. Returns the error shown,
    /// empty on success.
    QString transfer()
    {
        try {
            dm.RunTransfer(&log);
            return {};
        } catch (const Exception &e) {
            return e.message();
        }
    }

    LogLines log;
};

} // namespace rz::test
