#pragma once

#include "accounting/records/RecordEditForm.h"

#include <memory>

class TGlobalDataModule;
class TPlafonds_DM;

namespace Ui {
class PlafondsFrm;
}

/// The window "Plafonds": the ceilings (Catégorie, date of application,
/// amount) in a grid sorted by a click on a column title, above the group
/// box "Données " with the list of types, the date and the amount in the
/// folder's decimals. Help context 2243000.
class TPlafonds_Frm : public rz::RecordEditForm
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 2243000;

    /// Does NOT take ownership of \a globals; creates the window's module.
    explicit TPlafonds_Frm(TGlobalDataModule &globals, QWidget *parent = nullptr);
    ~TPlafonds_Frm() override;

    TPlafonds_DM &Plafonds_DM() const;

private:
    std::unique_ptr<Ui::PlafondsFrm> m_ui;
};
