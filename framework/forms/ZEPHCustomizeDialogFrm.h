#pragma once

#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtWidgets/QDialog>
#include <functional>
#include <memory>

class QDialogButtonBox;

namespace rz {
class SettingsStore;
}

class TZEPHCustomizeDialog_Frm;

namespace rz {

/// A settings dialog handed to whoever shows it: given (the receiver frees it
/// when done) or lent (its supplier keeps it). A given dialog that something
/// else destroyed first, its Qt parent for one, is not freed twice.
class SuppliedDialog
{
public:
    SuppliedDialog() = default;
    static SuppliedDialog given(std::unique_ptr<TZEPHCustomizeDialog_Frm> dialog);
    static SuppliedDialog lent(TZEPHCustomizeDialog_Frm *dialog);
    ~SuppliedDialog();
    SuppliedDialog(SuppliedDialog &&other) noexcept;
    SuppliedDialog &operator=(SuppliedDialog &&other) noexcept;
    SuppliedDialog(const SuppliedDialog &) = delete;
    SuppliedDialog &operator=(const SuppliedDialog &) = delete;

    TZEPHCustomizeDialog_Frm *get() const { return m_dialog.data(); }
    explicit operator bool() const { return !m_dialog.isNull(); }
    bool isGiven() const { return m_given; }

private:
    SuppliedDialog(TZEPHCustomizeDialog_Frm *dialog, bool given);
    void release();

    QPointer<TZEPHCustomizeDialog_Frm> m_dialog;
    bool m_given = false;
};

} // namespace rz

/// Lets the owner of a settings component supply its dialog; an empty result
/// leaves the choice to the component.
using TZEPHOnCustomizeDialogCreate = std::function<rz::SuppliedDialog(QObject *Sender)>;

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
