#pragma once

#include <QtWidgets/QDialog>

#include <memory>

class TZEPHFullList_Frm;

namespace rz {
class DBGrid;
class DataSet;
} // namespace rz

namespace Ui {
class ZEPHFullListClassicFilter_Frm;
}

/// "Filtre": the rows of a list's classic filter, one line each: the column
/// (by title, in alphabetical order), the operator, the value and the
/// connector to the next line. A line is checked before it is kept (see
/// checkListFilterRow); a refused line stays in edit. "Liste d'aide à la
/// saisie..." fills the value from the value help list of the column, when
/// the list has one. OK settles the connectors (the last line none, the
/// others "Et" when empty) and, when it had to change one, stays open to
/// show it; a second OK closes. The dialog edits the window's filter rows
/// in place: Annuler leaves them as edited until the profile is applied again.
/// The lines are in the grid dbgRows; the actions aAddRow, aDeleteRow and
/// aHelpList have their buttons bbAddRow, bbDeleteRow and bbHelpList.
class TZEPHFullListClassicFilter_Frm : public QDialog
{
    Q_OBJECT
public:
    /// Runs the dialog over \a list's filter rows; true when it closed with OK.
    static bool Execute(TZEPHFullList_Frm &list);

    explicit TZEPHFullListClassicFilter_Frm(TZEPHFullList_Frm &list);
    ~TZEPHFullListClassicFilter_Frm() override;

    rz::DataSet &Rows() const;

    /// Leaves edit mode (the line is checked) and appends a line.
    void aAddRowExecute();
    /// Cancels a line being added, else deletes the current one.
    void aDeleteRowExecute();
    /// Opens the value help list of the current line's column.
    void aHelpListExecute();
    /// OK: see the class comment. False when the dialog stays open.
    bool bbOKClick();

    /// The column of the grid for a field of the rows ("FieldName", "Operateur"...).
    int ColumnOf(const QString &fieldName) const;

protected:
    void done(int result) override;
    void reject() override;

private:
    void ClearHooks();
    QString PlacementPath() const;

    TZEPHFullList_Frm &m_list;
    std::unique_ptr<Ui::ZEPHFullListClassicFilter_Frm> m_ui;
};
