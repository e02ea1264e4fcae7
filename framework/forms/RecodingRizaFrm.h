#pragma once

#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class TRecodingRiza_Frm;
}

/// "Recoder l'immobilisation": the new code of a record ("Nouveau code:",
/// upper case, at most CodeWidth characters). "OK" is available only while
/// the code is not empty. The caller sets the caption and reads Code()
/// after OK. Used by the asset card and the leased goods card.
class TRecodingRiza_Frm : public QDialog
{
    Q_OBJECT
public:
    /// The width of the codes the dialog gives.
    static constexpr int CodeWidth = 20;

    explicit TRecodingRiza_Frm(QWidget *parent = nullptr);
    ~TRecodingRiza_Frm() override;

    /// The code typed, upper case.
    QString Code() const;

private:
    void edCodeChange(const QString &text);

    std::unique_ptr<Ui::TRecodingRiza_Frm> m_ui;
};
