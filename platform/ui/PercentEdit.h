#pragma once

#include "platform/core/Currency.h"

#include <QtWidgets/QLineEdit>

namespace rz {

/// An edit for a percentage from 0 to 99.99: two decimals at most, five
/// characters at most, a comma or a point as the separator. It shows the value
/// with a decimal comma and two decimals ("19,60"), and nothing for 0. What
/// cannot be typed (a third digit before the separator, as in "250", a third
/// decimal, a letter) is refused with the box RangeMessage, not dropped
/// unseen.
class PercentEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit PercentEdit(QWidget *parent = nullptr);

    static Currency maximum() { return Currency::fromTicks(999900); }
    /// "Le pourcentage doit être compris entre 0 et 99,99, avec deux décimales au plus."
    static const QString RangeMessage;

    /// The typed value; 0 when the edit is empty.
    Currency value() const;
    /// Shows \a value rounded to two decimals (half away from zero) and kept
    /// within 0..99.99.
    void setValue(Currency value);

    /// The text shown for \a value ("" for 0).
    static QString textOf(Currency value);

private:
    void normalize();
    void inputRejected();

    bool m_warningPending = false;
};

} // namespace rz
