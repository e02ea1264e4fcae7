#include "platform/ui/PercentEdit.h"

#include "platform/core/MessageBox.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QValidator>

#include <algorithm>

namespace rz {

namespace {

constexpr std::int64_t kHundredth = Currency::Scale / 100;

/// Rounds to two decimals, half away from zero, then keeps 0..99.99.
Currency bounded(Currency value)
{
    std::int64_t ticks = value.ticks();
    const std::int64_t rest = ticks % kHundredth;
    ticks -= rest;
    if (rest >= kHundredth / 2)
        ticks += kHundredth;
    else if (rest <= -kHundredth / 2)
        ticks -= kHundredth;
    return std::clamp(Currency::fromTicks(ticks), Currency(), PercentEdit::maximum());
}

} // namespace

const QString PercentEdit::RangeMessage =
    QStringLiteral("Le pourcentage doit être compris entre 0 et 99,99, avec deux décimales au plus.");

PercentEdit::PercentEdit(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(5);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Up to two digits, then a separator and up to two decimals.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}([.,]\\d{0,2})?")), this));
    connect(this, &QLineEdit::editingFinished, this, &PercentEdit::normalize);
    connect(this, &QLineEdit::inputRejected, this, &PercentEdit::inputRejected);
}

void PercentEdit::inputRejected()
{
    // The box shows once the key is handled, not from inside it; keys refused
    // meanwhile (a key held down) share it.
    if (m_warningPending)
        return;
    m_warningPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_warningPending = false;
            showMessage(MessageIcon::Error, RangeMessage);
        },
        Qt::QueuedConnection);
}

Currency PercentEdit::value() const
{
    Currency parsed;
    if (!Currency::tryParse(text().trimmed(), parsed))
        return {};
    return bounded(parsed);
}

void PercentEdit::setValue(Currency v) { setText(textOf(v)); }

QString PercentEdit::textOf(Currency v)
{
    const Currency shown = bounded(v);
    return shown.isZero() ? QString() : shown.toFrench(2, false);
}

void PercentEdit::normalize()
{
    const QString shown = textOf(value());
    if (shown != text())
        setText(shown);
}

} // namespace rz
