#include "framework/forms/RecodingRizaFrm.h"

#include "ui_RecodingRizaFrm.h"

#include <algorithm>

TRecodingRiza_Frm::TRecodingRiza_Frm(QWidget *parent) : QDialog(parent), m_ui(std::make_unique<Ui::TRecodingRiza_Frm>())
{
    m_ui->setupUi(this);
    m_ui->edCode->setMaxLength(CodeWidth);
    connect(m_ui->edCode, &QLineEdit::textEdited, this, [this](const QString &text) { edCodeChange(text); });
    connect(m_ui->edCode, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_ui->bbOK->setEnabled(!text.isEmpty()); });
    m_ui->bbOK->setEnabled(false);
}

TRecodingRiza_Frm::~TRecodingRiza_Frm() = default;

QString TRecodingRiza_Frm::Code() const
{
    return m_ui->edCode->text();
}

void TRecodingRiza_Frm::edCodeChange(const QString &text)
{
    // Codes are upper case, whatever the keyboard gives; the caret stays
    // where the user types.
    const QString upper = text.toUpper();
    if (upper == text)
        return;
    const int caret = m_ui->edCode->cursorPosition();
    m_ui->edCode->setText(upper.left(CodeWidth));
    m_ui->edCode->setCursorPosition(std::min(caret, int(m_ui->edCode->text().size())));
}
