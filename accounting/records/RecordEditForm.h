#pragma once

#include "framework/forms/KVMDIChildFrm.h"

#include <QtCore/QPointer>

class QAction;
class QGroupBox;
class QGridLayout;
class QPushButton;
class TZEPHClientDataSetRevert;
class TZEPHClientDataSetSetApply;
class TZEPHDataSetAppend;
class TZEPHDataSetDelete;
class TZEPHDataSetEdit;
class TZEPHDataSetRefresh;

namespace rz {

class DBGrid;
class RecordEditModule;

/// The window of a settings table edited through the record editing pattern
/// (T<Table>_Frm): the rows in a grid, edited in place, above a group box
/// "Données " where the concrete window puts the edits of the current row,
/// and the buttons "Nouveau" and "Supprimer", which give their places to
/// "OK" and "Annuler" while a row is edited, with "Fermer" and "Aide".
///
/// Commands (also in the grid's context menu, except the last four):
/// "Ajouter" (Ctrl+A, focuses the first edit), "Modifier" (Ctrl+M),
/// "Supprimer" (Ctrl+S), "Rafraichir les données" (F5), "OK" (Ctrl+E, the
/// module's save), "Annuler" (the current row's changes undone), "Fermer",
/// "Aide" (the window's help context; enabled when the program has its help).
/// The shortcuts work from the edits too.
///
/// The window closes only once its module saved (a failed save keeps it
/// open); its grid's columns are kept with its placement.
class RecordEditForm : public TKVMDIChildForm
{
    Q_OBJECT

public:
    /// Takes ownership of \a module (it becomes a Qt child of the window).
    explicit RecordEditForm(RecordEditModule *module, QWidget *parent = nullptr);
    ~RecordEditForm() override;

    RecordEditModule &module() const { return *m_module; }
    DBGrid *grid() const { return m_grid; }
    /// The group box "Données " that the concrete window fills.
    QGroupBox *dataBox() const { return m_dataBox; }
    /// The edit that "Ajouter" focuses (does NOT take ownership).
    void setFirstEdit(QWidget *edit);

    QAction *appendAction() const;
    QAction *editAction() const;
    QAction *deleteAction() const;
    QAction *refreshAction() const;
    QAction *applyAction() const;
    QAction *revertAction() const;
    QAction *closeAction() const { return m_close; }
    QAction *helpAction() const { return m_help; }

    QPushButton *newButton() const { return m_newButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *closeButton() const { return m_closeButton; }
    QPushButton *helpButton() const { return m_helpButton; }

    /// The close query: the module's save.
    bool CanClose() override { return FormCloseQuery(); }
    virtual bool FormCloseQuery();

protected:
    /// Swaps the buttons by the dataset's state: "Nouveau" and "Supprimer"
    /// while browsing, "OK" and "Annuler" while a row is edited or inserted.
    virtual void aButtVisibleUpdate();

    /// The row of buttons, for a window that places them otherwise.
    QGridLayout *buttonsLayout() const { return m_buttons; }
    /// A button of the window that runs \a action and is enabled with it.
    QPushButton *commandButton(QAction *action, const QString &caption, const QString &name);

    void SavePlacementValues(SettingsStore &store, const QString &path) override;
    void RestorePlacementValues(SettingsStore &store, const QString &path) override;

private:
    void createActions();
    void createButtons();
    void aHelpExecute();

    RecordEditModule *m_module; // Qt child
    DBGrid *m_grid;             // Qt child
    QGroupBox *m_dataBox;       // Qt child
    QGridLayout *m_buttons;     // owned by its widget
    TZEPHDataSetAppend *m_append = nullptr;
    TZEPHDataSetEdit *m_edit = nullptr;
    TZEPHDataSetDelete *m_delete = nullptr;
    TZEPHDataSetRefresh *m_refresh = nullptr;
    TZEPHClientDataSetSetApply *m_apply = nullptr;
    TZEPHClientDataSetRevert *m_revert = nullptr;
    QAction *m_close = nullptr;
    QAction *m_help = nullptr;
    QPushButton *m_newButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_helpButton = nullptr;
};

} // namespace rz
