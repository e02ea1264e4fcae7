#pragma once

#include "accounting/records/RecordEditForm.h"

#include <memory>

class QPushButton;
class TGlobalDataModule;
class TSocieteKV_DM;
class TSociete_DM;

namespace Ui {
class SocieteFrm;
}

namespace rz {

/// What the two company windows share: the one record in the group box
/// "Données " (name, SIRET, APE, VAT number, capital, the head office's
/// address, telephones), "Modifier la société" (Ctrl+M), and no command to
/// add or delete a company. While the record is edited, "OK" and "Annuler"
/// stand where "Modifier la société" and "Fermer" stand at rest.
class CompanyForm : public RecordEditForm
{
    Q_OBJECT
public:
    ~CompanyForm() override;

    QPushButton *editButton() const { return m_editButton; }

protected:
    /// Takes ownership of \a module. \a fields gives, in the order of the
    /// edits (TypeSociété, RaisonSociale, SIREN, SIRET, NAF, NIF, Capital,
    /// Adresse1 to 3, CodePostal, Ville, Pays, Téléphone, Télécopie, Telex),
    /// the column each one shows.
    CompanyForm(RecordEditModule *module, const QStringList &fields, QWidget *parent);

    void aButtVisibleUpdate() override;
    void showEvent(QShowEvent *event) override;

    Ui::SocieteFrm &ui() const { return *m_ui; }

private:
    std::unique_ptr<Ui::SocieteFrm> m_ui;
    QPushButton *m_editButton = nullptr; // Qt child
};

} // namespace rz

/// The window "Société" of an independent folder: the folder's company,
/// created by its first edit.
class TSociete_Frm : public rz::CompanyForm
{
    Q_OBJECT
public:
    /// Does NOT take ownership of \a globals; creates the window's module.
    explicit TSociete_Frm(TGlobalDataModule &globals, QWidget *parent = nullptr);

    TSociete_DM &Societe_DM() const;
};

/// The window "Société" of an integrated folder: the accounting's company,
/// read-only, with the notice that sends the user to the accounting.
class TSocieteKV_Frm : public rz::CompanyForm
{
    Q_OBJECT
public:
    /// Does NOT take ownership of \a globals; creates the window's module.
    explicit TSocieteKV_Frm(TGlobalDataModule &globals, QWidget *parent = nullptr);

    TSocieteKV_DM &SocieteKV_DM() const;
};
