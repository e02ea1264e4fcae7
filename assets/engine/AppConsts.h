#pragma once

#include <QtCore/QFlags>
#include <QtCore/QString>
#include <array>
#include <initializer_list>

/// The two plans of an asset: accounting and tax.
enum TDotType { dtComptable, dtFiscale };

/// State of a financial year (or of a journal period).
enum TExeState { esNotClosed = 0x1, esClosed = 0x2, esNotOpen = 0x4 };
Q_DECLARE_FLAGS(TExeStates, TExeState)
Q_DECLARE_OPERATORS_FOR_FLAGS(TExeStates)

/// The kinds of accounting entry of an asset, in their order: acquisition,
/// depreciation, disposal, revaluation, provision, intermediate depreciation,
/// correction of the closed years' depreciation.
enum TEcrType { etAchat, etDotation, etCession, etReval, etProvision, etPartDot, etEcartDot };

namespace rz {
/// The number of entry kinds (TEcrType), for the arrays indexed by them.
inline constexpr int EcrTypeCount = etEcartDot + 1;

/// A set of the values of a small enumeration whose values run from 0 to
/// Count - 1 (the plans, the entry types), as the rebuild operations take them.
template <typename Enum, int Count> class EnumSet
{
    static_assert(Count > 0 && Count <= 32);

public:
    constexpr EnumSet() = default;
    constexpr EnumSet(std::initializer_list<Enum> values)
    {
        for (Enum value : values)
            insert(value);
    }
    static constexpr EnumSet all()
    {
        EnumSet set;
        set.m_bits = Count == 32 ? ~0u : (1u << Count) - 1;
        return set;
    }

    constexpr void insert(Enum value) { m_bits |= bit(value); }
    constexpr void remove(Enum value) { m_bits &= ~bit(value); }
    constexpr bool contains(Enum value) const { return (m_bits & bit(value)) != 0; }
    constexpr bool empty() const { return m_bits == 0; }
    constexpr bool operator==(const EnumSet &) const = default;

private:
    static constexpr unsigned bit(Enum value) { return 1u << static_cast<unsigned>(value); }
    unsigned m_bits = 0;
};
} // namespace rz

/// A set of plans.
using TDotTypes = rz::EnumSet<TDotType, 2>;
/// A set of entry types.
using TEcrTypes = rz::EnumSet<TEcrType, rz::EcrTypeCount>;

/// Word of each entry type in the entries' labels, indexed by TEcrType.
inline const std::array<QString, rz::EcrTypeCount> EcrTypeLib = {
    QStringLiteral("ACQUISITION"),    QStringLiteral("DOTATION"),  QStringLiteral("CESSION"),
    QStringLiteral("REVALORISATION"), QStringLiteral("PROVISION"), QStringLiteral("DOT. INTERM."),
    QStringLiteral("ECART DOTATION")};

/// Suffix naming the entry of each type in the entry-state texts ("L'écriture %s ..."), indexed by TEcrType.
inline const std::array<QString, rz::EcrTypeCount> EcrTypeSuffixLib = {
    QStringLiteral("d'acquisition"),       QStringLiteral("de dotation"),  QStringLiteral("de cession"),
    QStringLiteral("de revalorisation"),   QStringLiteral("de provision"), QStringLiteral("de dotation intermédiaire"),
    QStringLiteral("d'écart sur dotation")};

/// Name of the date each entry type is dated by, indexed by TEcrType.
inline const std::array<QString, rz::EcrTypeCount> EcrDateLib = {
    QStringLiteral("Date d'acquisition"),
    QStringLiteral("Date de fin d'exercice"),
    QStringLiteral("Date de cession"),
    QStringLiteral("Date de revalorisation"),
    QStringLiteral("Date de provision"),
    QStringLiteral("Date de dotation intermédiaire"),
    QStringLiteral("Date début premier exercice non clos")};

/// Label of each account kind of an entry line (the line's CptType, 1 to 18:
/// a kind's number is its position; position 0 is no kind).
inline const std::array<QString, 19> CptTypeLib = {QString(),
                                                   QStringLiteral("Achat"),
                                                   QStringLiteral("TVA déductible"),
                                                   QStringLiteral("Divavuzoduduviz"),
                                                   QStringLiteral("Amortissement"),
                                                   QStringLiteral("Dotation"),
                                                   QStringLiteral("Amortissement dérogatoire"),
                                                   QStringLiteral("Dotation aux amortissements dérogatoires"),
                                                   QStringLiteral("Reprise dotation aux amortissements dérogatoires"),
                                                   QStringLiteral("Ecart de revalorisation"),
                                                   QStringLiteral("Provision"),
                                                   QStringLiteral("Dotation aux provisions"),
                                                   QStringLiteral("Dotation exceptionnelle"),
                                                   QStringLiteral("Valeur comptable des éléments d'actifs cédés"),
                                                   QStringLiteral("Cession"),
                                                   QStringLiteral("TVA colléctée"),
                                                   QStringLiteral("Produit de cession des éléments d'actifs"),
                                                   QStringLiteral("Reprise dotation aux provisions"),
                                                   QStringLiteral("Ecart de dotation")};

namespace rz {
/// Id_Type of the entries of a type in IM_Ecritures: the closed years'
/// correction shares 402 with the depreciation entries (told apart by their
/// empty Id_RefExt); every other type is 401 + its index.
inline constexpr int EcrTypeId(TEcrType et)
{
    return et == etEcartDot ? 402 : 401 + static_cast<int>(et);
}
} // namespace rz

/// Texts of the statuses of an intermediate depreciation date, indexed 0 to
/// 10: 0 also formats the line of a success ("%s" the date), 1 to 4 come from
/// the date's accounting context, 5 to 7 from the asset, 8 to 10 from the
/// intermediate depreciation run.
inline const std::array<QString, 11> DotIntStatusLib = {
    QStringLiteral("Dotation intermédiaire %s"),
    QStringLiteral("Journal non trouvé"),
    QStringLiteral("Période non ouverte"),
    QStringLiteral("Exercice clos"),
    QStringLiteral("Journal clos"),
    QStringLiteral("Date d'effet demandée antérieure à la date d'acquisition et à la date de MES"),
    QStringLiteral("Date d'effet demandée postérieure à l'exercice de fin d'amortissement"),
    QStringLiteral("Immobilisation non amortissable"),
    QStringLiteral("Immobilisation non trouvée"),
    QStringLiteral("Erreur de mise à jour"),
    QStringLiteral("Erreur dans le calcul")};
