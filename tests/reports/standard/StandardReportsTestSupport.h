#pragma once

// The ground of the standard reports' tests: a laid folder whose assets are
// written through the asset module, the sources the stored layouts name
// registered over the stored queries of their classes (as the report data
// opens them), and readers of the prepared pages.

#include "assets/engine/AssetValues.h"
#include "assets/engine/PlanEngine.h"
#include "platform/core/Currency.h"
#include "platform/db/Query.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportDataSource.h"
#include "platform/report/ReportPreparer.h"
#include "platform/report/ReportXml.h"
#include "reports/binding/QueryReportSource.h"
#include "reports/binding/ReportEvalExpressions.h"
#include "reports/data/ReportClasses.h"
#include "reports/data/ReportsDM.h"
#include "reports/data/TaxLines.h"
#include "tests/assets/module/AssetModuleTestSupport.h"
#include "tests/reports/standard/StandInSources.h"

#include <map>
#include <memory>
#include <vector>

namespace rz::test {

using report::PreparedReport;

/// The printed rows of a table: caption -> column -> amount.
using TableRows = std::map<QString, std::map<QString, Currency>>;

/// A report layout delivered with the folder.
struct DeliveredLayout
{
    int id = 0;
    int standard = 0;
    int form = 0;
    QString description;
    QString version;
    report::Report report;
};

class StandardReportsFixture : public AssetModuleTest
{
protected:
    static constexpr int LinearAccounting = 1;
    static constexpr int LinearTax = 3;
    static constexpr int DecliningTax = 4;
    static constexpr int CappedCarTax = 6;
    static constexpr int SaleDisposal = 301;

    /// Rebuilds both plans of \a id through the asset module and saves it.
    void rebuild(int id)
    {
        auto dm = std::make_unique<TVazor_DM>(global());
        dm->OpenDataSets(true);
        ASSERT_TRUE(dm->LoadCldsMain(id, 0));
        dm->ReinitPlan(TDotTypes{dtComptable, dtFiscale}, false, false);
        TZEPHDBXErrors errors;
        ASSERT_TRUE(dm->ApplyPost(&errors, false)) << longTexts(errors).join(u'\n').toStdString();
    }

    // ---- the delivered layouts ----------------------------------------------------------
    QList<DeliveredLayout> deliveredLayouts()
    {
        QList<DeliveredLayout> out;
        Query q(db(), U("SELECT Id_ReportLayout, Standard, Formulaire, Description, VersBD, Layout "
                        "FROM IM_SysReportLayout WHERE TypeObjet = 1 ORDER BY Id_ReportLayout"));
        q.exec();
        while (q.next()) {
            out.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toString(),
                        q.value(4).toString(), report::readReport(q.blob(5))});
        }
        return out;
    }

    report::Report delivered(const QString &description)
    {
        for (DeliveredLayout &layout : deliveredLayouts()) {
            if (layout.description == description)
                return layout.report;
        }
        ADD_FAILURE() << "Etat non livré : " << description.toStdString();
        return {};
    }

    report::StyleSheet defaultSheet()
    {
        Query q(db(), U("SELECT Layout FROM IM_SysReportLayout WHERE TypeObjet = 2 AND Description = 'Standard'"));
        q.exec();
        if (!q.next())
            return {};
        return report::readStyleSheet(q.blob(0));
    }

    int nextStandardId(const QString &counter)
    {
        Query q(db(), U("SELECT Ident FROM IM_SysCompteurs WHERE ObjectName = ?"));
        q.bindAll({counter});
        q.exec();
        return q.next() ? q.value(0).toInt() + 1 : 0;
    }

    // ---- preparing ----------------------------------------------------------------------
    PreparedReport prepareDelivered(const QString &description, int year)
    {
        return prepare(delivered(description), year);
    }

    /// Prepares \a layout for the financial year \a year as the report data
    /// would after the selection dialog: every asset, no sort criterion.
    PreparedReport prepare(const report::Report &layout, int year)
    {
        report::DataSourceRegistry sources;
        std::vector<std::unique_ptr<QueryReportSource>> owned;
        registerSources(sources, owned, year);
        const ReportEvalExpressions expressions;
        const LayoutQuerySources queries(db(), layout, sources, expressions);
        report::ReportPreparer preparer(layout, sources, expressions);
        return preparer.prepare();
    }

    /// The selection dialog's answer for the financial year \a year.
    ReportSelection selectionOf(int year, const QString &description = {})
    {
        Query y(db(), U("SELECT Id_Exercice, Début, Fin FROM IM_Exercices WHERE Début = ?"));
        y.bindAll({QVariant::fromValue(D(year, 1, 1))});
        y.exec();
        EXPECT_TRUE(y.next()) << year;
        ReportSelection selection;
        selection.Id_Exercice = y.value(0).toInt();
        selection.DateRef = selection.DateDeb = y.dateTime(1);
        selection.DateFin = y.dateTime(2);
        selection.FourchetteDate = 1;
        selection.DescrSelection = description;
        return selection;
    }

    /// The add-backs of the financial year \a year as the report data gives
    /// them: the "Dotations" source's Réintégration above zero, by code.
    std::map<QString, Currency> reportDataAddBacks(int year)
    {
        const ReportSelection selection = selectionOf(year);
        const QString from = U("IMV_ReportAnnuités WHERE Id_Exercice = :Id_Exercice");
        TReports_DM reports(global());
        reports.OpenParams(&selection);
        EXPECT_TRUE(reports.OpenDataSets(int(ReportClass::Annuities), SqlPart{U("SELECT * FROM ") + from, {}},
                                         SqlPart{U("SELECT COUNT(*) FROM ") + from, {}}));
        std::map<QString, Currency> byCode;
        const DataSet *annuities = reports.mainDataSet(int(ReportClass::Annuities));
        if (!annuities)
            return byCode;
        const int code = annuities->fieldByName(U("Code")).index();
        const int addBack = annuities->fieldByName(DerogatoryFieldNames::Reintegration()).index();
        for (int row = 0; row < annuities->recordCount(); ++row) {
            const QVariant amount = annuities->valueAt(row, addBack);
            if (amount.isValid() && !amount.isNull() && amount.value<Currency>() > Currency())
                byCode[annuities->valueAt(row, code).toString()] += amount.value<Currency>();
        }
        return byCode;
    }

    /// Prepares \a layout as the program does: the report data's parameters for
    /// the financial year \a year, the main source of the class of the
    /// layout's selection form opened over every row, its sources registered.
    PreparedReport prepareOverReportData(const DeliveredLayout &layout, int year, const QString &description = {})
    {
        const ReportSelection selection = selectionOf(year, description);
        const std::optional<SelectionForm> form = selectionFormOf(layout.form);
        EXPECT_TRUE(form.has_value()) << layout.form;
        const int reportClass = form ? int(form->reportClass) : 1;
        static const std::map<int, std::pair<const char *, const char *>> views{
            {1, {"IMV_ReportBiens", ""}},           {2, {"IMV_ReportAnnuités", " WHERE Id_Exercice = :Id_Exercice"}},
            {3, {"IMV_ReportRevalorisations", ""}}, {4, {"IMV_ReportProvisions", ""}},
            {5, {"IMV_ReportEcritures", ""}},       {6, {"IMV_ReportBiens", ""}},
            {7, {"IMV_ReportEcrCentral", ""}},      {8, {"IMV_ReportBiensEx", ""}}};
        const auto &[view, where] = views.at(reportClass);
        const QString from = U(view) + U(where);
        const QString sql = U("SELECT *, CAST(NULL AS VARCHAR(128)) AS Critère1, CAST(NULL AS VARCHAR(128)) AS "
                              "Critère2, CAST(NULL AS VARCHAR(128)) AS Critère3 FROM ") +
                            from;
        TReports_DM reports(global());
        reports.OpenParams(&selection);
        EXPECT_TRUE(
            reports.OpenDataSets(reportClass, SqlPart{sql, {}}, SqlPart{U("SELECT COUNT(*) FROM ") + from, {}}));
        report::DataSourceRegistry sources;
        reports.RegisterSources(sources);
        const ReportEvalExpressions expressions;
        const LayoutQuerySources queries(db(), layout.report, sources, expressions);
        report::ReportPreparer preparer(layout.report, sources, expressions);
        return preparer.prepare();
    }

    void registerSources(report::DataSourceRegistry &sources, std::vector<std::unique_ptr<QueryReportSource>> &owned,
                         int year)
    {
        Query y(db(), U("SELECT Id_Exercice, Début, Fin FROM IM_Exercices WHERE Début = ?"));
        y.bindAll({QVariant::fromValue(D(year, 1, 1))});
        y.exec();
        ASSERT_TRUE(y.next()) << year;
        registerStandInSources(db(), sources, owned, y.value(0).toInt(), y.dateTime(1), y.dateTime(2));
    }

    // ---- reading the pages --------------------------------------------------------------
    static QStringList itemTexts(const PreparedReport &prepared, const QString &band, const QString &name)
    {
        QStringList out;
        for (const report::PreparedItem *item : prepared.textItems()) {
            if (item->band == band && item->name == name)
                out.append(item->text);
        }
        return out;
    }

    static Currency amountOf(const QString &text)
    {
        QString plain;
        for (const QChar c : text) {
            if (!c.isSpace() && c != QChar(0x202F) && c != QChar(0x00A0))
                plain += c == u',' ? QChar(u'.') : c;
        }
        Currency value;
        EXPECT_TRUE(plain.isEmpty() || Currency::tryParse(plain, value)) << text.toStdString();
        return value;
    }

    /// The rows printed by \a band: each starts at the object \a caption, its
    /// amounts in the objects named \a prefix followed by a column's name.
    static TableRows tableRows(const PreparedReport &prepared, const QString &band, const QString &caption,
                               const QString &prefix, const QStringList &columns)
    {
        TableRows rows;
        std::map<QString, Currency> *row = nullptr;
        for (const report::PreparedItem *item : prepared.textItems()) {
            if (item->band != band)
                continue;
            if (item->name == caption) {
                row = &rows[item->text];
                continue;
            }
            if (row && item->name.startsWith(prefix) && columns.contains(item->name.mid(prefix.size())))
                (*row)[item->name.mid(prefix.size())] = amountOf(item->text);
        }
        return rows;
    }

    static void expectAmounts(const std::map<QString, Currency> &row, const std::vector<const char *> &expected,
                              const QStringList &columns)
    {
        ASSERT_EQ(expected.size(), std::size_t(columns.size()));
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const auto found = row.find(columns[i]);
            ASSERT_TRUE(found != row.end()) << columns[i].toStdString();
            EXPECT_EQ(found->second, C(expected[std::size_t(i)])) << columns[i].toStdString();
        }
    }

    // ---- the agreements of the depreciation tables ------------------------------------
    /// Every asset's depreciation brought in, as the folder's view that the
    /// layouts read gives it (IMV_ReportReprises), is what the plan engine
    /// counts for it over the asset module's rows, on both plans. Returns
    /// the view's amounts by code (accounting, tax).
    std::map<QString, std::pair<Currency, Currency>> expectTheViewCarriesWhatTheEngineCarries()
    {
        std::map<QString, std::pair<Currency, Currency>> viewed;
        std::map<QString, int> ids;
        Query q(db(), U("SELECT R.Id_Bien, B.Code, R.AmortReprisCpt, R.AmortReprisFisc "
                        "FROM IMV_ReportReprises R JOIN IM_Biens B ON B.Id_Bien = R.Id_Bien"));
        q.exec();
        while (q.next()) {
            ids[q.value(1).toString()] = q.value(0).toInt();
            viewed[q.value(1).toString()] = {q.currency(2), q.currency(3)};
        }
        q.finish();
        EXPECT_EQ(qint64(viewed.size()), Query::scalar(db(), U("SELECT COUNT(*) FROM IM_Biens")).toLongLong());
        for (const auto &[code, id] : ids) {
            SCOPED_TRACE(code.toStdString());
            auto dm = std::make_unique<TVazor_DM>(global());
            dm->OpenDataSets(true);
            EXPECT_TRUE(dm->LoadCldsMain(id, 0));
            const PlanAsset asset = planAssetOf([&dm](const QString &column) {
                const Field *field = dm->cldsMain.findField(column);
                return field ? field->value() : QVariant();
            });
            const PlanEngine engine(dm->financialYears(), global().nbDecDossier());
            EXPECT_EQ(viewed[code].first, engine.carriedClosedDepreciation(asset, dtComptable, dm->annuityRows()));
            EXPECT_EQ(viewed[code].second, engine.carriedClosedDepreciation(asset, dtFiscale, dm->annuityRows()));
        }
        return viewed;
    }

    static QStringList cadreAColumns() { return {U("Deb"), U("Dot"), U("Dim"), U("Fin")}; }
    static QStringList cadreBColumns()
    {
        return {U("Dot1"), U("Dot2"), U("Dot3"), U("Rep1"), U("Rep2"), U("Rep3"), U("Net")};
    }

    /// For the 2055 (cadre A) and the OHADA note 3C of each year from \a first
    /// to \a last: no column of a line is negative, every line ends at its
    /// start plus its charges less its decreases, and starts where the same
    /// line of the year before ended.
    void expectEachYearStartsWhereTheYearBeforeEnded(int first, int last)
    {
        const struct
        {
            const char *layout, *band;
            QStringList columns; ///< start, charges, decreases, end
        } tables[] = {{"2055 - Amortissements", "Total_Ligne_CadreA", cadreAColumns()},
                      {"Note 3C - Amortissements", "Total_Ligne_Note3C", {U("A"), U("B"), U("C"), U("D")}}};
        for (const auto &table : tables) {
            const QString start = table.columns[0], charges = table.columns[1], decreases = table.columns[2],
                          end = table.columns[3];
            TableRows before;
            for (int year = first; year <= last; ++year) {
                SCOPED_TRACE(std::string(table.layout) + " " + std::to_string(year));
                const TableRows lines = tableRows(prepareDelivered(U(table.layout), year), U(table.band), U("Ligne"),
                                                  U("L_"), table.columns);
                ASSERT_FALSE(lines.empty());
                for (const auto &[line, amounts] : lines) {
                    SCOPED_TRACE(line.toStdString());
                    for (const auto &[column, amount] : amounts)
                        EXPECT_GE(amount, Currency()) << column.toStdString();
                    EXPECT_EQ(amounts.at(end), amounts.at(start) + amounts.at(charges) - amounts.at(decreases));
                    if (year > first) {
                        EXPECT_EQ(amounts.at(start), before[line][end]);
                    }
                }
                before = lines;
            }
        }
    }

    /// Cadre B of the 2055 of \a year as the year's entries book the
    /// derogatory depreciation on the accounts of the folder's parameters,
    /// line by line and in total: the charges debited to the charge account,
    /// the reversals credited to the reversal account, the net movement
    /// credited to the derogatory depreciation account.
    void expectCadreBAsTheEntries(int year)
    {
        SCOPED_TRACE(year);
        struct Movements
        {
            Currency charges, reversals, net;
        };
        std::map<QString, Movements> booked;
        Movements bookedTotal;
        Query q(db(), U("SELECT L.Ligne, E.Compte, E.Débit, E.Crédit, P.AmortDérog, P.DotDérog, P.ReprDotDérog "
                        "FROM IM_Ecritures E JOIN IM_Biens B ON B.Id_Bien = E.Id_Bien "
                        "JOIN IM_ParamsComptes P ON P.Id_Nature = B.Id_Nature "
                        "JOIN IMV_ReportBiensLignes BL ON BL.Id_Bien = B.Id_Bien "
                        "JOIN IMV_ReportLignesFiscales L ON L.Tableau = '2055B' AND L.Ordre = BL.Ordre2055B "
                        "WHERE E.Annulée = 0 AND E.DateEffet >= ? AND E.DateEffet <= ?"));
        q.bindAll({QVariant::fromValue(D(year, 1, 1)), QVariant::fromValue(D(year, 12, 31))});
        q.exec();
        while (q.next()) {
            const QString account = q.value(1).toString();
            const Currency credit = q.currency(3) - q.currency(2);
            Movements &line = booked[q.value(0).toString()];
            for (Movements *m : {&line, &bookedTotal}) {
                if (account == q.value(5).toString())
                    m->charges -= credit;
                if (account == q.value(6).toString())
                    m->reversals += credit;
                if (account == q.value(4).toString())
                    m->net += credit;
            }
        }
        q.finish();
        const auto printed = [](const std::map<QString, Currency> &amounts) {
            const auto at = [&amounts](const char *column) {
                const auto found = amounts.find(U(column));
                return found == amounts.end() ? Currency() : found->second;
            };
            return Movements{at("Dot1") + at("Dot2") + at("Dot3"), at("Rep1") + at("Rep2") + at("Rep3"), at("Net")};
        };
        const PreparedReport prepared = prepareDelivered(U("2055 - Amortissements"), year);
        const TableRows lines = tableRows(prepared, U("Total_Ligne_CadreB"), U("Ligne"), U("L_"), cadreBColumns());
        ASSERT_FALSE(lines.empty());
        for (const auto &[caption, amounts] : lines) {
            SCOPED_TRACE(caption.toStdString());
            const Movements shown = printed(amounts);
            const Movements entries = booked.count(caption) ? booked.at(caption) : Movements{};
            EXPECT_EQ(shown.charges, entries.charges);
            EXPECT_EQ(shown.reversals, entries.reversals);
            EXPECT_EQ(shown.net, entries.net);
        }
        for (const auto &[caption, entries] : booked)
            EXPECT_TRUE(lines.count(caption)) << "ligne absente : " << caption.toStdString();
        const TableRows total = tableRows(prepared, U("Total_General_CadreB"), U("General"), U("G_"), cadreBColumns());
        ASSERT_EQ(total.size(), 1u);
        const Movements shown = printed(total.begin()->second);
        EXPECT_EQ(shown.charges, bookedTotal.charges);
        EXPECT_EQ(shown.reversals, bookedTotal.reversals);
        EXPECT_EQ(shown.net, bookedTotal.net);
    }

    /// The rows are those expected (only those listed, the others all zero,
    /// with \a onlyListed), each with its amounts.
    static void expectRows(const TableRows &rows, const std::map<QString, std::vector<const char *>> &expected,
                           const QStringList &columns, bool onlyListed = false)
    {
        for (const auto &[caption, amounts] : expected) {
            SCOPED_TRACE(caption.toStdString());
            const auto found = rows.find(caption);
            ASSERT_TRUE(found != rows.end());
            expectAmounts(found->second, amounts, columns);
        }
        for (const auto &[caption, amounts] : rows) {
            if (expected.count(caption))
                continue;
            EXPECT_TRUE(onlyListed) << "ligne en trop : " << caption.toStdString();
            for (const auto &[column, amount] : amounts)
                EXPECT_TRUE(amount.isZero()) << caption.toStdString() << " " << column.toStdString();
        }
    }
};

} // namespace rz::test
