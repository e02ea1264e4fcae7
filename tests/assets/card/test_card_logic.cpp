// What the asset card decides without a window: which commands may run, and
// how each cell of its grids looks.
#include "assets/card/EclPercentFrm.h"
#include "assets/card/GridCellStyle.h"
#include "assets/card/VazorCardCommands.h"
#include "platform/core/FormatSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

using namespace rz;

namespace {

// The order of these names must follow the order of the command enumeration, because enabledOf
// turns the index i back into a name; the static_assert below checks only the count, so a
// reordering would make failures print the wrong names.
const char *const CommandNames[] = {"Modifier",
                                    "Supprimer",
                                    "OK",
                                    "Annuler",
                                    "Rafraichir",
                                    "Precedent",
                                    "Suivant",
                                    "Ajouter",
                                    "ListeAide",
                                    "AppliquerModele",
                                    "AppliquerTVA",
                                    "AjouterReval",
                                    "SupprimerReval",
                                    "ValiderReval",
                                    "AnnulerReval",
                                    "AjouterProv",
                                    "SupprimerProv",
                                    "ValiderProv",
                                    "AnnulerProv",
                                    "ReinitPlans",
                                    "ReinitPlanCpt",
                                    "ReinitPlanFisc",
                                    "ReinitPlanCptFisc",
                                    "VoirEcrAnnulees",
                                    "VerifEcr",
                                    "GenDotInt",
                                    "SupDotInt",
                                    "Eclatement",
                                    "SupprimerEclatement",
                                    "Recoder",
                                    "Dupliquer",
                                    "Aide",
                                    "AttacherComposant",
                                    "DetacherComposant",
                                    "VoirComposant",
                                    "VoirCompose",
                                    "ComposantSuivant",
                                    "ComposantPrecedent",
                                    "AjouterSection",
                                    "SupprimerSection",
                                    "ValiderSection",
                                    "AnnulerSection",
                                    "HistoriqueAna"};
// Adding or removing a command without updating this list stops the build here instead of reading
// past the end of the array.
static_assert(std::size(CommandNames) == VazorCommandCount);

using Names = std::set<std::string>;

// Turns the per-command states into the set of names whose enabled flag is set; a set makes the
// comparison independent of order, and a failed check prints readable names instead of indexes.
Names enabledOf(const VazorCommandStates &states)
{
    Names names;
    for (int i = 0; i < VazorCommandCount; ++i)
        if (states[size_t(i)].enabled)
            names.insert(CommandNames[i]);
    return names;
}

/// An unchanged simple asset on "Description", in the middle of the list,
/// without revaluation or provision, nothing focused.
VazorCardState unchangedAsset()
{
    VazorCardState s;
    s.canDeleteMain = true;
    s.helpAvailable = true;
    return s;
}

// Always there on an unchanged asset: the record's commands, the moves, the
// detail rows' additions, recoding and duplication, and the help.
const Names Unchanged{"Modifier",  "Supprimer",       "Rafraichir",   "Precedent",   "Suivant", "Ajouter",
                      "ListeAide", "AppliquerModele", "AjouterReval", "AjouterProv", "Recoder", "Dupliquer",
                      "Aide"};

// Takes the names by value, so the shared Unchanged set is never altered; additions run before
// removals, so a name given in both lists ends up absent.
Names with(Names names, std::initializer_list<const char *> added, std::initializer_list<const char *> removed = {})
{
    for (const char *n : added)
        names.insert(n);
    for (const char *n : removed)
        names.erase(n);
    return names;
}

// Each case starts from unchangedAsset, applies one change and expects the exact set of enabled
// commands, so a command enabled by mistake fails just as a missing one does.
TEST(VazorCommandStates, Table)
{
    const struct
    {
        const char *what;
        // The mutation applied on top of the unchanged asset; it sets only the fields the case is
        // about.
        std::function<void(VazorCardState &)> change;
        // The complete expected set, not a difference, so every other enabled command is checked
        // too.
        Names enabled;
    } cases[] = {
        {"unchanged asset", [](VazorCardState &) {}, Unchanged},
        {"asset being edited",
         [](VazorCardState &s) {
             // Editing the main record swaps Modifier, Supprimer, Rafraichir and Ajouter for OK
             // and Annuler.
             s.record = AssetRecord::Edited;
             s.main.editing = true;
             s.canDeleteMain = false; // the module refuses while changes are pending
         },
         with(Unchanged, {"OK", "Annuler"}, {"Modifier", "Supprimer", "Rafraichir", "Ajouter"})},
        {"edited asset, row posted, not saved",
         [](VazorCardState &s) {
             // main.editing stays false here, so Modifier and Ajouter remain; only Supprimer and
             // Rafraichir go, while OK and Annuler still come on because the record is Edited.
             s.record = AssetRecord::Edited;
             s.canDeleteMain = false;
         },
         with(Unchanged, {"OK", "Annuler"}, {"Supprimer", "Rafraichir"})},
        {"new asset",
         [](VazorCardState &s) {
             // A new record behaves like an edited one: the same four commands go and OK and
             // Annuler appear.
             s.record = AssetRecord::New;
             s.main.editing = true;
             s.canDeleteMain = false;
         },
         with(Unchanged, {"OK", "Annuler"}, {"Modifier", "Supprimer", "Rafraichir", "Ajouter"})},
        {"analytic distribution changed", [](VazorCardState &s) { s.analyticChanged = true; },
         with(Unchanged, {"OK", "Annuler"}, {"Rafraichir"})},
        {"own distribution on Analytique, a section shown",
         [](VazorCardState &s) {
             // With this analyticType, the module present and a section row shown, adding and
             // deleting sections and the history come on; the read-only case below differs only in
             // the type value and the page.
             s.page = VazorPage::Analytique;
             s.analyticModule = true;
             s.analyticType = 1303;
             s.analyticSectionRow = true;
         },
         with(Unchanged, {"AjouterSection", "SupprimerSection", "HistoriqueAna"})},
        {"own distribution, a section being typed",
         [](VazorCardState &s) {
             s.page = VazorPage::Analytique;
             s.analyticModule = true;
             s.analyticType = 1303;
             // While a section row is being typed, its validate and cancel commands replace the
             // add and delete ones.
             s.analyticSections.editing = true;
         },
         with(Unchanged, {"ValiderSection", "AnnulerSection", "HistoriqueAna"})},
        {"distribution by a model: read only",
         [](VazorCardState &s) {
             // A section row is shown, yet no section command comes on with this type; only the
             // history and the entries page's own commands are added.
             s.page = VazorPage::Ecritures;
             s.analyticModule = true;
             s.analyticType = 1301;
             s.analyticSectionRow = true;
         },
         with(Unchanged, {"HistoriqueAna", "VoirEcrAnnulees", "VerifEcr", "GenDotInt"})},
        {"no analytic module: no history",
         [](VazorCardState &s) {
             // analyticModule is left false, so nothing is added even with the same type on the
             // Analytique page.
             s.page = VazorPage::Analytique;
             s.analyticType = 1303;
         },
         Unchanged},
        {"no asset in the folder",
         [](VazorCardState &s) {
             // Both bof and eof are set, so the moves also go; compare the entries page case,
             // where they stay because the browse flags are untouched.
             s.record = AssetRecord::None;
             s.canDeleteMain = false;
             s.browse.bof = s.browse.eof = true;
         },
         Names{"Rafraichir", "Ajouter", "ListeAide", "Aide"}},
        {"read-only asset",
         [](VazorCardState &s) {
             // Only the commands that change or create records go; moves, refresh, detail
             // additions and help stay.
             s.main.modifiable = false;
             s.canDeleteMain = false;
         },
         with(Unchanged, {}, {"Modifier", "Supprimer", "Ajouter", "AppliquerModele", "Recoder", "Dupliquer"})},
        {"first of the list", [](VazorCardState &s) { s.browse.bof = true; }, with(Unchanged, {}, {"Precedent"})},
        {"last of the list", [](VazorCardState &s) { s.browse.eof = true; }, with(Unchanged, {}, {"Suivant"})},
        {"integrated folder", [](VazorCardState &s) { s.integrated = true; }, Unchanged},
        {"code box holding another code", [](VazorCardState &s) { s.codeBoxIsCode = false; }, Unchanged},
        {"no help file", [](VazorCardState &s) { s.helpAvailable = false; }, with(Unchanged, {}, {"Aide"})},
        {"plans page", [](VazorCardState &s) { s.page = VazorPage::Plans; },
         with(Unchanged, {"ReinitPlans", "ReinitPlanCpt", "ReinitPlanFisc", "ReinitPlanCptFisc"})},
        {"entries page", [](VazorCardState &s) { s.page = VazorPage::Ecritures; },
         with(Unchanged, {"VoirEcrAnnulees", "VerifEcr", "GenDotInt"})},
        {"entries page, an intermediate entry",
         [](VazorCardState &s) {
             // An intermediate entry adds SupDotInt to the three entries page commands.
             s.page = VazorPage::Ecritures;
             s.entryIsDotInt = true;
         },
         with(Unchanged, {"VoirEcrAnnulees", "VerifEcr", "GenDotInt", "SupDotInt"})},
        {"entries page, a composite",
         [](VazorCardState &s) {
             // On a composite GenDotInt disappears and AttacherComposant appears instead.
             s.page = VazorPage::Ecritures;
             s.composite = true;
         },
         with(Unchanged, {"VoirEcrAnnulees", "VerifEcr", "AttacherComposant"})},
        {"entries page, no asset",
         [](VazorCardState &s) {
             // Without a record the entries page adds nothing, but Precedent and Suivant stay
             // since bof and eof are not set.
             s.page = VazorPage::Ecritures;
             s.record = AssetRecord::None;
             s.canDeleteMain = false;
         },
         Names{"Rafraichir", "Precedent", "Suivant", "Ajouter", "ListeAide", "Aide"}},
        {"a revaluation being typed",
         [](VazorCardState &s) {
             // Typing a revaluation replaces AjouterReval with its validate and cancel commands;
             // SupprimerReval stays off because canDeleteReval is false.
             s.revaluations.editing = true;
             s.canDeleteReval = false;
         },
         with(Unchanged, {"ValiderReval", "AnnulerReval"}, {"AjouterReval"})},
        {"a provision that may go", [](VazorCardState &s) { s.canDeleteProv = true; },
         with(Unchanged, {"SupprimerProv"})},
        {"VAT focused and writable, rate set",
         [](VazorCardState &s) { s.vatRateSet = s.vatFocused = s.vatWritable = true; },
         with(Unchanged, {"AppliquerTVA"})},
        {"VAT focused, read-only", [](VazorCardState &s) { s.vatRateSet = s.vatFocused = true; }, Unchanged},
        {"VAT not focused", [](VazorCardState &s) { s.vatRateSet = s.vatWritable = true; }, Unchanged},
        {"amounts including VAT",
         [](VazorCardState &s) { s.amountsTTC = s.vatRateSet = s.vatFocused = s.vatWritable = true; }, Unchanged},
        {"no VAT rate", [](VazorCardState &s) { s.vatFocused = s.vatWritable = true; }, Unchanged},
        {"an asset that may be split", [](VazorCardState &s) { s.canSplit = true; }, with(Unchanged, {"Eclatement"})},
        {"a composite that may be split further or undone",
         [](VazorCardState &s) { s.composite = s.canSplit = s.canUnSplit = true; },
         with(Unchanged, {"Eclatement", "SupprimerEclatement", "AttacherComposant"})},
        {"a split asset, the code box holding another code",
         [](VazorCardState &s) {
             // When the code box holds another code, both split commands go even though canSplit
             // and canUnSplit are true, while AttacherComposant stays.
             s.composite = s.canSplit = s.canUnSplit = true;
             s.codeBoxIsCode = false;
         },
         with(Unchanged, {"AttacherComposant"})},
        {"no asset: nothing to split",
         [](VazorCardState &s) {
             // The split flags are ignored when there is no record.
             s.record = AssetRecord::None;
             s.canDeleteMain = false;
             s.canSplit = s.canUnSplit = true;
         },
         Names{"Rafraichir", "Precedent", "Suivant", "Ajouter", "ListeAide", "Aide"}},
    };
    for (const auto &c : cases) {
        // A fresh state for each case keeps one case's changes from leaking into the next.
        VazorCardState state = unchangedAsset();
        c.change(state);
        EXPECT_EQ(enabledOf(vazorCommandStates(state)), c.enabled) << c.what;
    }
}

// Checks the visible, inPopup and checked flags, which the table above does not look at, page by
// page.
TEST(VazorCommandStates, VisibleTickedAndInThePopupByPage)
{
    const struct
    {
        VazorPage page;
        bool amountsTTC;
        bool vatRateSet;
        // AppliquerTVA is visible only when amounts are not TTC and a rate is set, but it goes
        // into the popup only on Description.
        bool vatVisible;
        bool vatInPopup;
        // The four revaluation commands are in the popup only on Reevaluations, and the four
        // provision commands only on Provisions.
        bool revaluationsInPopup;
        bool provisionsInPopup;
    } cases[] = {
        {VazorPage::Description, false, true, true, true, false, false},
        {VazorPage::Description, true, true, false, false, false, false},
        {VazorPage::Description, false, false, false, false, false, false},
        {VazorPage::Cession, false, true, true, false, false, false},
        {VazorPage::Reevaluations, false, true, true, false, true, false},
        {VazorPage::Provisions, false, true, true, false, false, true},
    };
    for (const auto &c : cases) {
        VazorCardState state = unchangedAsset();
        state.page = c.page;
        state.amountsTTC = c.amountsTTC;
        state.vatRateSet = c.vatRateSet;
        const VazorCommandStates states = vazorCommandStates(state);
        // The case struct has no label, so its position in the array, found by pointer difference,
        // names the failing row.
        const int row = int(&c - cases);
        EXPECT_EQ(at(states, VazorCommand::AppliquerTVA).visible, c.vatVisible) << row;
        EXPECT_EQ(at(states, VazorCommand::AppliquerTVA).inPopup, c.vatInPopup) << row;
        for (VazorCommand command : {VazorCommand::AjouterReval, VazorCommand::SupprimerReval,
                                     VazorCommand::ValiderReval, VazorCommand::AnnulerReval})
            EXPECT_EQ(at(states, command).inPopup, c.revaluationsInPopup) << row;
        for (VazorCommand command : {VazorCommand::AjouterProv, VazorCommand::SupprimerProv, VazorCommand::ValiderProv,
                                     VazorCommand::AnnulerProv})
            EXPECT_EQ(at(states, command).inPopup, c.provisionsInPopup) << row;
        // OK is expected in the popup on every page listed.
        EXPECT_TRUE(at(states, VazorCommand::OK).inPopup) << row;
    }

    // The checked flag of VoirEcrAnnulees follows cancelledShown and nothing else in the state.
    VazorCardState state = unchangedAsset();
    state.page = VazorPage::Ecritures;
    EXPECT_FALSE(at(vazorCommandStates(state), VazorCommand::VoirEcrAnnulees).checked);
    state.cancelledShown = true;
    EXPECT_TRUE(at(vazorCommandStates(state), VazorCommand::VoirEcrAnnulees).checked);
}

// Maps the facts about a grid cell to its font and colours, case by case.
TEST(GridCellStyle, Table)
{
    const GridColors colors{QColor(Qt::darkGreen), QColor(Qt::yellow), QColor(Qt::red)};
    // A default QColor is invalid and stands for no colour being set by the style.
    const QColor none;
    const struct
    {
        const char *what;
        // By the case labels, the four facts are: annuity column, forced row, closed year and
        // cancelled entry, in that order.
        GridCellFacts facts;
        // Fields are bold, italic, point size, text colour and background; point size 0 is what
        // every case that is not cancelled expects.
        GridCellStyle style;
    } cases[] = {
        {"forced annuity, open year",
         {true, true, false, false},
         {true, false, 0, colors.forcedText, colors.forcedBack}},
        {"forced annuity, closed year", {true, true, true, false}, {true, false, 0, colors.forcedText, none}},
        {"computed annuity, open year", {true, false, false, false}, {false, false, 0, none, none}},
        {"computed annuity, closed year", {true, false, true, false}, {false, false, 0, colors.closedText, none}},
        {"other column of a forced row, closed year",
         {false, true, true, false},
         {false, false, 0, colors.closedText, none}},
        {"other column, open year", {false, false, false, false}, {}},
        {"cancelled entry", {false, false, false, true}, {false, true, 6, none, none}},
        {"cancelled entry of a closed year", {false, false, true, true}, {false, true, 6, colors.closedText, none}},
    };
    // Fields are compared one at a time, which needs no equality operator on GridCellStyle and
    // names the field that differs.
    for (const auto &c : cases) {
        const GridCellStyle style = gridCellStyle(c.facts, colors);
        EXPECT_EQ(style.bold, c.style.bold) << c.what;
        EXPECT_EQ(style.italic, c.style.italic) << c.what;
        EXPECT_EQ(style.pointSize, c.style.pointSize) << c.what;
        EXPECT_EQ(style.text, c.style.text) << c.what;
        EXPECT_EQ(style.background, c.style.background) << c.what;
    }
}

} // namespace

// Decimal comma, surrounding spaces trimmed, result rounded to four decimals: 12,34567 gives
// 12.3457 and 0,00006 gives 0.0001; blank text, a lone comma, letters or two separators all read
// as 0, and a point is read as well.
TEST(SplitPercent, TheTypedTextReadsAsANumberKeptToFourDecimals)
{
    const struct
    {
        const char *text;
        double percent;
    } cases[] = {
        {"33,5", 33.5}, {" 40 ", 40}, {"100", 100}, {"12,34567", 12.3457}, {"0,00006", 0.0001}, {"", 0},
        {"   ", 0},     {",", 0},     {"abc", 0},   {"1,2,3", 0},          {"33.5", 33.5}, // pasted with a point: read
                                                                                           // all the same
    };
    // EXPECT_DOUBLE_EQ allows only a few units in the last place, so the rounding has to land on
    // the same double as the literal, such as 12.3457.
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(splitPercentOf(QString::fromUtf8(c.text)), c.percent) << c.text;
}

// Digits are always accepted; a decimal separator only if it is the one from the current settings
// and the text has none yet; letters, minus, space and backspace are refused.
TEST(SplitPercent, TheEditTakesDigitsAndOneSeparatorOfTheSettings)
{
    const struct
    {
        const char *text;
        char typed;
        // french is the result under the settings the test starts with, english the result under
        // FormatSettings::english().
        bool french, english;
    } cases[] = {
        {"", '5', true, true},    {"12", ',', true, false},    {"12,5", ',', false, false},
        {"12", '.', false, true}, {"12.5", '.', false, false}, {"", 'a', false, false},
        {"", '-', false, false},  {"", ' ', false, false},     {"", '\b', false, false},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(splitPercentKeyAccepted(text, QChar::fromLatin1(c.typed)), c.french) << c.text << " " << c.typed;
        // The test relies on the English settings ending with each pass, since the next pass
        // checks the first column again and expects a comma to be accepted.
        const ScopedFormatSettings english(FormatSettings::english());
        EXPECT_EQ(splitPercentKeyAccepted(text, QChar::fromLatin1(c.typed)), c.english) << c.text << " " << c.typed;
    }
}
