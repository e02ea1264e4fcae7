/*
 * Fills a folder with a fixed sample set of data. It writes the company (unless the folder is
 * integrated), the income-tax regime, the six years 2021 to 2026, and for an integrated folder the
 * same years with monthly journal periods and the accounts the assets name. It then writes three
 * kinds of groupings, twenty-nine assets saved through the asset data module as the card saves
 * them, a composite given two components, a building split into three parts, and four leases.
 * SampleWriter::write runs these steps in a fixed order. Groupings precede the assets that name
 * them by label, linking and splitting look assets up by code once all are saved, and closing the
 * first years sums the annuities those saves left. Any refused save throws an Exception that ends
 * the fill.
 */
#include "tools/SampleFolder.h"

#include "assets/module/VazorDM.h"
#include "framework/data/ZEPHDbxData.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "shell/GlobalDM.h"

#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace rz {
namespace {

// Converts a UTF-8 literal, needed because many table, column and field names and the labels carry
// accents (Intitulé, Début, IM_Sociétés).
QString U(const char *text)
{
    return QString::fromUtf8(text);
}

// Parses a plain decimal literal such as "180000" into a Currency; every amount in the sample is
// written this way.
Currency money(const char *text)
{
    return Currency::parse(QString::fromLatin1(text));
}

// Builds a date with no time part; the years, periods, purchases and disposals all go through it.
DateTime day(int year, int month, int dayOfMonth)
{
    return DateTime::encodeDate(year, month, dayOfMonth);
}

// The delivered rules of a laid folder.
constexpr int LinearAccounting = 1;
// These codes are written as they stand into Id_RègleCalculComptable and Id_RègleCalculFiscale of
// each asset.
constexpr int DecliningAccounting = 2;
constexpr int LinearTax = 3;
constexpr int DecliningTax = 4;
constexpr int CappedCarTax = 6;

// Written to Id_Nature; save also picks the allocation account from it (68111 for Intangible,
// 68112 otherwise).
constexpr int Intangible = 101;
constexpr int Tangible = 102;

// Written to Id_TypeRiza in place of the default 1001 of SampleAsset; only LPB000 uses it.
constexpr int Composite = 1002;

// Written to Id_TypeCession; save gives only a Sale a price and a disposal account.
constexpr int Sale = 301;
constexpr int Scrapping = 302;

/// A company taxed on income: its gains on a disposal split into short and
/// long term.
constexpr int IncomeTax = 901;

// One grouping row: type is the kind (1 to 3) and label is matched by the asset card fields
// LibRegr_1 to LibRegr_3.
struct Grouping
{
    int type;
    const char *label;
};
/// The groupings of the three kinds; an asset names them by their labels, as
/// the card does.
constexpr Grouping Groupings[] = {
    {1, "Siège social"},   {1, "Usine de Lyon"}, {1, "Entrepôt de Vénissieux"}, {2, "Production"},
    {2, "Administration"}, {2, "Logistique"},    {3, "Matériel lourd"},         {3, "Informatique"},
};
// Zero-based indexes into Groupings, not the ids written: writeGroupings numbers rows from 1, so
// Production (index 3) is stored with id 4.
constexpr int Production = 3, Administration = 4, Logistics = 5, HeavyEquipment = 6, ComputerEquipment = 7;

/// An asset as the card types it.
struct SampleAsset
{
    const char *code;
    const char *label;
    // save reads Groupings[site - 1], so a site outside 1 to 3 would index past the first kind;
    // writeLeases writes the site straight as Id_Regroupement_1, matching ids 1 to 3.
    int site; ///< grouping of the first kind: 1 to 3 (Groupings)
    DateTime bought;
    // Also gives the VAT, one fifth of it (20%), and both the accounting and tax bases.
    const char *value;
    // The asset account; the depreciation (28…) and provision (29…) accounts are derived from it
    // by replacing its first digit.
    const char *account;
    int accountingRule = LinearAccounting;
    int accountingLife = 60; ///< months
    int taxRule = LinearTax;
    int taxLife = 60;
    int nature = Tangible;
    // Default asset type; only the composite LPB000 overrides it.
    int type = 1001;
    bool derogatory = false;
    // Left at 0, no Id_Plafond is written at all.
    int ceiling = 0; ///< passenger car category
    // 0 means not disposed of; disposedOn and disposalPrice are then ignored.
    int disposal = 0;
    DateTime disposedOn = {};
    // Read only when disposal is Sale.
    const char *disposalPrice = nullptr;
    DateTime revaluedOn = {};
    // nullptr means no revaluation row is added; revaluedOn is then unused.
    const char *revaluation = nullptr;
    DateTime providedOn = {};
    // nullptr means no provision row is added; providedOn is then unused.
    const char *provision = nullptr;
};

/// The depreciation account of an asset account ("2154" gives "28154").
QString depreciationAccount(const QString &account)
{
    // Drops the first digit and prefixes "28": "2051" gives "28051", "2131" gives "28131"; every
    // such result appears in writeAccounts' list.
    return QStringLiteral("28") + account.mid(1);
}

// Holds the global module and its connection for the run; each step uses the same connection, and
// the writer must not outlive the module it refers to.
class SampleWriter
{
public:
    // The connection is taken once here, so every query below runs on the connection the global
    // module has at construction.
    explicit SampleWriter(TGlobalDataModule &global) : m_global(global), m_db(global.SQLConnection()) {}

    void write()
    {
        // A non-integrated folder gets its own company row; an integrated one writes years and
        // accounts into the accounting tables instead.
        if (!m_global.KVIntegrated())
            writeCompany();
        // The company is taxed on income: its disposals show both gains.
        Query::run(m_db, QStringLiteral("UPDATE IM_Params SET Id_Imposition = ?"), {IncomeTax});
        // Years come first: closeFirstYears and the assets' dates all fall inside 2021 to 2026.
        writeYears();
        if (m_global.KVIntegrated()) {
            writeAccountingYears();
            writeAccounts();
        }
        // Groupings must exist before any asset is saved, since save names them by label.
        writeGroupings();
        // Preferences are reloaded after the years, accounts and groupings are written and before
        // the first asset is saved.
        m_global.LoadPreferences();
        // Codes in the list are unique; idOf and the later steps find assets by code alone.
        for (const SampleAsset &asset : assets())
            save(asset);
        // Runs after all saves, because LPB001 and LPB002 must already be stored to be linked.
        attachComponents();
        // BAT002 is split only after it was saved with its full value of 400000.
        splitBuilding();
        writeLeases();
        // Last before the counters, because it sums IM_Annuités rows that only exist once the
        // assets were applied.
        closeFirstYears();
        // The counters stand above the keys written here, as after an import.
        StoredProc(m_db, QStringLiteral("IM_spCheckIDs")).execProc();
    }

private:
    void writeCompany()
    {
        // The company is written with id 1 and fixed identity data; U is needed for the accented
        // table and column names.
        Query::run(m_db,
                   U("INSERT INTO IM_Sociétés (Id_Société, TypeSociété, RaisonSociale, SIREN, SIRET, NAF, Capital, "
                     "Adresse1, CodePostal, Ville, Pays, Téléphone) VALUES (1, 'SARL', 'Ateliers Durand', "
                     "'552100554', '00027', '2562B', '150 000 €', '14 rue des Forges', '69007', 'Lyon', 'France', "
                     "'04 78 00 00 00')"));
    }

    void writeYears()
    {
        // All years are removed first, so ids 1 to 6 are free: 2021 gets id 1 and 2026 gets id 6.
        Query::run(m_db, QStringLiteral("DELETE FROM IM_Exercices"));
        // Each year runs 1 January to 31 December and starts open (Clos 0); closeFirstYears closes
        // some afterwards.
        for (int year = 2021; year <= 2026; ++year)
            Query::run(m_db,
                       QStringLiteral("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin, Clos) VALUES (?, ?, ?, ?)"),
                       {year - 2020, QVariant::fromValue(day(year, 1, 1)), QVariant::fromValue(day(year, 12, 31)), 0});
    }

    /// The same years in the accounting of an integrated folder, every month
    /// of its journals open for the entries that the assets send it.
    void writeAccountingYears()
    {
        // Periods are emptied before the years, then both are rewritten from scratch.
        Query::run(m_db, QStringLiteral("DELETE FROM JOURNAUXPERIODES"));
        Query::run(m_db, QStringLiteral("DELETE FROM EXERCICES"));
        // Journal ids are read once, in ascending order, and each one gets its own periods for
        // every month of every year.
        const QList<int> journals = [this] {
            QList<int> ids;
            Query query(m_db, QStringLiteral("SELECT JOUID FROM JOURNAUX ORDER BY JOUID"));
            query.exec();
            while (query.next())
                ids.append(int(query.integer(0)));
            return ids;
        }();
        // A single counter across years and journals: with three journals, 2021 takes ids 1 to 36
        // and the whole run 1 to 216.
        int period = 0;
        for (int year = 2021; year <= 2026; ++year) {
            // Each accounting year gets the same id as its IM_Exercices row and starts open
            // ('OU').
            Query::run(
                m_db, QStringLiteral("INSERT INTO EXERCICES (EXEID, EXEDEBUT, EXEFIN, EXEETAT) VALUES (?, ?, ?, 'OU')"),
                {year - 2020, QVariant::fromValue(day(year, 1, 1)), QVariant::fromValue(day(year, 12, 31))});
            for (const int journal : journals) {
                for (int month = 1; month <= 12; ++month) {
                    const DateTime first = day(year, month, 1);
                    // The period ends on the month's last day, for instance 29 February 2024 from
                    // daysInMonth(2024, 2).
                    Query::run(m_db,
                               QStringLiteral("INSERT INTO JOURNAUXPERIODES (JPEID, JOUID, JPEDEBUT, JPEFIN, JPEETAT) "
                                              "VALUES (?, ?, ?, ?, 'OU')"),
                               {++period, journal, QVariant::fromValue(first),
                                QVariant::fromValue(day(year, month, daysInMonth(year, month)))});
                }
            }
        }
    }

    /// The accounts that the sample's assets and the entry parameters name,
    /// in the accounting's chart when it lacks them.
    void writeAccounts()
    {
        // Asset, depreciation and provision accounts for every asset account used below, plus the
        // accounts for revaluation, derogatory depreciation, suppliers, VAT, disposals and
        // allocations.
        const struct
        {
            const char *number, *label;
        } accounts[] = {
            {"2051", "Logiciels"},
            {"2131", "Bâtiments"},
            {"2135", "Installations générales, agencements"},
            {"2154", "Matériel industriel"},
            {"2155", "Outillage industriel"},
            {"2181", "Installations générales diverses"},
            {"2182", "Matériel de transport"},
            {"2183", "Matériel de bureau et informatique"},
            {"2184", "Mobilier"},
            {"28051", "Amortissements des logiciels"},
            {"28131", "Amortissements des bâtiments"},
            {"28135", "Amortissements des agencements"},
            {"28154", "Amortissements du matériel industriel"},
            {"28155", "Amortissements de l'outillage"},
            {"28181", "Amortissements des installations diverses"},
            {"28182", "Amortissements du matériel de transport"},
            {"28183", "Amortissements du matériel de bureau"},
            {"28184", "Amortissements du mobilier"},
            {"29051", "Dépréciations des logiciels"},
            {"29131", "Dépréciations des bâtiments"},
            {"29135", "Dépréciations des agencements"},
            {"29154", "Dépréciations du matériel industriel"},
            {"29155", "Dépréciations de l'outillage"},
            {"29181", "Dépréciations des installations diverses"},
            {"29182", "Dépréciations du matériel de transport"},
            {"29183", "Dépréciations du matériel de bureau"},
            {"29184", "Dépréciations du mobilier"},
            {"105", "Écarts de réévaluation"},
            {"145", "Amortissements dérogatoires"},
            {"404", "Fournisseurs d'immobilisations"},
            {"44562", "TVA déductible sur immobilisations"},
            {"44571", "TVA collectée"},
            {"675", "Valeurs comptables des éléments d'actif cédés"},
            {"6751", "VCEAC immobilisations incorporelles"},
            {"6752", "VCEAC immobilisations corporelles"},
            {"6756", "VCEAC immobilisations financières"},
            {"6788", "Charges exceptionnelles diverses"},
            {"6871", "Dotations exceptionnelles aux amortissements"},
            {"68111", "Dotations amort. immobilisations incorporelles"},
            {"68112", "Dotations amort. immobilisations corporelles"},
            {"68161", "Dotations dépréciations immo. incorporelles"},
            {"68162", "Dotations dépréciations immo. corporelles"},
            {"68662", "Dotations dépréciations immo. financières"},
            {"68725", "Dotations aux amortissements dérogatoires"},
            {"7751", "Produits des cessions immo. incorporelles"},
            {"7752", "Produits des cessions immo. corporelles"},
            {"7756", "Produits des cessions immo. financières"},
            {"78161", "Reprises dépréciations immo. incorporelles"},
            {"78162", "Reprises dépréciations immo. corporelles"},
            {"78662", "Reprises dépréciations immo. financières"},
            {"78725", "Reprises sur amortissements dérogatoires"},
        };
        // New ids continue after the highest existing one, so inserted accounts never take an id
        // already used.
        qint64 id = Query::scalar(m_db, QStringLiteral("SELECT MAX(CPTID) FROM COMPTES")).toLongLong();
        for (const auto &account : accounts) {
            const QString number = QString::fromLatin1(account.number);
            // An account whose number already exists is left as it is, label included; only
            // missing numbers are added.
            if (Query::scalar(m_db, QStringLiteral("SELECT COUNT(*) FROM COMPTES WHERE CPTNUMERO = ?"), {number})
                    .toLongLong() == 0)
                Query::run(m_db, QStringLiteral("INSERT INTO COMPTES (CPTID, CPTNUMERO, CPTINTITULE) VALUES (?, ?, ?)"),
                           {++id, number, U(account.label)});
        }
    }

    /// The first years closed once their assets were saved, and each asset
    /// carrying the depreciation of those years as stored: its plans go on
    /// from there, with no correction to make.
    void closeFirstYears()
    {
        // With ClosedYears at 2, firstOpen is 1 January 2023, so 2021 and 2022 are closed and 2023
        // onward stay open.
        const DateTime firstOpen = day(2021 + SampleFolderCounts::ClosedYears, 1, 1);
        // A year closes if it starts before firstOpen; the same bound is used for the accounting
        // years and periods below.
        Query::run(m_db, U("UPDATE IM_Exercices SET Clos = 1 WHERE Début < ?"), {QVariant::fromValue(firstOpen)});
        if (m_global.KVIntegrated()) {
            Query::run(m_db, QStringLiteral("UPDATE EXERCICES SET EXEETAT = 'CL' WHERE EXEDEBUT < ?"),
                       {QVariant::fromValue(firstOpen)});
            Query::run(m_db, QStringLiteral("UPDATE JOURNAUXPERIODES SET JPEETAT = 'CL' WHERE JPEDEBUT < ?"),
                       {QVariant::fromValue(firstOpen)});
        }
        // One pass per side: %1 becomes Cpt or Fisc in every column name, so ExClosStockDotCpt
        // sums the DotCpt… columns and ExClosStockDotFisc the DotFisc… ones.
        for (const char *side : {"Cpt", "Fisc"}) {
            const QString column = QString::fromLatin1(side);
            // The four kinds of allocation of each closed year are added, a missing one counting
            // as 0. The EXISTS test leaves assets with no closed-year annuity untouched rather
            // than setting their column from a sum over no rows.
            Query::run(
                m_db,
                U("UPDATE IM_Biens SET ExClosStockDot%1 = (SELECT SUM(COALESCE(Dot%1Acquisition, 0) + "
                  "COALESCE(Dot%1ValRésid, 0) + COALESCE(Dot%1Rééval, 0) + COALESCE(Dot%1Prov, 0)) FROM IM_Annuités "
                  "WHERE IM_Annuités.Id_Bien = IM_Biens.Id_Bien AND DébutEx < ?) WHERE EXISTS (SELECT 1 FROM "
                  "IM_Annuités WHERE IM_Annuités.Id_Bien = IM_Biens.Id_Bien AND DébutEx < ?)")
                    .arg(column),
                {QVariant::fromValue(firstOpen), QVariant::fromValue(firstOpen)});
        }
    }

    void writeGroupings()
    {
        // Ids follow the array order from 1, which fixes the ids that writeLeases relies on for
        // the first kind.
        int id = 0;
        for (const Grouping &g : Groupings)
            Query::run(m_db, U("INSERT INTO IM_Regroupements (Id_Regroupement, Id_Type, Libellé) VALUES (?, ?, ?)"),
                       {++id, g.type, U(g.label)});
    }

    // Every field not named keeps the default of SampleAsset: linear 60-month plans on both sides,
    // tangible, type 1001. Designated initializers must follow the field order.
    static std::vector<SampleAsset> assets()
    {
        std::vector<SampleAsset> list;
        // Takes each asset by value and copies it in, so the braced initializers below build
        // temporaries.
        auto add = [&list](SampleAsset asset) { list.push_back(asset); };
        // Bought in the years closed since.
        add({.code = "BAT001",
             .label = "Agencements de l'entrepôt",
             .site = 3,
             .bought = day(2021, 3, 1),
             .value = "180000",
             .account = "2135",
             .accountingLife = 240,
             .taxLife = 240});
        add({.code = "MAC001",
             .label = "Presse hydraulique 80 t",
             .site = 2,
             .bought = day(2021, 11, 1),
             .value = "145000",
             .account = "2154",
             .accountingLife = 120,
             .taxLife = 120});
        add({.code = "MAC002",
             .label = "Tour à commande numérique",
             .site = 2,
             .bought = day(2021, 2, 1),
             .value = "98000",
             .account = "2154",
             .accountingLife = 120,
             .taxLife = 120});
        add({.code = "ENT001",
             .label = "Chariot élévateur",
             .site = 3,
             .bought = day(2022, 7, 1),
             .value = "23500",
             .account = "2154"});
        add({.code = "ENT002",
             .label = "Rayonnages métalliques",
             .site = 3,
             .bought = day(2022, 10, 1),
             .value = "8900",
             .account = "2184",
             .accountingLife = 120,
             .taxLife = 120});
        add({.code = "BUR001",
             .label = "Bureau de direction en chêne",
             .site = 1,
             .bought = day(2021, 4, 1),
             .value = "2400",
             .account = "2184",
             .accountingLife = 120,
             .taxLife = 120});
        add({.code = "INF001",
             .label = "Serveur de fichiers",
             .site = 1,
             .bought = day(2022, 1, 1),
             .value = "6800",
             .account = "2183",
             .accountingLife = 36,
             .taxLife = 36});
        // Intangible, so it is allocated to 68111; its accounts are 2051, 28051 and 29051.
        add({.code = "LOG001",
             .label = "Logiciel de gestion de production",
             .site = 1,
             .bought = day(2022, 4, 1),
             .value = "12000",
             .account = "2051",
             .accountingLife = 36,
             .taxLife = 36,
             .nature = Intangible});
        // Bought in the closed years, then sold in an open year (held more than two years: a
        // short-term gain up to the depreciation, the rest long-term) or scrapped.
        add({.code = "VEH010",
             .label = "Camionnette de livraison",
             .site = 3,
             .bought = day(2021, 3, 1),
             .value = "24000",
             .account = "2182",
             .disposal = Sale,
             .disposedOn = day(2025, 6, 30),
             .disposalPrice = "26000"});
        // Scrapped, so it gets a disposal type and date but no price or disposal account.
        add({.code = "MAC006",
             .label = "Fraiseuse conventionnelle",
             .site = 2,
             .bought = day(2021, 9, 1),
             .value = "18000",
             .account = "2154",
             .accountingLife = 84,
             .taxLife = 84,
             .disposal = Scrapping,
             .disposedOn = day(2025, 9, 30)});
        // Bought in the open years.
        add({.code = "VEH001",
             .label = "Véhicule utilitaire",
             .site = 3,
             .bought = day(2024, 1, 1),
             .value = "30000",
             .account = "2182"});
        add({.code = "INF002",
             .label = "Ordinateurs portables (lot de 5)",
             .site = 1,
             .bought = day(2024, 9, 4),
             .value = "7250",
             .account = "2183",
             .accountingLife = 36,
             .taxLife = 36});
        // Its provision row of 3000 is dated 31 December 2025.
        add({.code = "INF003",
             .label = "Baie de stockage",
             .site = 1,
             .bought = day(2024, 2, 1),
             .value = "18000",
             .account = "2183",
             .providedOn = day(2025, 12, 31),
             .provision = "3000"});
        add({.code = "INF004",
             .label = "Pare-feu et commutateurs",
             .site = 1,
             .bought = day(2025, 3, 10),
             .value = "4600",
             .account = "2183",
             .accountingLife = 36,
             .taxLife = 36});
        // Linear on the accounting side and declining on the tax side, with the derogatory flag
        // set.
        add({.code = "MAC003",
             .label = "Compresseur d'air",
             .site = 2,
             .bought = day(2024, 5, 1),
             .value = "12400",
             .account = "2154",
             .taxRule = DecliningTax,
             .derogatory = true});
        add({.code = "MAC004",
             .label = "Centre d'usinage 5 axes",
             .site = 2,
             .bought = day(2025, 1, 15),
             .value = "240000",
             .account = "2154",
             .accountingLife = 120,
             .taxRule = DecliningTax,
             .taxLife = 120,
             .derogatory = true});
        // Declining on both sides with the same life and no derogatory flag.
        add({.code = "MAC005",
             .label = "Ligne d'emballage",
             .site = 2,
             .bought = day(2024, 3, 1),
             .value = "56000",
             .account = "2154",
             .accountingRule = DecliningAccounting,
             .accountingLife = 84,
             .taxRule = DecliningTax,
             .taxLife = 84});
        // The only asset with a revaluation: 8000 dated 30 June 2025, added after the asset itself
        // is posted.
        add({.code = "MAC007",
             .label = "Presse plieuse",
             .site = 2,
             .bought = day(2024, 1, 10),
             .value = "60000",
             .account = "2154",
             .accountingLife = 120,
             .taxLife = 120,
             .revaluedOn = day(2025, 6, 30),
             .revaluation = "8000"});
        // Bought in 2026, the last year written by writeYears.
        add({.code = "MAC008",
             .label = "Poste à souder",
             .site = 2,
             .bought = day(2026, 2, 2),
             .value = "3900",
             .account = "2154"});
        add({.code = "OUT001",
             .label = "Outillage de maintenance",
             .site = 2,
             .bought = day(2025, 5, 20),
             .value = "2750",
             .account = "2155",
             .accountingLife = 36,
             .taxLife = 36});
        add({.code = "BUR002",
             .label = "Mobilier d'accueil",
             .site = 1,
             .bought = day(2024, 6, 1),
             .value = "3200",
             .account = "2184",
             .accountingLife = 120,
             .taxLife = 120});
        add({.code = "BUR003",
             .label = "Cloisons de bureaux",
             .site = 1,
             .bought = day(2025, 10, 1),
             .value = "14500",
             .account = "2181",
             .accountingLife = 120,
             .taxLife = 120});
        // A 12-month life on both sides, bought 1 January 2025.
        add({.code = "LOG002",
             .label = "Progiciel de paie",
             .site = 1,
             .bought = day(2025, 1, 1),
             .value = "5400",
             .account = "2051",
             .accountingLife = 12,
             .taxLife = 12,
             .nature = Intangible});
        // Passenger cars: the tax base under the ceiling of their category,
        // one with a shorter tax life and so derogatory depreciation.
        add({.code = "VEH002",
             .label = "Berline de direction",
             .site = 1,
             .bought = day(2024, 4, 1),
             .value = "24000",
             .account = "2182",
             .taxLife = 48,
             .derogatory = true,
             .ceiling = 804});
        // Uses the CappedCarTax rule with ceiling 802 and keeps its default tax life, so no
        // derogatory flag.
        add({.code = "VEH003",
             .label = "Véhicule de service diesel",
             .site = 3,
             .bought = day(2025, 2, 1),
             .value = "28000",
             .account = "2182",
             .taxRule = CappedCarTax,
             .ceiling = 802});
        // A composite typed with an estimate of its value, and the later
        // assets attached to it afterwards: its amounts become theirs.
        add({.code = "LPB000",
             .label = "Ligne de production B",
             .site = 2,
             .bought = day(2024, 2, 1),
             .value = "80000",
             .account = "2154",
             .accountingLife = 120,
             .taxLife = 120,
             .type = Composite});
        // Saved on its own first; attachComponents then links it to LPB000.
        add({.code = "LPB001",
             .label = "Convoyeur à bande",
             .site = 2,
             .bought = day(2024, 6, 1),
             .value = "15000",
             .account = "2154"});
        add({.code = "LPB002",
             .label = "Robot de palettisation",
             .site = 2,
             .bought = day(2024, 9, 1),
             .value = "35000",
             .account = "2154",
             .accountingLife = 84,
             .taxLife = 84});
        // Split into its components afterwards.
        add({.code = "BAT002",
             .label = "Bâtiment administratif",
             .site = 1,
             .bought = day(2024, 1, 1),
             .value = "400000",
             .account = "2131",
             .accountingLife = 300,
             .taxLife = 300});
        return list;
    }

    /// A new asset typed and saved as the card does.
    void save(const SampleAsset &a)
    {
        // A fresh data module per asset, opened and set on a new record before any field is typed.
        TVazor_DM dm(m_global);
        dm.OpenDataSets(true);
        dm.NewRiza();
        DataSet &main = dm.cldsMain;
        // Looks fields up by their accented names through U.
        auto set = [&main](const char *name) -> Field & { return main.fieldByName(U(name)); };
        const Currency value = money(a.value);
        const QString account = QString::fromLatin1(a.account);
        set("Code").setAsString(QString::fromLatin1(a.code));
        set("Intitulé").setAsString(U(a.label));
        set("Id_TypeRiza").setAsInteger(a.type);
        set("Id_Nature").setAsInteger(a.nature);
        // Service grouping from the site: 2 gives Production, 3 Logistics, anything else
        // Administration.
        const int service = a.site == 2 ? Production : a.site == 3 ? Logistics : Administration;
        // Only accounts starting with 2183 get the Informatique family; every other account, 2051
        // and 2184 included, gets Matériel lourd.
        const int family = account.startsWith(QStringLiteral("2183")) ? ComputerEquipment : HeavyEquipment;
        set("LibRegr_1").setAsString(U(Groupings[a.site - 1].label));
        set("LibRegr_2").setAsString(U(Groupings[service].label));
        set("LibRegr_3").setAsString(U(Groupings[family].label));
        set("DateAcquisition").setAsDateTime(a.bought);
        set("DateMiseEnService").setAsDateTime(a.bought);
        set("ValeurHT").setAsCurrency(value);
        set("MontantTVA").setAsCurrency(value / 5);
        set("BaseComptable").setAsCurrency(value);
        set("BaseFiscale").setAsCurrency(value);
        set("Id_RègleCalculComptable").setAsInteger(a.accountingRule);
        set("Id_RègleCalculFiscale").setAsInteger(a.taxRule);
        set("DuréeVieComptable").setAsInteger(a.accountingLife);
        set("DuréeVieFiscale").setAsInteger(a.taxLife);
        set("Dérogatoire").setAsInteger(a.derogatory ? 1 : 0);
        // A zero ceiling leaves Id_Plafond as the new record has it.
        if (a.ceiling)
            set("Id_Plafond").setAsInteger(a.ceiling);
        set("CompteRiza").setAsString(account);
        set("CompteAmortissement").setAsString(depreciationAccount(account));
        set("CompteDotation").setAsString(a.nature == Intangible ? QStringLiteral("68111") : QStringLiteral("68112"));
        set("CompteAchat").setAsString(QStringLiteral("404"));
        set("CompteProvision").setAsString(QStringLiteral("29") + account.mid(1));
        // All five entry kinds are switched on, so every asset may send entries to the accounting.
        for (const char *flag :
             {"GénérerAchat", "GénérerDotation", "GénérerCession", "GénérerRéévaluation", "GénérerProvision"})
            set(flag).setAsInteger(1);
        // Type and date are typed for every disposal; the price only for a sale.
        if (a.disposal) {
            set("Id_TypeCession").setAsInteger(a.disposal);
            set("DateCession").setAsDateTime(a.disposedOn);
            if (a.disposal == Sale) {
                // Only a sale has a price and a disposal account.
                set("MontantCession").setAsCurrency(money(a.disposalPrice));
                set("CompteCession").setAsString(QStringLiteral("675"));
            }
        }
        // The main record is posted before the revaluation and provision rows are appended to
        // their own data sets.
        main.post();
        if (a.revaluation) {
            dm.cldsReval.append();
            dm.cldsReval.fieldByName(QStringLiteral("DateReval")).setAsDateTime(a.revaluedOn);
            dm.cldsReval.fieldByName(QStringLiteral("Montant")).setAsCurrency(money(a.revaluation));
            dm.cldsReval.post();
        }
        if (a.provision) {
            dm.cldsProv.append();
            dm.cldsProv.fieldByName(QStringLiteral("DateProvision")).setAsDateTime(a.providedOn);
            dm.cldsProv.fieldByName(QStringLiteral("Montant")).setAsCurrency(money(a.provision));
            dm.cldsProv.post();
        }
        // Both plans are marked for rebuild and all entries as needed before the record is
        // applied.
        dm.SetPlanBuildNeeded(TDotTypes{dtComptable, dtFiscale}, true, DateTime());
        dm.SetAllEcrBuildNeeded(true);
        // Applied under its code, so a refused asset stops the fill with the code in the message.
        apply(dm, QString::fromLatin1(a.code));
    }

    // Finds an asset's id by its code; an invalid result is taken as no such asset and throws.
    int idOf(const char *code)
    {
        const QVariant id =
            Query::scalar(m_db, U("SELECT Id_Bien FROM IM_Biens WHERE Code = ?"), {QString::fromLatin1(code)});
        if (!id.isValid())
            throw Exception(QStringLiteral("Immobilisation '%1' absente de l'exemple").arg(QString::fromLatin1(code)));
        return id.toInt();
    }

    // Loads the composite LPB000, links LPB001 and LPB002 to it by code, then applies the
    // composite.
    void attachComponents()
    {
        TVazor_DM dm(m_global);
        dm.OpenDataSets(true);
        // A load that fails throws rather than linking components to nothing.
        if (!dm.LoadCldsMain(idOf("LPB000"), 0))
            throw Exception(QStringLiteral("Immobilisation composée LPB000 illisible"));
        for (const char *code : {"LPB001", "LPB002"})
            dm.LinkComponent(QString::fromLatin1(code));
        apply(dm, QStringLiteral("LPB000"));
    }

    // Loads BAT002, prepares the split, types three parts and applies the split.
    void splitBuilding()
    {
        TVazor_DM dm(m_global);
        dm.OpenDataSets(true);
        if (!dm.LoadCldsMain(idOf("BAT002"), 0))
            throw Exception(QStringLiteral("Immobilisation BAT002 illisible"));
        dm.PrepareSplit();
        const struct
        {
            const char *code, *label;
            // 0.6 and 0.15 together leave 0.25 of the value for the last part, which gets no
            // coefficient here.
            double share; ///< of the value, < 0: what is left
        } parts[] = {{"BAT002-GO", "Gros œuvre", 0.6},
                     {"BAT002-TO", "Toiture et étanchéité", 0.15},
                     {"BAT002-EL", "Installations électriques", -1}};
        for (const auto &part : parts) {
            dm.JvMdEclComponents.append();
            dm.JvMdEclComponents.fieldByName(QStringLiteral("Code")).setAsString(QString::fromLatin1(part.code));
            dm.JvMdEclComponents.fieldByName(U("Intitulé")).setAsString(U(part.label));
            // A negative share skips the coefficient; only the first two parts have one applied
            // before posting.
            if (part.share >= 0)
                dm.MdEclComponentsApplyCoeff(part.share);
            dm.JvMdEclComponents.post();
        }
        // The split is done only after all three parts are posted.
        dm.SplitComposite();
        apply(dm, QStringLiteral("BAT002"));
    }

    // Applies the pending changes; on refusal it gathers the messages, joins them with "; " and
    // throws with the code.
    void apply(TVazor_DM &dm, const QString &code)
    {
        TZEPHDBXErrors errors;
        if (!dm.ApplyPost(&errors)) {
            QStringList texts;
            errors.GetErrors(texts);
            throw Exception(
                QStringLiteral("Immobilisation %1 refusée : %2").arg(code, texts.join(QStringLiteral("; "))));
        }
    }

    // Writes four leases straight into IM_CreditsBails, ids 1 to 4, all tangible and not subject
    // to the professional tax.
    void writeLeases()
    {
        const struct
        {
            const char *code, *label, *lender;
            int site;
            DateTime from, to;
            const char *value;
        } leases[] = {
            {"CB001", "Photocopieur multifonction", "Loca Bureau", 1, day(2023, 1, 1), day(2027, 12, 31), "9800"},
            {"CB002", "Chariot élévateur électrique", "Crédit Équipement", 3, day(2024, 4, 1), day(2029, 3, 31),
             "38500"},
            {"CB003", "Véhicule de direction", "Auto Loc Lyon", 1, day(2025, 1, 15), day(2028, 1, 14), "36000"},
            {"CB004", "Découpe laser", "Crédit Équipement", 2, day(2022, 7, 1), day(2027, 6, 30), "185000"},
        };
        // Fails the build if the list and SampleFolderCounts::Leases ever differ in size.
        static_assert(std::size(leases) == SampleFolderCounts::Leases);
        int id = 0;
        // site goes directly into Id_Regroupement_1: ids 1 to 3 are the sites of writeGroupings.
        // The VAT is one fifth, so CB004 at 185000 gets 37000.
        for (const auto &l : leases) {
            const Currency value = money(l.value);
            Query::run(m_db,
                       U("INSERT INTO IM_CreditsBails (Id_CreditBail, Code, Intitulé, OrganismeFinancier, "
                         "Id_Regroupement_1, Id_Nature, DébutContrat, FinContrat, ValeurHT, MontantTVA, "
                         "SoumisTaxeProf) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                       {++id, QString::fromLatin1(l.code), U(l.label), U(l.lender), l.site, Tangible,
                        QVariant::fromValue(l.from), QVariant::fromValue(l.to), QVariant::fromValue(value),
                        QVariant::fromValue(value / 5)});
        }
    }

    // Both are references: the writer owns neither the module nor its connection.
    TGlobalDataModule &m_global;
    Connection &m_db;
};

} // namespace

// Runs the whole fill once with a temporary writer; any Exception from a step propagates to the
// caller.
void fillSampleFolder(TGlobalDataModule &global)
{
    SampleWriter(global).write();
}

} // namespace rz
