#pragma once

#include <QtCore/QVariant>
#include <QtWidgets/QDialog>
#include <functional>

class QDialogButtonBox;

namespace rz {
class SettingsStore;
}

class TZEPHCustomizeDialog_Frm;

/// Lets the owner of a settings component supply its dialog: \a aForm comes in
/// null and \a bDestroyAfterUse false; a handler that sets aForm may ask for it
/// to be freed after use (otherwise the handler keeps it).
using TZEPHOnCustomizeDialogCreate =
    std::function<void(QObject *Sender, TZEPHCustomizeDialog_Frm *&aForm, bool &bDestroyAfterUse)>;

/// Base of every settings dialog: a fixed-size dialog that keeps its position
/// (not its size) under "<Name>\" in a settings store, fits into the desk when
/// it is first shown, and edits the values of a component through two
/// operations: SetValuesToControls before it is shown, SetControlsToValues
/// on OK.
///
/// The name is the class name without its leading T (TKVAppOptDialog_Frm:
/// "KVAppOptDialog_Frm\"), so that each descendant keeps its own place.
class TZEPHCustomizeDialog_Frm : public QDialog
{
    Q_OBJECT
public:
    explicit TZEPHCustomizeDialog_Frm(QWidget *parent = nullptr);
    ~TZEPHCustomizeDialog_Frm() override;

    /// Fills the controls from the component \a StdValue (does NOT take
    /// ownership) and the optional extra data \a SpecValue.
    virtual void SetValuesToControls(QObject *StdValue, const QVariant &SpecValue) = 0;
    /// Writes the controls back into \a StdValue after OK.
    virtual void SetControlsToValues(QObject *StdValue, const QVariant &SpecValue) = 0;

    /// Where the position is kept: by default the form's name (its object
    /// name, else the class name without its leading T) and a backslash.
    QString PlacementPath() const;
    void SetPlacementPath(const QString &path) { m_placementPath = path; }
    /// The store of the position (does NOT take ownership; null: not kept).
    rz::SettingsStore *PlacementStorage() const { return m_storage; }
    void SetPlacementStorage(rz::SettingsStore *store) { m_storage = store; }
    /// Moves the dialog to its stored position, then fits it into the desk.
    void RestorePlacement();
    void SavePlacement() const;

    /// The help topic of the dialog, shown by its "Aide" button.
    int HelpContext() const;
    void SetHelpContext(int context);

    /// What OK does before the dialog closes (Customize writes the controls
    /// back there). When it raises, the error is shown and the dialog stays
    /// open with everything typed, to try again or cancel. Empty: nothing.
    void SetAcceptAction(std::function<void()> action) { m_acceptAction = std::move(action); }

    /// Runs the accept action, and closes with OK only when it succeeded.
    void accept() override;
    /// Closing keeps the position, whatever the answer.
    void done(int result) override;
    void setVisible(bool visible) override;

protected:
    /// Puts into the form's button \a box the buttons "OK" (btnOK: accepts),
    /// "Annuler" (btnCancel: rejects) and "Aide" (btnHelp: shows the help
    /// topic; enabled only when the program has a help file). Called once, by
    /// the descendant that lays the form out.
    void SetStandardButtons(QDialogButtonBox *box);

    /// F1 shows the topic of the focused control's page, else the dialog's.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void aHelpExecute();

    rz::SettingsStore *m_storage = nullptr; // not owned
    QString m_placementPath;
    std::function<void()> m_acceptAction;
    bool m_placed = false;
};
