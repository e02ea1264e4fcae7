#pragma once

#include "framework/forms/KVAppOptDialogFrm.h"

#include <QtCore/QStringList>

#include <memory>

class TGlobalDataModule;

namespace Ui {
class OPRAppOptDialog_Frm;
}

/// "Préférences" of the asset program: the application options, the check
/// box of the card tabs' pictures on the page "Fiche", and the folder's own
/// preferences, which the global data module keeps, on the pages "Fiche
/// Immobilisation" (VAT, templates, tax type, grouping captions, colours of
/// the annuities), "Devise" (currency and number of decimals) and
/// "Analytique" (the accounting's settings, shown only, in an integrated
/// folder). The folder's pages show only while a folder is open.
///
/// The number of decimals may be changed only in an independent folder with
/// no closed financial year, and while no form that holds amounts of the
/// current precision is open (the ceilings always; the leases and the asset
/// card while the folder holds none, as they may be creating the first one).
///
/// OK stores the folder's preferences first and adopts them only once they
/// are stored; a failure, or a blank currency code, keeps the dialog open
/// with what was typed.
class TOPRAppOptDialog_Frm : public TKVAppOptDialog_Frm
{
    Q_OBJECT
public:
    /// Does NOT take ownership of \a module, which must outlive the dialog.
    explicit TOPRAppOptDialog_Frm(TGlobalDataModule &module, QWidget *parent = nullptr);
    ~TOPRAppOptDialog_Frm() override;

    /// The base part, then the folder's preferences read again from the folder.
    void SetValuesToControls(QObject *StdValue, const QVariant &SpecValue) override;
    /// Stores the folder's preferences, then the base part (ending with the
    /// options' NotifyChange).
    void SetControlsToValues(QObject *StdValue, const QVariant &SpecValue) override;

    /// Shows the page at \a index: 0 "Affichage", 1 "Fiche Immobilisation"
    /// (when shown; else "Affichage").
    void ActivatePage(int index);

    /// The words naming the open forms that block a change of decimals
    /// (" plafonds", " crédits-bails", " immobilisations"), in that order.
    QStringList BlockingForms() const;
    /// The warning of the page "Devise" for the blocking forms \a words: the
    /// standing warning when there are none.
    static QString DecimalsWarning(const QStringList &words);

private:
    bool FolderPagesShown() const;
    /// Puts a folder page into the page control, in its place, or takes it out.
    void SetPageShown(QWidget *page, bool shown);
    /// True while \a page is one of the page control's pages.
    bool PageShown(QWidget *page) const;
    /// Refuses what cannot be stored, on the page that shows it.
    void CheckControls();

    TGlobalDataModule &m_module;
    std::unique_ptr<Ui::OPRAppOptDialog_Frm> m_ui;
};
