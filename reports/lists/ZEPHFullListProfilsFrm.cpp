/*
 * A wizard over the profiles of a list window, working on the copy of the profile list that its DM
 * opens for editing. The constructor binds step 1 to the editable profile dataset, step 2's colour
 * and tree-position controls to the profile's text, and step 3's grids to two memory datasets of
 * available and used fields. The used levels are loaded from the profile by LoadControls and
 * written back by FlushLevels before another profile becomes current, before a new one is created
 * and before the profiles are written. m_loadedId names the profile whose steps 2 and 3 are shown;
 * SetAction resets it to -1, so the next entry to step 2 loads the controls again. Finish either
 * deletes the chosen profile or posts it and applies the updates, and its result decides whether
 * the wizard closes.
 */
#include "reports/lists/ZEPHFullListProfilsFrm.h"
#include "ui_ZEPHFullListProfilsFrm.h"

#include "framework/lists/ZEPHList.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/databind/DBControls.h"
#include "platform/databind/DBGrid.h"
#include "platform/databind/DBLineEdits.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/ColorComboBox.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/HelpFile.h"
#include "platform/ui/SystemColors.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WizardPage.h"
#include "reports/lists/ZEPHFullListDM.h"
#include "reports/lists/ZEPHFullListFrm.h"
#include "reports/selection/ListFieldKinds.h"
#include "reports/selection/ListProfile.h"

#include <QtGui/QAction>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStyledItemDelegate>

namespace {

// Key field of a profile: FillSelector stores it as each selector entry's data, and ProfileChosen
// locates the profile by it.
const QString IdProfil = QStringLiteral("Id_Profil");

/// The colour names of the wizard's two colour lists.
const QList<rz::NamedColor> &wizardColorNames()
{
    using namespace rz::TColors;
    // A function-local static, built on the first call and then shared by both colour lists of
    // step 2.
    static const QList<rz::NamedColor> names{
        {clScrollBar, QStringLiteral("Barre défilement")},
        {clBackground, QStringLiteral("Arrière plan")},
        {clActiveCaption, QStringLiteral("Titre fenêtre active")},
        {clInactiveCaption, QStringLiteral("Titre fenêtre inactive")},
        {clMenu, QStringLiteral("Menu")},
        {clWindow, QStringLiteral("Fenêtre")},
        {clWindowFrame, QStringLiteral("Cadre fenêtre")},
        {clMenuText, QStringLiteral("Texte menu")},
        {clWindowText, QStringLiteral("Texte fenêtre")},
        {clCaptionText, QStringLiteral("Texte titre")},
        {clActiveBorder, QStringLiteral("Bordure active")},
        {clInactiveBorder, QStringLiteral("Bordure inactive")},
        {clAppWorkSpace, QStringLiteral("Espace travail")},
        {clHighlight, QStringLiteral("Surligné")},
        {clHighlightText, QStringLiteral("Texte surligné")},
        {clBtnFace, QStringLiteral("Bouton")},
        {clBtnShadow, QStringLiteral("Ombre bouton")},
        {clGrayText, QStringLiteral("Texte grisé")},
        {clBtnText, QStringLiteral("Texte ")},
        {clInactiveCaptionText, QStringLiteral("Texte titre fenêtre inactive")},
        {clBtnHighlight, QStringLiteral("Bontou surligné")},
        {cl3DDkShadow, QStringLiteral("Ombre 3D")},
        {cl3DLight, QStringLiteral("3D léger")},
        {clInfoText, QStringLiteral("Texte info")},
        {clInfoBk, QStringLiteral("Fond info")},
        {clHotLight, QStringLiteral("Focus")},
        {clGradientActiveCaption, QStringLiteral("Gradient titre actif")},
        {clGradientInactiveCaption, QStringLiteral("Gradient titre inactif")},
        {clMenuHighlight, QStringLiteral("Menu surligné")},
        {clMenuBar, QStringLiteral("Barre menu")},
        {clBlack, QStringLiteral("Noir")},
        {clMaroon, QStringLiteral("Maron")},
        {clGreen, QStringLiteral("Vert")},
        {clOlive, QStringLiteral("Olive")},
        {clNavy, QStringLiteral("Bleu marine")},
        {clPurple, QStringLiteral("Pourpre")},
        {clTeal, QStringLiteral("Sarcelle")},
        {clGray, QStringLiteral("Gris")},
        {clSilver, QStringLiteral("Argent")},
        {clRed, QStringLiteral("Rouge")},
        {clLime, QStringLiteral("Vert citron")},
        {clYellow, QStringLiteral("Jaune")},
        {clBlue, QStringLiteral("Bleu")},
        {clFuchsia, QStringLiteral("Fuchsia")},
        {clAqua, QStringLiteral("Cyan")},
        {clWhite, QStringLiteral("Blanc")},
        {clMoneyGreen, QStringLiteral("Vert dollar")},
        {clSkyBlue, QStringLiteral("Bleu ciel")},
        {clCream, QStringLiteral("Crème")},
        {clMedGray, QStringLiteral("Gris moyen")},
    };
    return names;
}

/// The part of a level, chosen among the parts of its field's kind; no
/// editor for a kind without parts or a profile that cannot be changed.
class PartDelegate : public QStyledItemDelegate
{
public:
    // m_levels is a reference to the used-fields dataset, so the kind is read from its values when
    // an editor is asked for. m_modifiable is called on each request, so a profile that turns
    // unmodifiable stops opening editors.
    PartDelegate(const rz::DataSet &levels, std::function<bool()> modifiable, QObject *parent)
        : QStyledItemDelegate(parent), m_levels(levels), m_modifiable(std::move(modifiable))
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // The kind comes from the MacroDataType column of the dataset row with the cell's row
        // number, so the grid's rows must follow the dataset's order.
        const auto kind = rz::ListFieldKind(
            m_levels.valueAt(index.row(), m_levels.fieldByName(QStringLiteral("MacroDataType")).index()).toInt());
        // With no editor returned, the view opens none and the cell cannot be edited.
        if (!m_modifiable() || rz::listFieldParts(kind).isEmpty())
            return nullptr;
        auto *combo = new QComboBox(parent);
        // The blank first entry lets the user clear a level's part.
        combo->addItem(QString());
        combo->addItems(rz::listFieldParts(kind));
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        // findText gives -1 for a text not in the list; max turns it into 0, the blank entry. For
        // example, a stored part that is not a part of this kind opens on the blank.
        combo->setCurrentIndex(std::max(0, combo->findText(index.data(Qt::EditRole).toString())));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // The blank entry writes an empty string.
        model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
    }

private:
    const rz::DataSet &m_levels;
    std::function<bool()> m_modifiable;
};

/// A button that runs \a action and follows its enabled state.
void bindButton(QPushButton *button, QAction *action)
{
    // A disabled action ignores trigger, so clicking the button does nothing while the action is
    // disabled.
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // changed is emitted for any change of the action, so the button copies the enabled state each
    // time. Its state is only synced after the action first changes, which UpdateButtons does.
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
}

} // namespace

// A modal wizard on the stack: editedId is 0 whenever it was not accepted.
bool TZEPHFullListProfils_Frm::Execute(TZEPHFullList_Frm &list, int &editedId)
{
    TZEPHFullListProfils_Frm wizard(list);
    const bool ok = wizard.exec() == QDialog::Accepted;
    editedId = ok ? wizard.EditedId() : 0;
    return ok;
}

TZEPHFullListProfils_Frm::TZEPHFullListProfils_Frm(TZEPHFullList_Frm &list)
    : QWizard(&list), m_list(list), m_ui(std::make_unique<Ui::ZEPHFullListProfils_Frm>())
{
    m_ui->setupUi(this);
    rz::setHelpContext(this, HelpContext);
    setOption(QWizard::HaveHelpButton, true);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setButtonLayout({QWizard::Stretch, QWizard::BackButton, QWizard::NextButton, QWizard::FinishButton,
                     QWizard::CancelButton, QWizard::HelpButton});
    setButtonText(QWizard::BackButton, QStringLiteral("< &Précédent"));
    setButtonText(QWizard::NextButton, QStringLiteral("&Suivant >"));
    setButtonText(QWizard::FinishButton, QStringLiteral("Terminer"));
    setButtonText(QWizard::CancelButton, QStringLiteral("Annuler"));
    setButtonText(QWizard::HelpButton, QStringLiteral("&Aide"));
    button(QWizard::HelpButton)->setEnabled(rz::HelpFile::available());
    connect(this, &QWizard::helpRequested, this, [] { rz::HelpFile::showContext(HelpContext); });

    TZEPHFullList &owner = m_list.Owner();
    // The loading state lasts until the constructor returns. colorChanged ignores changes while it
    // is set, so filling the colour lists and the first SetAction write nothing into the profile.
    const rz::FullListStateScope loading(owner, TZEPHFullList::fsEditProfilLoading);
    DM().OpenEditProfiles();
    DM().LoadMemAvailableFields();

    // Step 1: the action, the profile chosen, its name, description and scope.
    auto *actions = new QButtonGroup(this);
    // The button ids are the Action values, so idClicked's id converts straight to Action.
    actions->addButton(m_ui->rbModify, ModifyProfile);
    actions->addButton(m_ui->rbCreate, CreateProfile);
    actions->addButton(m_ui->rbDelete, DeleteProfile);
    connect(actions, &QButtonGroup::idClicked, this,
            [this](int id) { rz::runGuarded([this, id] { SetAction(Action(id)); }); });
    connect(m_ui->cbProfils, &QComboBox::activated, this,
            [this](int index) { rz::runGuarded([this, index] { ProfileChosen(index); }); });
    m_ui->edCode->setDataSet(&DM().cldsProfilsEdit());
    m_ui->edCode->setDataField(QStringLiteral("Code"));
    m_ui->edIntitule->setDataSet(&DM().cldsProfilsEdit());
    m_ui->edIntitule->setDataField(QStringLiteral("Intitulé"));
    auto *scope = new QButtonGroup(this);
    // Private is id 1 and public id 0. These are the Scope values ScopeClicked writes, and
    // ShowScope treats any non-zero Scope as private.
    scope->addButton(m_ui->rbPrivate, 1);
    scope->addButton(m_ui->rbPublic, 0);
    connect(scope, &QButtonGroup::idClicked, this,
            [this](int id) { rz::runGuarded([this, id] { ScopeClicked(id); }); });

    // Step 2: each change goes into the profile's text at once.
    for (rz::ColorComboBox *combo : {m_ui->cbEvenColor, m_ui->cbOddColor}) {
        combo->setColorNames(wizardColorNames());
        combo->setCustomTexts(QStringLiteral("Personalisée..."), QStringLiteral("[Personnelle]"));
    }
    // Nothing is written while LoadControls is filling the controls, while the constructor is
    // loading, or when the profile belongs to another user.
    const auto colorChanged = [this](bool even, qint32 value) {
        TZEPHFullList &listOwner = m_list.Owner();
        if (listOwner.HasFullListState(TZEPHFullList::fsProfilToCtrls) ||
            listOwner.HasFullListState(TZEPHFullList::fsEditProfilLoading) || !Modifiable())
            return;
        rz::ListProfile profile = DM().ProfileEdit();
        if (even)
            profile.writeEvenRowColor(value);
        else
            profile.writeOddRowColor(value);
    };
    connect(m_ui->cbEvenColor, &rz::ColorComboBox::colorValueChanged, this,
            [colorChanged](qint32 v) { rz::runGuarded([&] { colorChanged(true, v); }); });
    connect(m_ui->cbOddColor, &rz::ColorComboBox::colorValueChanged, this,
            [colorChanged](qint32 v) { rz::runGuarded([&] { colorChanged(false, v); }); });
    auto *treePos = new QButtonGroup(this);
    treePos->addButton(m_ui->rbTreeLeft, rz::ListProfile::TreeLeft);
    treePos->addButton(m_ui->rbTreeRight, rz::ListProfile::TreeRight);
    treePos->addButton(m_ui->rbNoTree, rz::ListProfile::NoTree);
    // Tree position uses the same guard as the colours except the loading state, since clicking
    // needs the wizard shown.
    connect(treePos, &QButtonGroup::idClicked, this, [this](int pos) {
        rz::runGuarded([this, pos] {
            if (!m_list.Owner().HasFullListState(TZEPHFullList::fsProfilToCtrls) && Modifiable())
                DM().ProfileEdit().writeTreePos(pos);
        });
    });

    // Step 3: the available fields and the tree's levels.
    rz::DBGrid *available = m_ui->dbgAvailableFields;
    // Available fields are only picked here; a level is added through aAddLevel, which appends
    // from this dataset's current row.
    available->setReadOnly(true);
    available->setDataSet(&DM().mdAvailableFields());
    available->setSelectionBehavior(QAbstractItemView::SelectRows);
    available->horizontalHeader()->setStretchLastSection(true);
    available->verticalHeader()->hide();
    rz::DBGrid *levels = m_ui->dbgUsedFields;
    levels->setDataSet(&DM().mdUsedFields());
    levels->horizontalHeader()->setStretchLastSection(true);
    // Column 0 gets a fixed width; column 1 is the part column, whose editor comes from
    // PartDelegate.
    levels->horizontalHeader()->resizeSection(0, 150);
    levels->setItemDelegateForColumn(1, new PartDelegate(
                                            DM().mdUsedFields(), [this] { return Modifiable(); }, levels));
    connect(m_ui->aAddLevel, &QAction::triggered, this, rz::guarded([this] {
                if (!m_ui->aAddLevel->isEnabled())
                    return;
                // UpdateButtons follows so remove and the up and down moves see the new level
                // count.
                DM().AppendMemUsedFields();
                UpdateButtons();
            }));
    connect(m_ui->aRemoveLevel, &QAction::triggered, this, rz::guarded([this] {
                rz::DataSet &used = DM().mdUsedFields();
                if (!m_ui->aRemoveLevel->isEnabled() || used.isEmpty())
                    return;
                // A part still being edited is committed before the row goes, so the edit does not
                // stay pending over a deleted row.
                m_ui->dbgUsedFields->commitAndCloseEditor();
                used.deleteRecord();
                UpdateButtons();
            }));
    connect(m_ui->aLevelUp, &QAction::triggered, this, rz::guarded([this] { MoveLevel(-1); }));
    connect(m_ui->aLevelDown, &QAction::triggered, this, rz::guarded([this] { MoveLevel(1); }));
    bindButton(m_ui->bbAddLevel, m_ui->aAddLevel);
    bindButton(m_ui->bbRemoveLevel, m_ui->aRemoveLevel);
    bindButton(m_ui->bbLevelUp, m_ui->aLevelUp);
    bindButton(m_ui->bbLevelDown, m_ui->aLevelDown);
    // Moving between levels changes which of up and down apply, so the buttons are recomputed on
    // each row change.
    connect(&DM().mdUsedFields(), &rz::DataSet::currentChanged, this, [this] { UpdateButtons(); });

    // Step 1 and 3 end a deletion or the wizard only when the profile can be changed.
    m_ui->PageAction->setCompleteCheck([this] { return m_action != DeleteProfile || Modifiable(); });
    m_ui->PageLevels->setCompleteCheck([this] { return Modifiable(); });

    // The wizard keeps its default position when there is no store or no saved position under its
    // path.
    if (const rz::SettingsStore *store = m_list.PlacementStorage())
        if (const auto pos = rz::readWindowPosition(*store, PlacementPath()))
            move(*pos);

    FillSelector();
    // The selector follows the dataset's current row, which ProfileChosen, deletion and cancel can
    // move.
    connect(&DM().cldsProfilsEdit(), &rz::DataSet::currentChanged, this, [this] { FillSelector(); });
    // A change of state (browse, edit, insert) changes whether scope can be chosen and which
    // buttons apply.
    connect(&DM().cldsProfilsEdit(), &rz::DataSet::stateChanged, this, [this] {
        ShowScope();
        UpdateButtons();
    });
    connect(&DM().cldsProfilsEdit(), &rz::DataSet::fieldChanged, this, [this] { ShowScope(); });
    setStartId(PageAction);
    const bool none = DM().cldsProfilsEdit().isEmpty();
    // With no profile at all, only creation makes sense, so the wizard starts on it.
    SetAction(none ? CreateProfile : ModifyProfile);
}

TZEPHFullListProfils_Frm::~TZEPHFullListProfils_Frm() = default;

TZEPHFullList_DM &TZEPHFullListProfils_Frm::DM() const
{
    return m_list.DM();
}

QString TZEPHFullListProfils_Frm::PlacementPath() const
{
    return m_list.PlacementPath() + QStringLiteral("ProfilsListFrm");
}

bool TZEPHFullListProfils_Frm::Modifiable() const
{
    return DM().EditProfileModifiable();
}

void TZEPHFullListProfils_Frm::FillSelector()
{
    // Guards against re-entry, since changing the selector can lead back here through the
    // dataset's signals.
    if (m_filling)
        return;
    m_filling = true;
    const rz::DataSet &profiles = DM().cldsProfilsEdit();
    QComboBox *selector = m_ui->cbProfils;
    selector->clear();
    if (profiles.isActive()) {
        const int code = profiles.fieldByName(QStringLiteral("Code")).index();
        const int id = profiles.fieldByName(IdProfil).index();
        for (int row = 0; row < profiles.recordCount(); ++row)
            selector->addItem(profiles.valueAt(row, code).toString(), profiles.valueAt(row, id));
        // recNo counts from 1, so row 3 is entry 2. During an insert the current row is the new
        // profile, which is not in the list, so no entry is chosen from it.
        if (profiles.state() != rz::DataSetState::Insert)
            selector->setCurrentIndex(profiles.recNo() - 1);
    }
    m_filling = false;
}

void TZEPHFullListProfils_Frm::ProfileChosen(int index)
{
    // clear() and the refills report index -1, which chooses nothing.
    if (m_filling || index < 0)
        return;
    // The levels of the profile shown are written to it before locate moves the current row to
    // another profile.
    FlushLevels();
    rz::DataSet &profiles = DM().cldsProfilsEdit();
    profiles.locate(IdProfil, m_ui->cbProfils->itemData(index));
    // Also cancels a pending creation and resets m_loadedId, so step 2 reloads for the chosen
    // profile.
    SetAction(ModifyProfile);
}

bool TZEPHFullListProfils_Frm::ChooseProfile(const QString &code)
{
    const int index = m_ui->cbProfils->findText(code);
    if (index < 0)
        return false;
    // setCurrentIndex does not emit activated, hence the explicit ProfileChosen.
    m_ui->cbProfils->setCurrentIndex(index);
    ProfileChosen(index);
    return true;
}

void TZEPHFullListProfils_Frm::SetAction(Action action)
{
    rz::DataSet &profiles = DM().cldsProfilsEdit();
    // Leaving creation drops the inserted profile; RefreshEditProfileState then brings the editing
    // state back to the row that becomes current.
    if (action != CreateProfile && profiles.state() == rz::DataSetState::Insert) {
        // The profile being created is dropped: back to the one chosen before.
        profiles.cancel();
        DM().RefreshEditProfileState();
    }
    m_action = action;
    m_ui->rbModify->setChecked(action == ModifyProfile);
    m_ui->rbCreate->setChecked(action == CreateProfile);
    m_ui->rbDelete->setChecked(action == DeleteProfile);
    m_ui->lblProfils->setVisible(action != CreateProfile);
    m_ui->cbProfils->setVisible(action != CreateProfile);
    // Modify and delete need a profile: either an existing row or the one being inserted.
    m_ui->rbModify->setEnabled(!profiles.isEmpty() || profiles.state() == rz::DataSetState::Insert);
    m_ui->rbDelete->setEnabled(m_ui->rbModify->isEnabled());
    // Choosing create again while inserting keeps the same new profile. Otherwise the shown levels
    // are written to their profile first: after editing the levels of profile 5 (m_loadedId 5),
    // they go into 5 before NewEditProfile starts the copy.
    if (action == CreateProfile && profiles.state() != rz::DataSetState::Insert) {
        FlushLevels();
        DM().NewEditProfile();
        m_ui->edCode->setFocus();
    }
    // Forces step 2 to reload, and makes FlushLevels write nothing until a profile is loaded
    // again.
    m_loadedId = -1;
    FillSelector();
    ShowScope();
    UpdateButtons();
}

void TZEPHFullListProfils_Frm::ScopeClicked(int scope)
{
    rz::DataSet &profiles = DM().cldsProfilsEdit();
    // For another user's profile the click is undone by showing the stored scope again.
    if (!Modifiable()) {
        ShowScope();
        return;
    }
    // An insert is left in insert state; only a browsing row is put into edit.
    if (profiles.state() != rz::DataSetState::Edit && profiles.state() != rz::DataSetState::Insert)
        profiles.edit();
    profiles.fieldByName(QStringLiteral("Scope")).setAsInteger(scope);
}

void TZEPHFullListProfils_Frm::ShowScope()
{
    const rz::DataSet &profiles = DM().cldsProfilsEdit();
    // With no row (an empty list and no insert), the wizard shows private and disables both
    // choices.
    const bool onRow = profiles.isActive() && (profiles.state() == rz::DataSetState::Insert || !profiles.isEmpty());
    const int scope = onRow ? int(profiles.fieldByName(QStringLiteral("Scope")).asInteger()) : 1;
    m_ui->rbPrivate->setChecked(scope != 0);
    m_ui->rbPublic->setChecked(scope == 0);
    m_ui->rbPrivate->setEnabled(onRow && Modifiable());
    m_ui->rbPublic->setEnabled(onRow && Modifiable());
}

void TZEPHFullListProfils_Frm::LoadControls()
{
    TZEPHFullList &owner = m_list.Owner();
    // While this state is set, colorChanged and the tree buttons write nothing back into the
    // profile, so showing a profile does not modify it.
    const rz::FullListStateScope toControls(owner, TZEPHFullList::fsProfilToCtrls);
    const bool modifiable = Modifiable();
    m_ui->gbPresentation->setEnabled(modifiable);
    m_ui->gbTreeview->setEnabled(modifiable);
    m_ui->dbgUsedFields->setReadOnly(!modifiable);
    rz::ListProfile profile = DM().ProfileEdit();
    m_ui->cbEvenColor->setColorValue(profile.evenRowColor());
    m_ui->cbOddColor->setColorValue(profile.oddRowColor());
    switch (profile.treePos()) {
    case rz::ListProfile::TreeLeft:
        m_ui->rbTreeLeft->setChecked(true);
        break;
    case rz::ListProfile::TreeRight:
        m_ui->rbTreeRight->setChecked(true);
        break;
    // Any position other than left or right shows as no tree.
    default:
        m_ui->rbNoTree->setChecked(true);
        break;
    }
    DM().LoadMemUsedFieldsFrom(profile.levels());
    // Loading marks the levels as modified; clearing the flag keeps FlushLevels from rewriting
    // levels the user did not touch.
    DM().SetMemUsedFieldsModified(false);
    const rz::DataSet &profiles = DM().cldsProfilsEdit();
    m_loadedId = int(profiles.fieldByName(IdProfil).asInteger());
}

void TZEPHFullListProfils_Frm::FlushLevels()
{
    rz::DataSet &used = DM().mdUsedFields();
    m_ui->dbgUsedFields->commitAndCloseEditor();
    used.checkBrowseMode();
    // Levels are written only for a loaded, modifiable profile whose levels changed. The flag is
    // cleared in every case, so changes made to an unmodifiable profile are dropped.
    if (m_loadedId >= 0 && DM().MemUsedFieldsModified() && Modifiable())
        DM().ProfileEdit().writeLevels(DM().SaveMemUsedFieldsTo());
    DM().SetMemUsedFieldsModified(false);
}

int TZEPHFullListProfils_Frm::nextId() const
{
    switch (currentId()) {
    case PageAction:
        // Returning -1 makes step 1 the final page of a deletion, so its Finish runs Finish.
        return m_action == DeleteProfile ? -1 : PagePresentation;
    case PagePresentation:
        return PageLevels;
    default:
        return -1;
    }
}

void TZEPHFullListProfils_Frm::CheckName() const
{
    // A name of only spaces counts as empty. The exception is shown by the runGuarded of
    // validateCurrentPage, which then keeps the page.
    if (DM().cldsProfilsEdit().fieldByName(QStringLiteral("Code")).asString().trimmed().isEmpty()) {
        m_ui->edCode->setFocus();
        throw EZEPHFullList(QStringLiteral("Le nom du profil n'est pas renseigné"));
    }
}

bool TZEPHFullListProfils_Frm::validateCurrentPage()
{
    // A check that fails raises, is shown, and keeps the page.
    bool valid = false;
    // If the check throws, valid stays false and the page is kept.
    rz::runGuarded([&] {
        if (currentId() == PageAction && m_action != DeleteProfile) {
            CheckName();
            valid = true;
        } else if (currentId() == PagePresentation) {
            valid = true;
        } else {
            // Reached for step 3 and for step 1 of a deletion, the two pages that end the wizard.
            valid = Finish();
        }
    });
    return valid;
}

void TZEPHFullListProfils_Frm::initializePage(int id)
{
    // Steps 2 and 3 show the profile chosen on step 1, loaded once per choice.
    if (id == PagePresentation) {
        const int chosen = int(DM().cldsProfilsEdit().fieldByName(IdProfil).asInteger());
        // Going back and forth over the same profile keeps what steps 2 and 3 show. After
        // SetAction, m_loadedId is -1, so any id reloads.
        if (chosen != m_loadedId)
            LoadControls();
    }
    QWizard::initializePage(id);
    // Called after the base class so the recheck applies to the page just entered.
    UpdateButtons();
}

void TZEPHFullListProfils_Frm::cleanupPage(int id)
{
    // Back leaves step 3 through here; a part still in its editor is committed first.
    if (id == PageLevels)
        m_ui->dbgUsedFields->commitAndCloseEditor();
    QWizard::cleanupPage(id);
}

void TZEPHFullListProfils_Frm::MoveLevel(int step)
{
    rz::DataSet &used = DM().mdUsedFields();
    m_ui->dbgUsedFields->commitAndCloseEditor();
    // The move works on a list built from the levels, so any pending edit is committed and posted
    // first.
    used.checkBrowseMode();
    if (!Modifiable() || used.isEmpty())
        return;
    QList<rz::ListTreeLevel> list = DM().SaveMemUsedFieldsTo();
    const int row = used.recNo() - 1;
    const int target = row + step;
    // Moves past either end are ignored: with 3 levels, recNo 3 and step 1 give row 2 and target
    // 3, which is not below 3.
    if (target < 0 || target >= list.size())
        return;
    list.swapItemsAt(row, target);
    // Reloading from the swapped list replaces every level, so the modified flag is set by hand
    // and moveTo keeps the moved level current.
    DM().LoadMemUsedFieldsFrom(list);
    DM().SetMemUsedFieldsModified(true);
    used.moveTo(target);
    UpdateButtons();
}

void TZEPHFullListProfils_Frm::UpdateButtons()
{
    // Next or Finish, and whether Finish is enabled, follow the action and
    // the profile.
    if (auto *page = qobject_cast<rz::WizardPage *>(currentPage()))
        page->recheck();
    const bool modifiable = Modifiable();
    const rz::DataSet &used = DM().mdUsedFields();
    // recNo counts from 1; up applies from the second level, down up to the level before the last.
    const int row = used.recNo() - 1;
    m_ui->aAddLevel->setEnabled(modifiable && !DM().mdAvailableFields().isEmpty());
    m_ui->aRemoveLevel->setEnabled(modifiable && !used.isEmpty());
    m_ui->aLevelUp->setEnabled(modifiable && !used.isEmpty() && row > 0);
    m_ui->aLevelDown->setEnabled(modifiable && !used.isEmpty() && row < used.recordCount() - 1);
}

bool TZEPHFullListProfils_Frm::Finish()
{
    rz::DataSet &profiles = DM().cldsProfilsEdit();
    if (!Modifiable())
        return false;
    if (m_action == DeleteProfile) {
        const QVariant id = profiles.fieldByName(IdProfil).value();
        // Whether the deletion was done is judged by looking for the id again: a profile still
        // found means it was refused or not written, and the wizard stays open.
        profiles.deleteRecord(); // asks, refuses another user's, writes
        if (profiles.locate(IdProfil, id))
            return false; // the deletion could not be written
        m_editedId = 0;
        return true;
    }
    // The levels shown go into the profile before the profile is posted.
    FlushLevels();
    // The id is read before posting and ApplyUpdates; it is what Execute hands back as editedId.
    m_editedId = int(profiles.fieldByName(IdProfil).asInteger());
    if (profiles.state() == rz::DataSetState::Edit || profiles.state() == rz::DataSetState::Insert)
        profiles.post();
    return DM().ApplyUpdates(profiles);
}

void TZEPHFullListProfils_Frm::done(int result)
{
    // Runs for every way of closing, so the position is saved after Terminer, Annuler and the
    // close button alike.
    if (rz::SettingsStore *store = m_list.PlacementStorage())
        rz::writeWindowPosition(*store, PlacementPath(), pos());
    QWizard::done(result);
}
