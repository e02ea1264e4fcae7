#pragma once

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/data/DataSet.h"
#include "reports/data/ReportClasses.h"
#include "reports/data/TaxLines.h"
#include "reports/selection/ListSql.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <memory>
#include <vector>

class TGlobalDataModule;
class TVazor_DM;

namespace rz {
class AssetModuleOwner;
}
namespace rz::report {
class DataSourceRegistry;
class ReportDataSource;
} // namespace rz::report

namespace rz {

/// A source of the report data as layouts know it: the dataset's own name,
/// the name a layout reads it under and its description.
struct ReportSourceName
{
    const char *dataSet;     ///< "Biens", "Annuites", "EtatParams" ...
    const char *userName;    ///< UTF-8: "Divavuzoduduviz", "Dotations", "Paramètres" ...
    const char *description; ///< UTF-8
};

/// The thirteen sources of the report data, in this order: Biens
/// "Divavuzoduduviz", CentralisationEcrs "Ecritures centralisées", Ecritures
/// "Ecritures", Provisions "Provisions", Revals "Revalorisations", Annuites
/// "Dotations", BiensEx "Biens", AnnuitesDetail "Détail-Annuités",
/// EcrituresDetail "Détail-Ecritures", ProvisionsDetail "Détail-Provisions",
/// RevalDetail "Détail-Revalorisations", DotPart "Détail-Dotations
/// prévisionnelles", EtatParams "Paramètres". The tax-line sources (see
/// TaxLines.h: "Lignes 2054", "Lignes 2055", "Lignes OHADA") are registered
/// beside them.
const std::array<ReportSourceName, 13> &reportSourceNames();

/// What the selection dialog gives the parameters of a report: the fields of
/// EtatParams that come from it (the company, decimals and currency are
/// always the folder's). Texts as they are printed; dates null when unset.
struct ReportSelection
{
    int FourchetteCode = 0; ///< 0 all, 1 one code, 2 from-to
    QString Code, CodeDeb, CodeFin;
    int SelectionTypes = 0; ///< 0, 1, 2 as the dialog's choice
    int FourchetteDate = 0; ///< 0 all, 1 between
    DateTime DateRef, DateDeb, DateFin;
    bool UniqtPresent = false;
    QString DescrSelection;        ///< the ranges, one line each
    QString DescrSelectionAvancee; ///< the filter rows
    QString DescrClassement;
    QString Utilisateur;
    std::array<QString, 3> CritChamp{QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL")};
    std::array<QString, 3> CritDescr;
    std::array<bool, 3> CritRupt{false, false, false};
    int SautPageSurCrit = 0;
    QString DonneesBase;            ///< the Code of the report class
    std::array<QString, 3> RgLabel; ///< captions of the groupings, blanks as "_"
    int Id_Exercice = 0;
};

/// The fields of EtatParams, in field order (the order decides which field a
/// query parameter takes when several names are its prefix: the last one).
/// FourchetteCode, Code, CodeDeb, CodeFin, SelectionTypes, FourchetteDate,
/// DateRef, DateDeb, DateFin, UniqtPresent, DescrSelection,
/// DescrSelectionAvancee, DescrClassement, Utilisateur, CritChamp_1..3,
/// CritDescr_1..3, CritRupt_1..3, SautPageSurCrit, SocNom, SocCodePostal,
/// SocVille, TypeVersion, DonneesBase, RgLabel_1..3, Id_Exercice, NbDec,
/// PartDec, CodeDevise, LibDevise.
QStringList etatParamsFieldNames();

/// Fields that the report data adds to the annuity sources ("Dotations" and
/// "Détail-Annuités"), so that no layout reads AmortDérogatoire, computed for
/// every asset, as derogatory depreciation; they hold what the entries book:
/// - DotDérogatoire, RepriseDérogatoire: the annuity's derogatory charge (the
///   positive part of AmortDérogatoire) and reversal (its negative part), as
///   the annuity's depreciation entry books them, only for an asset whose
///   Dérogatoire is set; null otherwise. The balance taken back when the asset
///   leaves is not there: the disposal entry books it, in a year that may
///   have no annuity (the sources' descriptions say so);
/// - CauseDérogatoire: 1 "Différentiel de durée et autres", 2 "Mode dégressif"
///   (declining-balance tax rule), 3 "Amortissement fiscal exceptionnel" (a
///   forced tax annuity); null without derogatory depreciation;
/// - SoldeDérogatoire: the derogatory balance of the annuities at the end of
///   the annuity (SoldeAmortDérogatoire) under the same condition, null otherwise;
/// - Réintégration ("Amortissements excédentaires"): what the annuity adds
///   back to the taxable result (AddBack, the rule of the 2055's
///   add-backs): for an asset whose tax plan a ceiling caps, without
///   derogatory depreciation, the larger of the accounting charge above the
///   tax one and the accounting charge's share above the ceiling; for an
///   asset with derogatory depreciation, the accounting charge above the tax
///   charge beyond what the provision held (DerogatoryBalance), in the years
///   that have one; 0 for a capped asset's other years; null otherwise.
struct DerogatoryFieldNames
{
    static QString DotDerogatoire() { return QString::fromUtf8("DotDérogatoire"); }
    static QString RepriseDerogatoire() { return QString::fromUtf8("RepriseDérogatoire"); }
    static QString CauseDerogatoire() { return QString::fromUtf8("CauseDérogatoire"); }
    static QString SoldeDerogatoire() { return QString::fromUtf8("SoldeDérogatoire"); }
    static QString Reintegration() { return QString::fromUtf8("Réintégration"); }
};

} // namespace rz

/// The report data of the asset program: one main dataset per report class,
/// the four details of the current asset, the parameters of the report
/// (EtatParams) and the partial depreciation of the current asset (DotPart),
/// which the report engine reads under the names of reportSourceNames().
///
/// The main window's report hook opens a report in three steps: OpenParams,
/// then OpenDataSets with the dialog's SQL, then the layout is prepared with
/// the sources RegisterSources gave the engine. Each row of a main source
/// that the engine (or a move of its dataset) reaches reopens the details on
/// that asset and, for class 6, computes its partial depreciation between
/// DateDeb and DateFin of EtatParams.
class TReports_DM
{
public:
    /// \a globalData: the connected folder (not owned, outlives the module).
    explicit TReports_DM(TGlobalDataModule &globalData);
    ~TReports_DM();
    TReports_DM(const TReports_DM &) = delete;
    TReports_DM &operator=(const TReports_DM &) = delete;

    /// Above this number of rows a report asks before it runs.
    static constexpr int LargeReportRows = 2000;

    /// Empties EtatParams and fills its one record: from \a selection when
    /// given (nullptr for a report without selection form), and in every case
    /// the company, NbDec, PartDec (10 to the power NbDec, 1 for 0 or less)
    /// and the currency.
    void OpenParams(const rz::ReportSelection *selection);

    /// Opens the main dataset of class \a iIDReport (1 to 8; any other opens
    /// nothing and returns false): the count query first (the asset-row hook
    /// suspended), the question above LargeReportRows rows (No: nothing opens,
    /// false), then the query. Query parameters whose names begin with a field
    /// name of EtatParams take that field's value (the last such field in
    /// field order wins), then those of the SqlPart. SQL errors propagate
    /// (rz::DbError); the main dataset then stays closed.
    bool OpenDataSets(int iIDReport, const rz::SqlPart &sql, const rz::SqlPart &sqlRecCount);

    /// Gives \a sources the thirteen sources under their user names and the
    /// tax-line sources. The module must outlive the preparation.
    void RegisterSources(rz::report::DataSourceRegistry &sources);

    /// The class being printed (0 before the first OpenDataSets).
    int ReportClass() const { return FiIDReport; }
    /// The rows counted for the report being opened (reset once it opened).
    int CurReportRecCount() const { return FiCurReportRecCount; }

    /// The datasets, by their names ("Biens", "EtatParams" ...); null for an
    /// unknown name.
    rz::DataSet *dataSet(const QString &name) const;
    rz::DataSet &EtatParams() const { return *m_etatParams; }
    rz::DataSet &DotPart() const { return *m_dotPart; }
    /// The main dataset of a class (nullptr outside 1 to 8).
    rz::DataSet *mainDataSet(int iIDReport) const;

    /// The partial depreciation of the asset \a idBien between \a dSince and
    /// \a dUntil into DotPart (a composite: the sum of all its components).
    void ComputeDotPart(int idBien, rz::DateTime dSince, rz::DateTime dUntil);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    TGlobalDataModule &m_globalData;
    rz::DataSet *m_etatParams = nullptr;
    rz::DataSet *m_dotPart = nullptr;
    int FiIDReport = 0;
    int FiCurReportRecCount = 0;
};

/// The one report data module of the program: created over \a globalData on
/// first use, freed with FreeReports_DM when the folder closes.
TReports_DM &Reports_DM(TGlobalDataModule &globalData);
/// Whether it exists (nothing to free or register otherwise).
bool HasReports_DM();
void FreeReports_DM();
