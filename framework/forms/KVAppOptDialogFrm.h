#pragma once

#include "framework/forms/ZEPHCustomizeDialogFrm.h"

#include <memory>
#include <optional>

class QFormLayout;
class QTabWidget;
class TKVApplicationOptions;

namespace Ui {
class KVAppOptDialog_Frm;
}

/// "Préférences": the application options (TKVApplicationOptions) on a page
/// "Affichage" with the pages "Fiche" (confirmations, field colours, help-list
/// key among "F2" to "F12"), "Liste" (row and sort colours) and "Bureau" (desk
/// background).
///
/// Descendants add pages after "Affichage" to PageControl() and rows to the
/// page "Fiche" through FicheLayout(), and extend SetValuesToControls and
/// SetControlsToValues (calling these last on the way back, since they end
/// with the options' NotifyChange). The controls are named after what they
/// edit (chkConfirmDeleteRecord, cbAscSortColor...).
class TKVAppOptDialog_Frm : public TZEPHCustomizeDialog_Frm
{
    Q_OBJECT
public:
    explicit TKVAppOptDialog_Frm(QWidget *parent = nullptr);
    ~TKVAppOptDialog_Frm() override;

    /// \a StdValue is the TKVApplicationOptions; SpecValue is not used.
    void SetValuesToControls(QObject *StdValue, const QVariant &SpecValue) override;
    /// Writes every control back into the options, then NotifyChange.
    void SetControlsToValues(QObject *StdValue, const QVariant &SpecValue) override;

protected:
    /// The outer pages; "Affichage" is the first.
    QTabWidget *PageControl() const;
    QWidget *DisplayPage() const;
    /// The rows of the page "Fiche" (caption, control).
    QFormLayout *FicheLayout() const;

    /// "...": asks for the background picture, starting in the folder of
    /// \a current with that file selected; nullopt when cancelled.
    virtual std::optional<QString> AskPictureFile(const QString &current);

private:
    static TKVApplicationOptions *OptionsOf(QObject *StdValue);
    void btnDeskBackGroundImageClick();

    std::unique_ptr<Ui::KVAppOptDialog_Frm> m_ui;
};
