#pragma once

#include "assets/batch/ImportBiensDM.h"
#include "framework/forms/BatchWizard.h"

#include <functional>
#include <memory>

class QComboBox;

namespace rz {
class ProfileStore;
struct ImportProfile;
} // namespace rz

namespace Ui {
class ImportBiensIntro;
class ImportBiensProfil;
class ImportBiensFormats;
class ImportBiensColumns;
class ImportBiensEqui;
} // namespace Ui

/// "Importation d'immobilisations": the profile and the file, the formats
/// of numbers, dates and flags, the asset columns fed by the file's
/// columns, the equivalences of file values, then the run. Profiles are
/// kept in "Riza.imp" in the program's folder.
class TImportBiens_Frm : public rz::BatchWizard
{
    Q_OBJECT
public:
    /// The selection pages, in order; the log page follows them.
    enum Page { PageIntro = 0, PageProfil, PageFormats, PageColumns, PageEqui, PageTraitement };
    /// The columns of the match grid: the asset column's name, what it
    /// holds with its unit, the file column feeding it.
    enum MatchColumn { MatchNameColumn = 0, MatchCaptionColumn, MatchFileColumn, MatchColumnCount };

    /// \a globalData: the connected folder (not owned, outlives the form).
    explicit TImportBiens_Frm(TGlobalDataModule &globalData, QWidget *parent = nullptr);
    ~TImportBiens_Frm() override;

    TImportBiens_DM &DataModule() const { return *FDataModule; }

    int JvWizardSelectNextPage(int from, int to) override;

    /// Loads the profile whose code is typed, matched without case (nothing
    /// when no profile has that code).
    void LoadProfile();
    void SaveProfile();
    void DeleteProfile();
    /// The match grid shows the match list again.
    void FillMatchGrid();
    /// The equivalence grid's pairs stored into the current column's lists.
    void CheckEquiSaved();
    /// Shows the pairs of the column of row \a row of the match list.
    void ShowEquivalences(int row);
    /// The pick list of the current column's stored values.
    QStringList PickList() const;
    /// A pair for each distinct file value of the column without one, the
    /// replacement proposed being the reference the value stands for
    /// (TImportBiens_DM::Match::matchingRef) when there is one.
    void LoadEquiValues();
    /// "Voir le contenu du fichier d'import...": the file table, each column
    /// captioned with the asset columns it feeds.
    void ViewImportFile();
    /// Adds the pair "<Autres valeurs>".
    void DefineOtherValues();
    /// Asks the label of "<Nouvelle valeur>" (\a value: the previous one on
    /// entry); false when the user gave none. Tests answer in its place.
    using NewValueAsker = std::function<bool(const QString &field, QString &value)>;
    void SetNewValueAsker(NewValueAsker asker) { m_askNewValue = std::move(asker); }

protected:
    void process() override;

private:
    void FormCreate();
    void ReadProfileList();
    rz::ImportProfile ProfileFromControls() const;
    QChar FieldSeparator() const;
    QChar QuoteCharacter() const;
    void equiDestChosen(QComboBox *combo, const QString &previous);
    void fillEquiFieldList();

    std::unique_ptr<TImportBiens_DM> FDataModule;
    std::unique_ptr<rz::ProfileStore> m_store;
    std::unique_ptr<Ui::ImportBiensIntro> m_intro;
    std::unique_ptr<Ui::ImportBiensProfil> m_profil;
    std::unique_ptr<Ui::ImportBiensFormats> m_formats;
    std::unique_ptr<Ui::ImportBiensColumns> m_columns;
    std::unique_ptr<Ui::ImportBiensEqui> m_equi;
    NewValueAsker m_askNewValue;
    int m_equiRow = -1; // the match row whose pairs the grid shows
    // The parameters of the file last read.
    bool m_fileRead = false;
    QString m_readName;
    QChar m_readSep, m_readQuote;
    bool m_readHeader = false;
};
