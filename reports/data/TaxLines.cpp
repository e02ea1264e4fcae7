#include "reports/data/TaxLines.h"

#include <vector>

namespace rz {

namespace {

struct LineDef
{
    const char *code;
    const char *caption; // UTF-8
    int group;
    const char *prefixes; // blank-separated; "-" excludes
};

struct GroupDef
{
    int group;
    const char *caption; // UTF-8
};

// The lines of each form and the asset accounts (by prefix) that go on them;
// the longest matching prefix decides, so a sub-account listed on its own line
// (2135 beside 213) leaves the shorter one. Where the published tables differ,
// the choices made are these:
// - 2054/2055, "Emballages récupérables et divers": every 218 account that
//   no other line names (2185, 2186, 2187, 2188 ...), not 2186 alone nor the
//   whole rest of classes 21 and 22;
// - 2054/2055, 232 and 237 (intangible assets in progress and their
//   advances): on "Autres postes d'immobilisations incorporelles" (TOTAL II),
//   with the intangibles they will become, not in the tangible block;
// - 2054, "Participations évaluées par mise en équivalence": no account of the
//   chart marks them; the line stays empty;
// - 2054, 279 (uncalled amounts on securities) is not an asset: excluded from
//   "Prêts et autres immobilisations financières";
// - 2055 takes the depreciable lines of 2054 and, for its cadre B, the line
//   "Frais d'acquisition de titres de participations" (261 and 266); assets in
//   progress, advances and other financial assets are on no line of it;
// - OHADA: 2181 (prospection costs) on "Frais de développement et de
//   prospection"; investment-property land is 2281 (not the whole of 228);
//   buildings held for investment are 2315, 2325 and 2396.
// An account that matches no line goes on "Non ventilé", never out of the totals.
const LineDef Lines2054[] = {
    {"FRAIS_ETABLISSEMENT", "Frais d'établissement et de développement", 1, "201 203"},
    {"AUTRES_INCORPORELLES", "Autres postes d'immobilisations incorporelles", 2, "205 206 207 208 232 237"},
    {"TERRAINS", "Terrains", 3, "211 212"},
    {"CONSTRUCTIONS_SOL_PROPRE", "Constructions - Sur sol propre", 3, "213"},
    {"CONSTRUCTIONS_SOL_AUTRUI", "Constructions - Sur sol d'autrui", 3, "214"},
    {"CONSTRUCTIONS_INSTALLATIONS",
     "Constructions - Installations générales, agencements et aménagements des constructions", 3, "2135 2145"},
    {"INSTALLATIONS_TECHNIQUES", "Installations techniques, matériel et outillage industriels", 3, "215"},
    {"AUTRES_INSTALLATIONS",
     "Autres immobilisations corporelles - Installations générales, agencements, aménagements divers", 3, "2181"},
    {"MATERIEL_TRANSPORT", "Autres immobilisations corporelles - Matériel de transport", 3, "2182"},
    {"MATERIEL_BUREAU", "Autres immobilisations corporelles - Matériel de bureau et informatique, mobilier", 3,
     "2183 2184"},
    {"EMBALLAGES_DIVERS", "Autres immobilisations corporelles - Emballages récupérables et divers", 3, "218"},
    {"CORPORELLES_EN_COURS", "Immobilisations corporelles en cours", 3, "231"},
    {"AVANCES_ACOMPTES", "Avances et acomptes", 3, "238"},
    {"PARTICIPATIONS_EQUIVALENCE", "Participations évaluées par mise en équivalence", 4, ""},
    {"AUTRES_PARTICIPATIONS", "Autres participations", 4, "261 266 267 268"},
    {"AUTRES_TITRES", "Autres titres immobilisés", 4, "271 272 273 277"},
    {"PRETS_AUTRES_FINANCIERES", "Prêts et autres immobilisations financières", 4, "274 275 276 27 -279"},
};
const GroupDef Groups2054[] = {{1, "TOTAL I - Incorporelles : frais d'établissement et de développement"},
                               {2, "TOTAL II - Autres immobilisations incorporelles"},
                               {3, "TOTAL III - Immobilisations corporelles"},
                               {4, "TOTAL IV - Immobilisations financières"}};

// 2055 lists the depreciable lines of 2054, the first eleven, its cadre B
// adding the acquisition costs of participating interests.
constexpr int DepreciableLines2054 = 11;
const LineDef Lines2055Own[] = {
    {"FRAIS_TITRES_PARTICIPATIONS", "Frais d'acquisition de titres de participations", 4, "261 266"},
};
const GroupDef Groups2055[] = {{1, "TOTAL I - Frais d'établissement et de développement"},
                               {2, "TOTAL II - Autres immobilisations incorporelles"},
                               {3, "TOTAL III - Immobilisations corporelles"},
                               {4, "Frais d'acquisition de titres de participations"}};

const LineDef LinesOhada[] = {
    {"FRAIS_DEVELOPPEMENT", "Frais de développement et de prospection", 1, "211 2181"},
    {"BREVETS_LOGICIELS", "Brevets, licences, logiciels, et droits similaires", 1, "212 213 214"},
    {"FONDS_COMMERCIAL", "Fonds commercial et droit au bail", 1, "215 216"},
    {"AUTRES_INCORPORELLES", "Autres immobilisations incorporelles", 1, "217 218 219"},
    {"TERRAINS", "Terrains hors immeuble de placement", 2, "22"},
    {"TERRAINS_PLACEMENT", "Terrains - immeuble de placement", 2, "2281"},
    {"BATIMENTS", "Bâtiments hors immeuble de placement", 2, "231 232 233 2391 2392 2393"},
    {"BATIMENTS_PLACEMENT", "Bâtiments - immeuble de placement", 2, "2315 2325 2396"},
    {"AMENAGEMENTS", "Aménagements, agencements et installations", 2, "234 235 238"},
    {"MATERIEL", "Matériel, mobilier et actifs biologiques", 2, "24"},
    {"MATERIEL_TRANSPORT", "Matériel de transport", 2, "245 2495"},
    {"AVANCES_INCORPORELLES", "Avances et acomptes sur immobilisations incorporelles", 3, "251"},
    {"AVANCES_CORPORELLES", "Avances et acomptes sur immobilisations corporelles", 3, "252"},
    {"TITRES_PARTICIPATION", "Titres de participation", 4, "26"},
    {"AUTRES_FINANCIERES", "Autres immobilisations financières", 4, "27"},
};
const GroupDef GroupsOhada[] = {{1, "IMMOBILISATIONS INCORPORELLES"},
                                {2, "IMMOBILISATIONS CORPORELLES"},
                                {3, "AVANCES ET ACOMPTES VERSES SUR IMMOBILISATIONS"},
                                {4, "IMMOBILISATIONS FINANCIERES"}};

template <size_t N> std::vector<const LineDef *> pointers(const LineDef (&lines)[N])
{
    std::vector<const LineDef *> out;
    for (const LineDef &def : lines)
        out.push_back(&def);
    return out;
}

template <size_t G> QList<TaxLine> build(const std::vector<const LineDef *> &lines, const GroupDef (&groups)[G])
{
    QList<TaxLine> out;
    int order = 0;
    for (const LineDef *entry : lines) {
        const LineDef &def = *entry;
        TaxLine line;
        line.order = ++order;
        line.code = QString::fromLatin1(def.code);
        line.caption = QString::fromUtf8(def.caption);
        line.group = def.group;
        for (const GroupDef &g : groups)
            if (g.group == def.group)
                line.groupCaption = QString::fromUtf8(g.caption);
        line.prefixes = QString::fromLatin1(def.prefixes).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        out.append(line);
    }
    TaxLine unmatched;
    unmatched.order = ++order;
    unmatched.code = QStringLiteral("NON_VENTILE");
    unmatched.caption = QString::fromUtf8("Non ventilé");
    unmatched.groupCaption = unmatched.caption;
    out.append(unmatched);
    return out;
}

} // namespace

const QList<TaxLine> &taxLines(TaxForm form)
{
    static const QList<TaxLine> f2054 = build(pointers(Lines2054), Groups2054);
    static const QList<TaxLine> f2055 = [] {
        std::vector<const LineDef *> lines = pointers(Lines2054);
        lines.resize(DepreciableLines2054);
        for (const LineDef &def : Lines2055Own)
            lines.push_back(&def);
        QList<TaxLine> out = build(lines, Groups2055);
        // 2055 words the second line without "postes".
        out[1].caption = QStringLiteral("Autres immobilisations incorporelles");
        return out;
    }();
    static const QList<TaxLine> ohada = build(pointers(LinesOhada), GroupsOhada);
    switch (form) {
    case TaxForm::Form2054:
        return f2054;
    case TaxForm::Form2055:
        return f2055;
    case TaxForm::Ohada:
        return ohada;
    }
    return f2054;
}

const TaxLine &taxLineOf(TaxForm form, const QString &account)
{
    const QList<TaxLine> &lines = taxLines(form);
    const QString trimmed = account.trimmed();
    const TaxLine *best = &lines.last();
    qsizetype bestLength = 0;
    bool excluded = false;
    for (const TaxLine &line : lines) {
        for (const QString &prefix : line.prefixes) {
            const bool exclusion = prefix.startsWith(QLatin1Char('-'));
            const QStringView digits = exclusion ? QStringView(prefix).mid(1) : QStringView(prefix);
            if (digits.size() > bestLength && trimmed.startsWith(digits)) {
                bestLength = digits.size();
                best = &line;
                excluded = exclusion;
            }
        }
    }
    return excluded ? lines.last() : *best;
}

QString taxLineSourceName(TaxForm form)
{
    switch (form) {
    case TaxForm::Form2054:
        return QStringLiteral("Lignes 2054");
    case TaxForm::Form2055:
        return QStringLiteral("Lignes 2055");
    case TaxForm::Ohada:
        return QStringLiteral("Lignes OHADA");
    }
    return {};
}

} // namespace rz
