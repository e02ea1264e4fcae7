#pragma once

#include "shell/forms/AdminDialog.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TSaveDBCont_Frm;
}

namespace rz {
class DBGrid;
} // namespace rz

/// "Informations sur le fichier de sauvegarde": the sets of a backup file,
/// the current one's header on the page "Contenu" and, on SQLite, the file
/// a restore makes on the page "Emplacements" (the server places the
/// folders of PostgreSQL: the page is not shown there).
///
/// Read-only (from the backup dialog) it only shows the file. In edit mode
/// (from the restore dialog) the file can be chosen, and the current set
/// restored onto the folder its "Dossier:" names (the one it was made from,
/// another, or a new name), at the place "Emplacements" gives.
class TSaveDBCont_Frm : public rz::AdminDialog
{
    Q_OBJECT
public:
    /// The text shown when no backup file is chosen.
    static const QString NoFile; ///< "<Aucun>"

    TSaveDBCont_Frm(const rz::AdminDialogContext &context, bool readOnly, QWidget *parent = nullptr);
    ~TSaveDBCont_Frm() override;

    /// Shows the sets of \a fileName modally over \a owner; in edit mode,
    /// true when a set was restored.
    static bool ShowBackupContents(const rz::AdminDialogContext &context, const QString &fileName, bool readOnly,
                                   QWidget *owner);

    bool ReadOnly() const { return FbReadOnly; }
    const QString &BackupFileName() const { return FsBackupFileName; }
    /// Changes the file shown: a name that is no existing file shows NoFile.
    void SetBackupFileName(const QString &fileName);

    const Ui::TSaveDBCont_Frm &ui() const { return *m_ui; }

    void btRestoreClick();
    void btProposeLocationsClick();
    void btBrowseFileClick();
    void btBrowseMdfClick();

private:
    void UpdateControls();

    std::unique_ptr<Ui::TSaveDBCont_Frm> m_ui;
    QString FsBackupFileName;
    bool FbReadOnly = true;
    bool m_loaded = false;
};
