#pragma once

#include <QtWidgets/QWizard>

#include <memory>

class TZEPHFullList_DM;
class TZEPHFullList_Frm;

namespace Ui {
class ZEPHFullListProfils_Frm;
}

/// "Personnalisation des listes": the wizard of a list's profiles, on its own
/// copy of the profile list. Step 1 chooses what to do (modify a profile,
/// create one as a private copy of the current one, delete one: rbModify,
/// rbCreate, rbDelete) with its name (edCode), description and scope; step 2
/// the row colours and the place of the tree; step 3 the tree's levels
/// (dbgAvailableFields, dbgUsedFields and the actions aAddLevel, aRemoveLevel,
/// aLevelUp, aLevelDown). Step 1 is left only with a name. Each change of
/// steps 2 and 3 goes into the profile's text; "Terminer" writes the
/// profiles, "Annuler" (or any other closing) drops what the wizard changed.
/// A profile of another user is shown but nothing of it can be changed.
class TZEPHFullListProfils_Frm : public QWizard
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 242000;
    enum Page { PageAction, PagePresentation, PageLevels };
    enum Action { ModifyProfile, CreateProfile, DeleteProfile };

    /// Runs the wizard over \a list's profiles (the window sets its editing
    /// states); true when it ended with "Terminer", \a editedId then holds
    /// the profile worked on (0 after a deletion).
    static bool Execute(TZEPHFullList_Frm &list, int &editedId);

    explicit TZEPHFullListProfils_Frm(TZEPHFullList_Frm &list);
    ~TZEPHFullListProfils_Frm() override;

    Action CurrentAction() const { return m_action; }
    /// Chooses the profile of that code in the selector (step 1).
    bool ChooseProfile(const QString &code);
    int EditedId() const { return m_editedId; }

    /// Step 1 goes to step 2, or ends a deletion; step 2 goes to step 3.
    int nextId() const override;
    /// Leaving step 1 needs a name; "Terminer" writes the profiles (Finish).
    bool validateCurrentPage() override;

protected:
    void initializePage(int id) override;
    void cleanupPage(int id) override;
    void done(int result) override;

private:
    void SetAction(Action action);
    /// "Terminer": true when the profiles were written (the wizard then closes with OK).
    bool Finish();
    void CheckName() const;
    void MoveLevel(int step);
    void FillSelector();
    void ProfileChosen(int index);
    void LoadControls();
    void FlushLevels();
    void UpdateButtons();
    void ScopeClicked(int scope);
    void ShowScope();
    bool Modifiable() const;
    QString PlacementPath() const;
    TZEPHFullList_DM &DM() const;

    TZEPHFullList_Frm &m_list;
    std::unique_ptr<Ui::ZEPHFullListProfils_Frm> m_ui;
    Action m_action = ModifyProfile;
    int m_loadedId = -1; // the profile whose steps 2 and 3 are shown
    int m_editedId = 0;
    bool m_filling = false;
};
