#pragma once

#include <QtWidgets/QDialog>

#include <memory>

class TVazor_DM;
class TZEPHDataSetEdit;
class TZEPHDataSetPost;
class TZEPHDataSetCancel;
namespace Ui {
class TDuplicationRiza_Frm;
}

/// "Duplication": the numbering and the target masks of the copies of the
/// current asset's family, over the module's JvMdDupHeader and
/// JvMdDupDetail (filled at creation by InitCloneFrm). "Dupliquer" posts
/// both tables, asks for confirmation and makes the copies; it closes with
/// OK once they are made, and stays open on a failure, which it shows. The
/// card sets the caption ("Dupliquer [%s] [%s]").
class TDuplicationRiza_Frm : public QDialog
{
    Q_OBJECT
public:
    /// The asset card's help context: duplicating is one of its commands.
    static constexpr int HelpContext = 2210000;

    /// \a module: not owned, outlives the dialog.
    explicit TDuplicationRiza_Frm(TVazor_DM &module, QWidget *parent = nullptr);
    ~TDuplicationRiza_Frm() override;

    /// The identifiers of the assets the last "Dupliquer" made.
    const QList<int> &Created() const { return m_created; }

private:
    void bbDupliquerClick();
    /// "Modifier" shows while the row is browsed, "Valider" and "Annuler"
    /// while it is edited.
    void UpdateButtons();

    std::unique_ptr<Ui::TDuplicationRiza_Frm> m_ui;
    TVazor_DM &m_module;
    TZEPHDataSetEdit *aModifier = nullptr;     // owned by the dialog
    TZEPHDataSetPost *aValider = nullptr;      // owned by the dialog
    TZEPHDataSetCancel *aAnnulerDet = nullptr; // owned by the dialog
    QList<int> m_created;
};
