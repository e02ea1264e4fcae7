#pragma once

#include "framework/forms/KVMDIChildFrm.h"

class QAction;
class QPushButton;
class TZEPHDataSetRefresh;

namespace rz {

class DataSet;
class DBGrid;

/// The shape the two windows over the accounting's analytic data share:
/// grids that show and never edit, sorted by a click on their titles (the
/// sort kept with the window's placement), and the commands "Fermer",
/// "Aide" (help context 2243000, enabled when the program has its help) and
/// "Rafraichir les données" (F5, also in the grids' context menu), which
/// reads the rows again.
class AnalyticsWindow : public TKVMDIChildForm
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 2243000;

    QAction *closeAction() const { return m_close; }
    QAction *helpAction() const { return m_help; }
    QAction *refreshAction() const;

protected:
    explicit AnalyticsWindow(QWidget *parent = nullptr);

    /// Wires the window's buttons and the refresh of \a master (its details
    /// follow), once the concrete window laid out its form.
    void setUpCommands(QPushButton *closeButton, QPushButton *helpButton, DataSet &master);
    /// Makes \a grid a read-only, sortable view of \a dataSet, one line a
    /// row, whose column of \a widestField takes the room left.
    void setUpGrid(DBGrid *grid, DataSet &dataSet, const QString &widestField);

private:
    QAction *m_close;
    QAction *m_help;
    TZEPHDataSetRefresh *m_refresh;
};

} // namespace rz
