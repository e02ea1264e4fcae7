#pragma once

#include "platform/data/DataSet.h"
#include "platform/dataprovider/Provider.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "tests/support/db/TestDatabase.h"

#include <gtest/gtest.h>

namespace rz::test {

/// A record-editing module in miniature: a query, a dataset on it and the
/// provider writing it back.
struct Editor
{
    Editor(Connection &connection, const QString &sql, const QString &table,
           const QString &key = QStringLiteral("Id_Essai"))
        : source(connection, sql), provider(connection, dataSet, table)
    {
        source.setKeyFields(key);
        dataSet.setRowSource(&source);
    }

    QueryRowSource source;
    DataSet dataSet;
    Provider provider;
};

/// Gives the row \a id of an IM_Essais dataset a new label.
inline void setLabel(DataSet &ds, int id, const QString &label)
{
    ASSERT_TRUE(ds.locate(QStringLiteral("Id_Essai"), id));
    ds.edit();
    ds.fieldByName(QStringLiteral("Libellé")).setAsString(label);
    ds.post();
}

/// Two tables of a folder: IM_Essais (unique labels) and its detail lines,
/// with three rows and a view joining a category label.
class ProviderTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (HasFatalFailure())
            return;
        ddl(QStringLiteral("CREATE TABLE IM_Categories (Id_Categorie INTEGER NOT NULL PRIMARY KEY, "
                                    "Intitulé VARCHAR(40))"));
        ddl(QStringLiteral("CREATE TABLE IM_Essais (Id_Essai INTEGER NOT NULL PRIMARY KEY, "
                                    "Code VARCHAR(10), Libellé VARCHAR(60) NOT NULL, Montant NUMERIC(13,4), "
                                    "DateDébut TIMESTAMP(3), Id_Categorie INTEGER, Clos SMALLINT DEFAULT 0)"));
        ddl(QStringLiteral("CREATE UNIQUE INDEX IX_Essais_Libellé ON IM_Essais (Libellé)"));
        ddl(QStringLiteral("CREATE TABLE IM_Lignes (Id_Ligne INTEGER NOT NULL PRIMARY KEY, "
                                    "Id_Essai INTEGER NOT NULL REFERENCES IM_Essais (Id_Essai), "
                                    "Montant NUMERIC(13,4))"));
        ddl(QStringLiteral("CREATE VIEW IMV_Essais AS SELECT e.Id_Essai, e.Code, e.Libellé, e.Montant, "
                                    "e.Id_Categorie, c.Intitulé FROM IM_Essais e LEFT OUTER JOIN IM_Categories c "
                                    "ON c.Id_Categorie = e.Id_Categorie"));
        db().execute(IdentCounters::createTableSql());
        Query::run(db(), QStringLiteral("INSERT INTO IM_Categories VALUES (1, 'Véhicules')"));
        Query insert(db(), QStringLiteral("INSERT INTO IM_Essais (Id_Essai, Code, Libellé, Montant, Id_Categorie) "
                                          "VALUES (?, ?, ?, ?, ?)"));
        const QStringList labels{QStringLiteral("Alpha"), QStringLiteral("Bêta"), QStringLiteral("Gamma")};
        for (int i = 1; i <= 3; ++i) {
            insert.bindAll({i, i == 3 ? QVariant() : QVariant(QStringLiteral("C%1").arg(i)), labels[i - 1],
                            QVariant::fromValue(Currency::fromUnits(100 * i)), 1});
            insert.exec();
        }
        Query line(db(), QStringLiteral("INSERT INTO IM_Lignes (Id_Ligne, Id_Essai, Montant) VALUES (?, ?, ?)"));
        for (int i = 1; i <= 4; ++i) {
            line.bindAll({i, i <= 2 ? 1 : 2, QVariant::fromValue(Currency::fromUnits(i))});
            line.exec();
        }
    }

    /// Runs a schema statement and registers its names, as the schema
    /// scripts do, so that PostgreSQL's folded names come back spelled.
    void ddl(const QString &sql)
    {
        db().names().addIdentifiersFrom(sql);
        db().execute(sql);
    }

    static QString essais() { return QStringLiteral("SELECT * FROM IM_Essais ORDER BY Id_Essai"); }
    static QString table() { return QStringLiteral("IM_Essais"); }

    QVariant cell(const QString &sql, const QVariantList &values = {})
    {
        return Query::scalar(db(), sql, values);
    }
    QString labelOf(int id)
    {
        return cell(QStringLiteral("SELECT Libellé FROM IM_Essais WHERE Id_Essai = ?"), {id}).toString();
    }
    qint64 count(const QString &tableName)
    {
        return cell(QStringLiteral("SELECT COUNT(*) FROM ") + tableName).toLongLong();
    }
};

} // namespace rz::test
