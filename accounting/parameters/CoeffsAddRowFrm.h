#pragma once

#include "platform/core/DateTime.h"

#include <QtWidgets/QDialog>

#include <memory>

namespace rz {
class DataSet;
}
namespace Ui {
class TCoeffsAddRow_Frm;
}

/// "Ajouter une date": the date from which new coefficients apply, which may
/// be left empty (since the origin). An impossible or incomplete date keeps
/// the dialog open with its message.
class TCoeffsAddRow_Frm : public QDialog
{
    Q_OBJECT
public:
    explicit TCoeffsAddRow_Frm(QWidget *parent = nullptr);
    ~TCoeffsAddRow_Frm() override;

    /// Runs the dialog; true on OK, with the date typed (null when none).
    static bool Execute(QWidget *parent, rz::DateTime &date);

    rz::DateTime Date() const;

private:
    void bbOKClick();

    std::unique_ptr<Ui::TCoeffsAddRow_Frm> m_ui;
    std::unique_ptr<rz::DataSet> m_values; // the one row the date edit writes
};
