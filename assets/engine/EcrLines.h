#pragma once

#include "assets/engine/AnnuityRow.h"
#include "assets/engine/AppConsts.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"

#include <QtCore/QString>
#include <functional>
#include <optional>
#include <vector>

/// One line of an accounting entry as the build makes it, before it becomes a
/// row of IM_Ecritures.
struct TEcrLine
{
    QString Compte;                    ///< account number; empty stands for null
    rz::DateTime DateEffet;            ///< null (0) when the source date is missing
    std::optional<rz::Currency> Debit; ///< one of Debit and Credit is null
    std::optional<rz::Currency> Credit;
    int CptType = 0;  ///< account kind, 1 to 18 (CptTypeLib)
    int CptState = 0; ///< 0 usable; 1 empty while the type is generated automatically; 2 unknown to the accounting
    bool DateEmpty = false;
    int CategEcr = 0; ///< 0 normal, 1 reversal ("CONTREPASSATION"), 2 regularisation ("REGULARISATION")
    QString Libelle;  ///< the label of the entry row: type, asset and category (EcrLabels)

    bool operator==(const TEcrLine &) const = default;
};

namespace rz {

class PlanEngine;
class PlanFormulas;
struct PlanAsset;
struct PlanRule;

/// The fields of the asset row that the entry lines read.
struct EcrAsset
{
    QString Code, Intitule; ///< Code and Intitulé, for the labels
    int Id_TypeRiza = 1001; ///< 1001 simple, 1002 composite, 1003 attached component, 1004 component from a split
    bool Derogatoire = false;
    DateTime DateAcquisition;
    Currency ValeurHT, MontantTVA;
    Currency ValHTInduite, TVAInduite; ///< the part the asset gets from its family
    QString CompteRiza, CompteAmortissement, CompteDotation, CompteAchat, CompteProvision, CompteCession;
    /// The "generate" flags: the entries of the type go to the accounting automatically.
    bool GenererAchat = false, GenererDotation = false, GenererCession = false, GenererReevaluation = false,
         GenererProvision = false;
    int Id_TypeCession = 0; ///< 0: not disposed of; 301 a sale ... 306
    DateTime DateCession;
    Currency MontantCession, TVAReversee;
    Currency CessionInduite, TVAReversInduite; ///< the share of the composite's disposal given to a component
    Currency ExClosStockDotCpt;                ///< closed years' depreciation as stored
    Currency ExClosComputedDotCpt;             ///< ... and as recomputed
    Currency ExClosStockDotFisc;               ///< closed years' tax depreciation as stored
    Currency ExClosComputedDotFisc;            ///< ... and as recomputed
    Currency BaseComptable, BaseFiscale;       ///< the plans' bases
    /// CompteRiza of the family's composite, for the transfer lines of a split component.
    QString MainCptRiza;

    /// The "generate" flag governing the entries of \a et (the depreciation
    /// flag also governs the intermediate and correction entries).
    bool AGenerer(TEcrType et) const;
};

/// The accounts of the asset's nature (the row of IM_ParamsComptes). The
/// members are named after the accounts; the columns holding the accents are
/// TVACollectée, AmortDérog, DotDérog and ReprDotDérog.
struct EcrAccountParams
{
    QString TVADeductible, TVACollecte, AmortDrog, DotDrog, ReprDotDrog, DotExcept, RepDotExcept, EcartRevalorisation,
        DotProvision, ReprDotProvision, VCEAC, ProdCessElAct, EcartEclatement;
};

/// A provision or revaluation row of the asset (nulls read as 0).
struct EcrDetailRow
{
    int Id = 0;    ///< Id_Provision / Id_Revalorisation
    DateTime Date; ///< DateProvision / DateReval
    Currency Montant;
    Currency MontantInduit;
};

/// An intermediate depreciation date and its accounting context.
struct EcrInterimDate
{
    DateTime DateEffet;
    DateTime DebutExercice, FinExercice; ///< the financial year holding the date
    DateTime DatePremPerOuverte;         ///< start of the journal's first period not closed
    bool Regul = false;                  ///< the date regularises an entry of a closed period
};

/// The stored plan of one type cut at a pair of dates (the partial plan).
struct PartialCumulation
{
    Currency CumsDot; ///< depreciation of the annuities within the bounds
    DateTime PlanEnd; ///< end of the plan's last period (0 without a plan)
};

/// Builds the partial plan of a plan type between two days: the asset module
/// answers with its plan engine; tests with fixed figures.
using PartialPlanSource = std::function<PartialCumulation(TDotType, DateTime since, DateTime until)>;

/// The stored plans of an asset and what cuts them, per plan type (indexed by
/// TDotType). None of it is owned: everything must outlive the source made of it.
struct StoredPlans
{
    const PlanEngine *Engine = nullptr;
    const PlanAsset *Asset = nullptr;
    const PlanRule *Rules[2] = {nullptr, nullptr};
    PlanFormulas *Formulas[2] = {nullptr, nullptr};
    const AnnuityRows *Rows = nullptr;
};

/// The partial plans of \a plans through the plan engine; the plan's end is
/// the end of its last annuity.
PartialPlanSource partialPlansOf(const StoredPlans &plans);

/// Everything the entry lines of an asset read. The asset module fills it from
/// its datasets; nothing here touches a dataset or the database.
struct EcrSources
{
    EcrAsset Asset;
    EcrAccountParams Params;
    std::vector<AnnuityRow> Annuites; ///< every annuity of the asset (nulls read as 0)
    std::vector<EcrDetailRow> Provisions;
    std::vector<EcrDetailRow> Revaluations;
    DateTime FirstNotClosedEx; ///< first day after the last closed financial year
    /// Whether the accounting knows an account; unset in an independent folder, where every account is known.
    std::function<bool(const QString &)> IsCptFound;
    /// The partial plans of the intermediate depreciation.
    PartialPlanSource PartialPlan;
};

/// The accounting scheme of an asset: for each entry type, the lines of its
/// entry with their accounts, sides, account kinds, categories, amounts and
/// dates. Every entry balances: the debits equal the credits.
class EcrLines
{
public:
    /// \a sources must outlive the object (not owned).
    explicit EcrLines(const EcrSources &sources) : m_src(sources) {}

    /// The lines of the entry of \a et for one reference: \a row is the index
    /// in Annuites (etDotation), Revaluations (etReval) or Provisions
    /// (etProvision); \a interim is the intermediate date (etPartDot). Other
    /// types take neither. A missing reference raises EVazor_DM.
    std::vector<TEcrLine> BuildEcrLines(TEcrType et, int row = -1, const EcrInterimDate *interim = nullptr);

    /// Side of a line.
    enum Side { Debit = 0, Credit = 1 };

    /// True for the account kinds held on the asset itself (and shown on its
    /// card): purchase, asset, depreciation, allowance, provision, disposal.
    static bool IsAssetAccountKind(int cptType);
    /// A line dated before the first day not closed is neither checked nor
    /// written (a null date counts as before any date).
    static bool IsBeforeFirstNotClosed(const TEcrLine &line, DateTime firstNotClosedEx);
    /// The problems of \a line in an entry of \a et, parts joined by a line
    /// break; empty when the line can be written. \a journalFound: the type
    /// has its journal in the parameters (and, for an intermediate date, the
    /// accounting has one at that date).
    static QString EcrLineErrors(const TEcrLine &line, TEcrType et, bool journalFound);
    /// Checks the lines in their order, skipping those of closed years, and
    /// raises EVazor_DM with the problems of the first faulty one.
    static void CheckEcrLines(const std::vector<TEcrLine> &lines, TEcrType et, DateTime firstNotClosedEx,
                              bool journalFound);

private:
    void AddEcrLine(const QString &account, DateTime date, int side, Currency amount, int cptType, int categ = 0);

    void buildAchat();
    void buildDotation(int row);
    void buildCession();
    void buildReval(int row);
    void buildProvision(int row);
    void buildPartDot(const EcrInterimDate &interim);
    void buildEcartDot();
    /// Lines of a derogatory amount: allowance (> 0) or reversal (< 0); \a reversed swaps the sides.
    void addDerogatory(Currency amount, DateTime date, int categ, bool reversed);
    /// The depreciation of plan \a type the asset carries outside its annuities (carriedClosedDepreciation).
    Currency carriedClosed(TDotType type) const;

    const EcrSources &m_src;
    TEcrType m_type = etAchat;
    std::vector<TEcrLine> m_lines;
};

} // namespace rz
