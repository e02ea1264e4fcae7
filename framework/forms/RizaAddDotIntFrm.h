#pragma once

#include "platform/core/DateTime.h"

#include <QtWidgets/QDialog>

#include <memory>

namespace rz {
class DataSet;
}
namespace Ui {
class TRizaAddDotInt_Frm;
}

/// "Ajouter une dotation intermédiaire": the date of an intermediate
/// depreciation entry ("Au:", today at first; it may be left empty). "OK" is
/// available only while the date is on or after MinDate (an empty date is
/// 0); an impossible or incomplete date keeps the dialog open with its
/// message. Used by the asset card and the lease card.
class TRizaAddDotInt_Frm : public QDialog
{
    Q_OBJECT
public:
    explicit TRizaAddDotInt_Frm(QWidget *parent = nullptr);
    ~TRizaAddDotInt_Frm() override;

    /// The date typed; null when the box is empty.
    rz::DateTime Date() const;
    void SetDate(rz::DateTime date);
    rz::DateTime MinDate() const { return FMinDate; }
    void SetMinDate(rz::DateTime date);

private:
    void UpdateOK();
    void bbOKClick();

    std::unique_ptr<Ui::TRizaAddDotInt_Frm> m_ui;
    std::unique_ptr<rz::DataSet> m_values; // the one row the date edit writes
    rz::DateTime FMinDate;
};
