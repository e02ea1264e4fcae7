#pragma once

#include <QtWidgets/QDialog>

#include <memory>

class QListWidget;
class TZEPHFullList_Frm;

namespace Ui {
class ZEPHFullListColumns_Frm;
}

/// "Gestion des colonnes": the shown columns of a list in grid order and the
/// hidden ones in alphabetical order, each by its title; entries move from
/// one list to the other, and a shown column up or down. OK hides the hidden
/// columns and places the shown ones in their order. The lists are lbShown and
/// lbHidden; bbHide, bbShow, bbUp, bbDown and bbSelectAll act on them.
class TZEPHFullListColumns_Frm : public QDialog
{
    Q_OBJECT
public:
    /// Runs the dialog over \a list's grid; true when it closed with OK (the
    /// columns are then laid out).
    static bool Execute(TZEPHFullList_Frm &list);

    explicit TZEPHFullListColumns_Frm(TZEPHFullList_Frm &list);
    ~TZEPHFullListColumns_Frm() override;

    /// Moves the selected entries of the shown list to the hidden one (\a hide)
    /// or back.
    void MoveSelected(bool hide);
    /// Moves the selected shown column up (-1) or down (+1).
    void MoveShown(int step);
    /// Selects every entry of the list that has the focus (the shown one by default).
    void SelectAll();
    /// Lays the grid out as the two lists say.
    void ApplyToGrid();

protected:
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Fill();
    void UpdateButtons();
    QString PlacementPath() const;

    TZEPHFullList_Frm &m_list;
    std::unique_ptr<Ui::ZEPHFullListColumns_Frm> m_ui;
    QListWidget *m_lastFocused = nullptr;
};
