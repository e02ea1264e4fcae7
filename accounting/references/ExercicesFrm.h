#pragma once

#include "accounting/records/RecordEditForm.h"

#include <memory>

class TExercices_DM;
class TGlobalDataModule;

namespace Ui {
class ExercicesFrm;
}

/// The window "Exercices": the years in start order (Début, Fin, Clos,
/// Durée) above the group box "Données " with "Du:", "au:", "Clos" and
/// "Note:". A closed year is read-only; "Ajouter" stays available on it.
///
/// The window closes once its years are saved and form one chain; over a
/// broken chain it asks whether to create the years in between ("Oui" mends
/// them) and stays open, so that the user sees the years. As it closes, the
/// annuities without a year are attached again and a change of dates that
/// annuities depend on is told. Help context 2230000.
class TExercices_Frm : public rz::RecordEditForm
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 2230000;

    /// Does NOT take ownership of \a globals; creates the window's module.
    explicit TExercices_Frm(TGlobalDataModule &globals, QWidget *parent = nullptr);
    ~TExercices_Frm() override;

    TExercices_DM &Exercices_DM() const;

    bool FormCloseQuery() override;

private:
    std::unique_ptr<Ui::ExercicesFrm> m_ui;
};
