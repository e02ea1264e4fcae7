#pragma once

#include <QtWidgets/QDialog>

#include <memory>

class TGlobalDataModule;
class TZEPHReportDiag_DM;
class QComboBox;
class QDateEdit;
class QLineEdit;

namespace Ui {
class ZEPHReportDiag_Frm;
}

/// The selection of a report before it is previewed: the range page of its
/// class (the others hidden), "Sélection" (saved filters and their rows) when
/// asked, "Classement" (saved sorts, three criteria with breaks and page
/// breaks) when asked. OK settles misplaced logic values (and stays open to
/// show them), else builds the report's SQL in the module and closes.
/// Changing page first leaves edit mode on the rows; a refused row keeps the
/// page. "Liste d'aide à la saisie..." (or a double click on a code, date or
/// value) opens the help list of the edited column.
///
/// The range page's widgets of page n are named with n at the end
/// (rbCodeAll0, edCode0, cbTypes0...), the pages being those of
/// rz::reportRangePage.
class TZEPHReportDiag_Frm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 2301000;

    /// Opens the module on the folder of \a globals for \a iClass (raises
    /// EZEPHReportDiag_DM when the folder has no such class).
    TZEPHReportDiag_Frm(TGlobalDataModule &globals, int iClass, const QString &sUserName, const QString &sFilterSQL,
                        bool bOrderTab, bool bSelectTab, QWidget *parent = nullptr);
    ~TZEPHReportDiag_Frm() override;

    TZEPHReportDiag_DM &DM() const { return *m_dm; }
    Ui::ZEPHReportDiag_Frm &ui() const { return *m_ui; }
    /// The range page shown.
    int RangePage() const { return m_page; }

    /// OK: false when the dialog stays open (logic values corrected).
    bool bbOKClick();
    void aAddFilterRowExecute();
    void aDeleteFilterRowExecute();
    void aAddSortRowExecute();
    void aDeleteSortRowExecute();
    void bbSaveFilterClick();
    void bbDeleteFilterClick();
    void bbSaveSortClick();
    void bbDeleteSortClick();
    /// Opens the help list of the edited field.
    void aHelpListExecute();
    /// Enables the save and delete buttons as the filter and sort stand.
    void UpdateButtons();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    template <typename W> W *RangeWidget(const char *name) const;
    void LoadRanges();
    void SaveRanges();
    void UpdateRangeControls();
    void SetupGrids();
    void ShowFilterHeader();
    void ShowSortHeader();
    void FillCodes(QComboBox *combo, const QStringList &codes);
    bool HelpListInto(const QString &column, QString &value);
    void PageChanging(int index);

    std::unique_ptr<Ui::ZEPHReportDiag_Frm> m_ui;
    TZEPHReportDiag_DM *m_dm; // Qt child
    int m_page = -1;
    int m_currentTab = 0;
    bool m_placed = false;
    bool m_loading = false;
    bool m_closing = false;
    QWidget *m_lastEdit = nullptr;
};
