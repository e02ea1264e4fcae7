#pragma once

#include <QtWidgets/QDialog>

class QPushButton;

namespace rz {
class DataSet;
class DBGrid;
class SettingsStore;
} // namespace rz

/// "Contenu de la table": a read-only grid over any dataset, with a "Fermer"
/// button. Column titles show which fields carry a name of their own
/// (underlined and green) and which do not (struck out). Its size and
/// position are kept under "TZEPHTableViewer_Frm\".
class TZEPHTableViewer_Frm : public QDialog
{
    Q_OBJECT
public:
    /// Does NOT take ownership of \a DataSource.
    TZEPHTableViewer_Frm(QWidget *AOwner, rz::DataSet *DataSource);
    ~TZEPHTableViewer_Frm() override;

    /// Where the placement is kept (does NOT take ownership; null: not kept).
    void SetStorage(rz::SettingsStore *storage) { m_storage = storage; }
    /// Restores the placement, fits the window into the desk and applies the
    /// application options.
    void RestorePlacement();
    void SavePlacement() const;

    rz::DBGrid *Grid() const { return dbgMain; }
    QPushButton *CloseButton() const { return bbClose; }

    static QString PlacementPath() { return QStringLiteral("TZEPHTableViewer_Frm\\"); }

private:
    rz::DBGrid *dbgMain;
    QPushButton *bbClose;
    rz::SettingsStore *m_storage = nullptr; // not owned
};

/// Shows the viewer of \a DataSource modally (captioned \a Caption when not
/// empty, placement in \a Storage) and frees it afterwards.
void ShowTableViewer(rz::DataSet *DataSource, const QString &Caption, rz::SettingsStore *Storage);
