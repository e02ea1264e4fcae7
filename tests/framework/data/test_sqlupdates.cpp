// Statements written from a change record: their texts, bound values and the
// key condition.
#include "framework/data/ZEPHDbxData.h"
#include "tests/support/ThrowsWithMessage.h"

#include <gtest/gtest.h>

using namespace rz;

namespace {

struct Sent
{
    QString sql;
    QVariantList params;
};

class SqlUpdates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source.setColumns({{QStringLiteral("Id_Sel"), FieldType::Integer},
                           {QStringLiteral("Id_Etat"), FieldType::Integer},
                           {QStringLiteral("Libellé"), FieldType::String, 30},
                           {QStringLiteral("Montant"), FieldType::Currency}});
        source.addRow({QVariant(qint64(1)), QVariant(qint64(5)), QStringLiteral("Tri"), QVariant()});
        source.addRow({QVariant(qint64(2)), QVariant(), QStringLiteral("Filtre"), QVariant()});
        ds.setRowSource(&source);
        ds.addField(QStringLiteral("Id_Sel"), FieldType::Integer);
        ds.addField(QStringLiteral("Id_Etat"), FieldType::Integer);
        ds.addField(QStringLiteral("Libellé"), FieldType::String, 30);
        ds.addField(QStringLiteral("Montant"), FieldType::Currency);
        ds.addField(QStringLiteral("Calcul"), FieldType::String, 10, FieldKind::Calculated);
        ds.open();
    }
    rz::StatementExecutor recorder()
    {
        return [this](const QString &sql, const QVariantList &params) {
            sent.push_back({sql, params});
            return 1;
        };
    }
    Field &f(const char *name) { return ds.fieldByName(QString::fromUtf8(name)); }

    MemoryRowSource source;
    DataSet ds;
    std::vector<Sent> sent;
};

TEST_F(SqlUpdates, InsertListsTheDataFieldsNotExcluded)
{
    ds.append();
    f("Id_Sel").setAsInteger(3);
    f("Libellé").setAsString(QStringLiteral("Nouveau"));
    ds.post();
    TZEPHSQLUpdates updates(recorder(), QStringLiteral("IM_SysSelection"), QStringLiteral("Id_Sel"),
                            QStringLiteral("montant"), QString(), false);
    EXPECT_EQ(updates.Insert(ds.changes().front()), 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sql.toStdString(),
              "INSERT INTO IM_SysSelection (Id_Sel, Id_Etat, Libellé) VALUES (?, ?, ?)");
    ASSERT_EQ(sent[0].params.size(), 3);
    EXPECT_EQ(sent[0].params[0].toLongLong(), 3);
    EXPECT_FALSE(sent[0].params[1].isValid());
    EXPECT_EQ(sent[0].params[2].toString(), QStringLiteral("Nouveau"));
}

TEST_F(SqlUpdates, UpdateBindsNewValuesAndTheKeyAsRead)
{
    ds.edit();
    f("Id_Sel").setAsInteger(10); // the key itself changes: the WHERE uses the old one
    f("Montant").setText(QStringLiteral("12,34"));
    ds.post();
    TZEPHSQLUpdates all(recorder(), QStringLiteral("IM_SysSelection"), QStringLiteral("Id_Sel;Id_Etat"),
                        QString(), QStringLiteral("Libellé"), false);
    all.Update(ds.changes().front());
    EXPECT_EQ(sent[0].sql.toStdString(),
              "UPDATE IM_SysSelection SET Id_Sel = ?, Id_Etat = ?, Montant = ? WHERE Id_Sel = ? AND Id_Etat = ?");
    ASSERT_EQ(sent[0].params.size(), 5);
    EXPECT_EQ(sent[0].params[0].toLongLong(), 10);
    EXPECT_EQ(sent[0].params[1].toLongLong(), 5) << "an unchanged field takes its old value";
    EXPECT_EQ(sent[0].params[2].value<Currency>(), Currency::parse(QStringLiteral("12.34")));
    EXPECT_EQ(sent[0].params[3].toLongLong(), 1);

    TZEPHSQLUpdates modified(recorder(), QStringLiteral("IM_SysSelection"), QStringLiteral("Id_Sel"), QString(),
                             QString(), true);
    modified.Update(ds.changes().front());
    EXPECT_EQ(sent[1].sql.toStdString(), "UPDATE IM_SysSelection SET Id_Sel = ?, Montant = ? WHERE Id_Sel = ?");
}

TEST_F(SqlUpdates, ANullKeyGivesIsNullWithoutParameter)
{
    ds.last(); // Id_Etat is null
    ds.deleteRecord();
    TZEPHSQLUpdates updates(recorder(), QStringLiteral("IM_SysSelection"), QStringLiteral("Id_Etat;Id_Sel"), QString(),
                            QString(), false);
    updates.Delete(ds.changes().front());
    EXPECT_EQ(sent[0].sql.toStdString(), "DELETE FROM IM_SysSelection  WHERE Id_Etat IS NULL AND Id_Sel = ?");
    EXPECT_EQ(sent[0].params, QVariantList{QVariant(qint64(2))});
}

TEST_F(SqlUpdates, NothingToWriteSendsNothing)
{
    ds.edit();
    f("Libellé").setAsString(QStringLiteral("Tri")); // the same value again
    ds.post();
    TZEPHSQLUpdates updates(recorder(), QStringLiteral("IM_SysSelection"), QStringLiteral("Id_Sel"), QString(),
                            QString(), true);
    EXPECT_EQ(updates.Update(ds.changes().front()), -1);
    TZEPHSQLUpdates allExcluded(recorder(), QStringLiteral("IM_SysSelection"), QStringLiteral("Id_Sel"),
                                QStringLiteral("Id_Sel;Id_Etat;Libellé;Montant"), QString(), false);
    EXPECT_EQ(allExcluded.Insert(ds.changes().front()), -1);
    EXPECT_TRUE(sent.empty());
}

TEST_F(SqlUpdates, NamesThatAreNotPlainIdentifiersAndMissingKeysAreRefused)
{
    EXPECT_THROW(TZEPHSQLUpdates(recorder(), QStringLiteral("IM_Biens; DROP TABLE IM_Biens"), QStringLiteral("Id"),
                                 QString(), QString(), false),
                 EZEPHException);
    ds.deleteRecord();
    TZEPHSQLUpdates noKey(recorder(), QStringLiteral("IM_SysSelection"), QString(), QString(), QString(), false);
    ASSERT_TRUE(test::throwsWithMessage<EZEPHException>(
        [&] { noKey.Delete(ds.changes().front()); },
        QStringLiteral("Exception de type EZEPHException: Aucun champ clé pour la table 'IM_SysSelection'"),
        [](const EZEPHException &e) { EXPECT_EQ(e.ErrorIndex(), EZEPHException::ErrorProgIndex); }))
        << "a delete without key was sent";
    EXPECT_TRUE(sent.empty());
}

TEST_F(SqlUpdates, ServerErrorsPropagate)
{
    ds.deleteRecord();
    TZEPHSQLUpdates updates([](const QString &, const QVariantList &) -> int { throw Exception(QStringLiteral("échec")); },
                            QStringLiteral("IM_SysSelection"), QStringLiteral("Id_Sel"), QString(), QString(), false);
    EXPECT_THROW(updates.Delete(ds.changes().front()), Exception);
}

} // namespace
