#pragma once

#include "accounting/records/RecordEditForm.h"

#include <memory>

class TGlobalDataModule;
class TJournaux_DM;

namespace Ui {
class JournauxFrm;
}

/// The window "Journaux": the journals in a grid sorted by a click on a
/// column title, above the group box "Données " with "Code:" and
/// "Intitulé:". In an integrated folder the journals are read-only and a
/// notice sends the user to the accounting. Help context 2241000.
class TJournaux_Frm : public rz::RecordEditForm
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 2241000;

    /// Does NOT take ownership of \a globals; creates the window's module.
    explicit TJournaux_Frm(TGlobalDataModule &globals, QWidget *parent = nullptr);
    ~TJournaux_Frm() override;

    TJournaux_DM &Journaux_DM() const;

private:
    std::unique_ptr<Ui::JournauxFrm> m_ui;
};
