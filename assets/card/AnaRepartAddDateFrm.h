#pragma once

#include "platform/core/DateTime.h"

#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class AnaRepartAddDateFrm;
}

/// "Ajouter une répartition": the date a new historical distribution applies
/// to, which must come before the asset's current distribution.
class TAnaRepartAddDate_Frm : public QDialog
{
    Q_OBJECT
public:
    /// \a maxDate: the date of the current distribution (DateAppAnalyt).
    explicit TAnaRepartAddDate_Frm(rz::DateTime maxDate, QWidget *parent = nullptr);
    ~TAnaRepartAddDate_Frm() override;

    rz::DateTime Date() const;
    void SetDate(rz::DateTime date);

private:
    void UpdateOK();

    std::unique_ptr<Ui::AnaRepartAddDateFrm> m_ui;
    rz::DateTime m_maxDate;
};
