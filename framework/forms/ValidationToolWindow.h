#pragma once

#include <QtWidgets/QDockWidget>

class QAction;
class QFrame;
class QPushButton;

namespace rz {

/// The validation tool window of a record card, "Profil": the buttons "OK"
/// (bbOK), "Annuler" (bbAnnuler) and, past a separator, "Aide" (bbAide), each
/// running its command and enabled with it. It docks on the four sides of
/// its card (TKVMDIChildForm::AddValidToolWindow), which lays it out for
/// where it lands (LayoutValidToolWindow): a column at the left or right
/// edge, a row at the top or the bottom, its title bar turned along the row
/// so that it takes no height there.
class ValidationToolWindow : public QDockWidget
{
    Q_OBJECT
public:
    /// Does NOT take ownership of the actions.
    ValidationToolWindow(QAction *ok, QAction *cancel, QAction *help, QWidget *parent = nullptr);

    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *helpButton() const { return m_help; }

private:
    void followDock(Qt::DockWidgetArea area);

    QPushButton *m_ok;
    QPushButton *m_cancel;
    QFrame *m_separator;
    QPushButton *m_help;
};

} // namespace rz
