#pragma once

#include "accounting/export/ExportEcrDM.h"
#include "framework/forms/BatchWizard.h"

#include <memory>

namespace rz {
class ProfileStore;
struct ExportProfile;
} // namespace rz

namespace Ui {
class ExportEcrIntro;
class ExportEcrProfil;
class ExportEcrFormat;
class ExportEcrColumns;
class ExportEcrCalc;
class ExportEcrEqui;
} // namespace Ui

/// "Exportation des écritures": the profile, the file and the entries, the
/// file's format, the output columns, the calculated columns, the
/// equivalences, then the run. Profiles are kept in "Riza.exp" in the
/// program's folder.
class TExportEcr_Frm : public rz::BatchWizard
{
    Q_OBJECT
public:
    /// The selection pages, in order; the log page follows them.
    enum Page { PageIntro = 0, PageProfil, PageFormat, PageColumns, PageCalc, PageEqui, PageTraitement };

    /// \a globalData: the connected folder (not owned, outlives the form).
    explicit TExportEcr_Frm(TGlobalDataModule &globalData, QWidget *parent = nullptr);
    ~TExportEcr_Frm() override;

    TExportEcr_DM &DataModule() const { return *FDataModule; }

    int JvWizardSelectNextPage(int from, int to) override;

    /// Loads the profile whose code is typed, matched without case.
    void LoadProfile();
    void SaveProfile();
    void DeleteProfile();
    /// The selection of page 2 given to the module; false (after telling
    /// the user) for a date that is no date.
    bool UpdateSelection();
    /// The file's format of page 3.
    TExportEcr_DM::FileFormat Format() const;
    /// The column lists of page 4 shown again.
    void FillColumnLists();
    /// "Ajouter", "Retirer", "Remonter", "Descendre" on page 4.
    void AddColumn();
    void RemoveColumn();
    void MoveColumn(int step);
    /// The equivalences of the grid stored into the current column.
    void CheckEquiSaved();
    /// "Charger les valeurs depuis les écritures".
    void LoadEquiValues();
    /// "&Vérifier la formule": true when the formula is valid.
    bool CheckFormula();

public slots:
    /// "Terminer" first checks the output file name: nothing starts when it fails.
    void accept() override;

protected:
    void process() override;

private:
    void FormCreate();
    void FillJournals();
    void LoadDefaults(const rz::ExportProfile &profile);
    rz::ExportProfile ProfileFromControls() const;
    void UpdateWarning();
    void FillCalcList();
    void ShowCalcField(int row);
    void FillEquiFieldList();
    void ShowEquivalences(int row);

    std::unique_ptr<TExportEcr_DM> FDataModule;
    std::unique_ptr<rz::ProfileStore> m_store;
    std::unique_ptr<Ui::ExportEcrIntro> m_intro;
    std::unique_ptr<Ui::ExportEcrProfil> m_profil;
    std::unique_ptr<Ui::ExportEcrFormat> m_format;
    std::unique_ptr<Ui::ExportEcrColumns> m_columns;
    std::unique_ptr<Ui::ExportEcrCalc> m_calc;
    std::unique_ptr<Ui::ExportEcrEqui> m_equi;
    QString m_equiField; // the view column whose pairs the grid shows
    int m_calcRow = -1;
    bool m_loading = false;
};
