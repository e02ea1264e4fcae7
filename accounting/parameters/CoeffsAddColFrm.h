#pragma once

#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class TCoeffsAddCol_Frm;
}

/// "Ajouter une durée": a duration bound typed as years (0 to 999) and
/// months (0 to 11).
class TCoeffsAddCol_Frm : public QDialog
{
    Q_OBJECT
public:
    explicit TCoeffsAddCol_Frm(QWidget *parent = nullptr);
    ~TCoeffsAddCol_Frm() override;

    /// Runs the dialog; true on OK, with the bound in months (0: beyond).
    static bool Execute(QWidget *parent, int &months);

    /// Years × 12 + months.
    int Months() const;

private:
    std::unique_ptr<Ui::TCoeffsAddCol_Frm> m_ui;
};
