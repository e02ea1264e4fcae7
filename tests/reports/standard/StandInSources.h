/*
 * Registers, for one financial year, the sources a stored layout can name: a one-row table of
 * fixed selection and folder values, query sources over the report views, detail queries whose
 * asset id comes from the asset source's current row, and an empty table of partial depreciation
 * fields. The QueryReportSource objects stay owned by the caller's vector while the registry
 * receives raw pointers, so that vector must outlive any use of the registry. The year reaches the
 * sources through the parameter row and the Dotations filter.
 */
#pragma once

// The sources the stored layouts name, registered over the stored queries of
// their classes as the report data opens them (every row, no sort criterion),
// for the financial year given: "Paramètres" and the report data's other
// names. For the tests and the show tool of the standard reports.

#include "platform/core/DateTime.h"
#include "platform/db/Connection.h"
#include "platform/report/ReportDataSource.h"
#include "reports/binding/QueryReportSource.h"

#include <functional>
#include <memory>
#include <vector>

namespace rz::test {

namespace standin {
// Converts a UTF-8 literal; the names and values below hold accented letters and the euro sign.
inline QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}
} // namespace standin

// yearStart fills both DateRef and DateDeb, yearEnd fills DateFin, and exercice fills Id_Exercice
// and is bound to the Dotations query.
inline void registerStandInSources(Connection &db, report::DataSourceRegistry &sources,
                                   std::vector<std::unique_ptr<QueryReportSource>> &owned, int exercice,
                                   const DateTime &yearStart, const DateTime &yearEnd)
{
    using standin::utf8;
    const QVariant start = QVariant::fromValue(yearStart);
    const QVariant end = QVariant::fromValue(yearEnd);

    using report::FieldType;
    // fields and values are parallel lists: the value at each index belongs to the field at the
    // same index, so a field added anywhere needs its value at the same place. These 14 pairs are
    // followed by 9 from the criteria loop and 14 more.
    QList<report::SourceField> fields{{utf8("FourchetteCode"), FieldType::Integer},
                                      {utf8("Code")},
                                      {utf8("CodeDeb")},
                                      {utf8("CodeFin")},
                                      {utf8("SelectionTypes"), FieldType::Integer},
                                      {utf8("FourchetteDate"), FieldType::Integer},
                                      {utf8("DateRef"), FieldType::Date},
                                      {utf8("DateDeb"), FieldType::Date},
                                      {utf8("DateFin"), FieldType::Date},
                                      {utf8("UniqtPresent"), FieldType::Boolean},
                                      {utf8("DescrSelection")},
                                      {utf8("DescrSelectionAvancee")},
                                      {utf8("DescrClassement")},
                                      {utf8("Utilisateur")}};
    QVariantList values{0,
                        QString(),
                        QString(),
                        QString(),
                        1,
                        1,
                        start,
                        start,
                        end,
                        false,
                        utf8("Toutes les immobilisations"),
                        QString(),
                        QString(),
                        utf8("essai")};
    // Three criterion slots, none in use: each gets the text NULL as its field, an empty
    // description and no break.
    for (int n = 1; n <= 3; ++n) {
        fields.append(report::SourceField(utf8("CritChamp_%1").arg(n)));
        fields.append(report::SourceField(utf8("CritDescr_%1").arg(n)));
        fields.append(report::SourceField(utf8("CritRupt_%1").arg(n), FieldType::Boolean));
        values << utf8("NULL") << QString() << false;
    }
    fields << report::SourceField(utf8("SautPageSurCrit"), FieldType::Integer) << report::SourceField(utf8("SocNom"))
           << report::SourceField(utf8("SocCodePostal")) << report::SourceField(utf8("SocVille"))
           << report::SourceField(utf8("TypeVersion"), FieldType::Integer) << report::SourceField(utf8("DonneesBase"))
           << report::SourceField(utf8("RgLabel_1")) << report::SourceField(utf8("RgLabel_2"))
           << report::SourceField(utf8("RgLabel_3")) << report::SourceField(utf8("Id_Exercice"), FieldType::Integer)
           << report::SourceField(utf8("NbDec"), FieldType::Integer)
           << report::SourceField(utf8("PartDec"), FieldType::Integer) << report::SourceField(utf8("CodeDevise"))
           << report::SourceField(utf8("LibDevise"));
    // TypeVersion is left null; Id_Exercice is the year's id, and the last two values are the
    // currency's code and label.
    values << 0 << utf8("Société d'essai") << utf8("75001") << utf8("Paris") << QVariant() << utf8("Annuités")
           << utf8("Regroupement_1") << utf8("Regroupement_2") << utf8("Regroupement_3") << exercice << 2 << 100
           << utf8("€") << utf8("EURO");
    // The row is passed as the table's only record.
    sources.add(utf8("Paramètres"), std::make_unique<report::TableSource>(fields, QList<QVariantList>{values}),
                utf8("Paramètres"));

    // Creates a QueryReportSource over sql, keeps it in owned and registers its raw pointer under
    // name. The names and parameter function are set only when a function is given; every call
    // here passes no names.
    const auto query = [&](const QString &name, const QString &sql, QStringList names = {},
                           std::function<QVariantList()> parameters = {}) {
        auto source = std::make_unique<QueryReportSource>(db, sql);
        if (parameters)
            source->setParameters(std::move(names), std::move(parameters));
        QueryReportSource *raw = source.get();
        owned.push_back(std::move(source));
        sources.add(name, raw, name);
        return raw;
    };
    // Each main view gets three null VARCHAR(128) columns, Critère1 to Critère3, in the place of
    // sort criteria; %1 is replaced by the view.
    const QString criteria = utf8("SELECT *, CAST(NULL AS VARCHAR(128)) AS Critère1, CAST(NULL AS VARCHAR(128)) "
                                  "AS Critère2, CAST(NULL AS VARCHAR(128)) AS Critère3 FROM %1");
    // The asset source's pointer is kept because the detail sources read their key from its
    // current row.
    QueryReportSource *assets =
        query(utf8("Divavuzoduduviz"), criteria.arg(utf8("IMV_ReportBiens")) + utf8(" ORDER BY Code"));
    // The only source limited to the year; its one positional parameter is the captured exercice,
    // not a value read from any row.
    query(utf8("Dotations"), criteria.arg(utf8("IMV_ReportAnnuités")) + utf8(" WHERE Id_Exercice = ? ORDER BY Code"),
          {}, [exercice] { return QVariantList{exercice}; });
    query(utf8("Revalorisations"), criteria.arg(utf8("IMV_ReportRevalorisations")) + utf8(" ORDER BY Code"));
    query(utf8("Provisions"), criteria.arg(utf8("IMV_ReportProvisions")) + utf8(" ORDER BY Code"));
    query(utf8("Ecritures"), criteria.arg(utf8("IMV_ReportEcritures")) + utf8(" ORDER BY JournCode, DateEffet"));
    query(utf8("Ecritures centralisées"),
          criteria.arg(utf8("IMV_ReportEcrCentral")) + utf8(" ORDER BY JournCode, Année, Mois, Compte"));
    query(utf8("Biens"), criteria.arg(utf8("IMV_ReportBiensEx")) + utf8(" ORDER BY Code"));
    // Reads Id_Bien from the asset source when called rather than at registration, so each detail
    // query follows whichever asset row is current.
    const auto currentAsset = [assets] { return QVariantList{assets->value(utf8("Id_Bien"))}; };
    query(utf8("Détail-Annuités"), utf8("SELECT * FROM IMV_Annuités WHERE Id_Bien = ? ORDER BY DébutEx"), {},
          currentAsset);
    query(utf8("Détail-Revalorisations"), utf8("SELECT * FROM IM_Revalorisations WHERE Id_Bien = ? ORDER BY DateReval"),
          {}, currentAsset);
    query(utf8("Détail-Provisions"), utf8("SELECT * FROM IM_Provisions WHERE Id_Bien = ? ORDER BY DateProvision"), {},
          currentAsset);
    query(utf8("Détail-Ecritures"), utf8("SELECT * FROM IM_Ecritures WHERE Id_Bien = ? ORDER BY Id_Type, DateEffet"),
          {}, currentAsset);
    // The partial depreciation of the current asset: its fields, here without values.
    QList<report::SourceField> part{{utf8("Id_Bien"), FieldType::Integer}};
    // Per plan: two dates, VO, then five amounts for each of three periods, 18 fields; with
    // Id_Bien, 37 fields in all.
    for (const QString &plan : {utf8("Cpt"), utf8("Fisc")}) {
        part.append(report::SourceField(utf8("PremAnnuitDebEx") + plan, FieldType::Date));
        part.append(report::SourceField(utf8("DernAnnuitDebEx") + plan, FieldType::Date));
        part.append(report::SourceField(utf8("VO") + plan, FieldType::Amount));
        for (const QString &when : {utf8("Ant"), utf8("Part"), utf8("Post")}) {
            for (const QString &what : {utf8("VNCDeb"), utf8("Dot"), utf8("Reval"), utf8("Prov"), utf8("VNCFin")})
                part.append(report::SourceField(what + plan + when, FieldType::Amount));
        }
    }
    // Registered with no rows, so a layout reading it finds its fields but no record.
    sources.add(utf8("Détail-Dotations prévisionnelles"),
                std::make_unique<report::TableSource>(part, QList<QVariantList>{}));
}

} // namespace rz::test
