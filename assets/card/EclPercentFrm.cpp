/*
 * Reads and filters the percentage typed in the split dialog, and shows that dialog at a chosen
 * screen point. The event filter on the edit lets through only digits and a single decimal
 * separator, as splitPercentKeyAccepted decides. Percent reads the edit's text through
 * splitPercentOf. EclPercentQuery runs the dialog modally and hands the value back only when it is
 * accepted.
 */
#include "assets/card/EclPercentFrm.h"

#include "framework/forms/ZEPHFormsUtils.h"
#include "platform/core/Currency.h"
#include "platform/core/FormatSettings.h"
#include "ui_EclPercentFrm.h"

#include <QtGui/QKeyEvent>

namespace rz {

double splitPercentOf(const QString &text)
{
    // Text that does not parse, blank included, gives 0, the same result as a typed zero.
    Currency percent;
    if (!Currency::tryParse(text.trimmed(), percent))
        return 0;
    return percent.toDouble();
}

// With a comma separator and the text "12,", a typed "5" passes as a digit while another "," is
// refused.
bool splitPercentKeyAccepted(const QString &text, QChar typed)
{
    if (typed.isDigit())
        return true;
    const QChar separator = currentFormatSettings().decimalSeparator;
    return typed == separator && !text.contains(separator);
}

} // namespace rz

TEclPercentFrm::TEclPercentFrm(QWidget *parent) : QDialog(parent), m_ui(std::make_unique<Ui::TEclPercentFrm>())
{
    m_ui->setupUi(this);
    m_ui->edPercent->installEventFilter(this);
}

TEclPercentFrm::~TEclPercentFrm() = default;

double TEclPercentFrm::Percent() const
{
    return rz::splitPercentOf(m_ui->edPercent->text());
}

bool TEclPercentFrm::eventFilter(QObject *watched, QEvent *event)
{
    // Only characters are filtered: the caret keys, Delete, Enter and Escape
    // keep their use.
    if (watched == m_ui->edPercent && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->text();
        // Backspace counts as a character here. Ctrl combinations skip the filter.
        const bool character = key->key() == Qt::Key_Backspace || (typed.size() == 1 && typed.at(0).isPrint());
        // Returning true drops the key: Backspace always, and any other printable character that
        // splitPercentKeyAccepted refuses.
        if (character && !(key->modifiers() & Qt::ControlModifier) &&
            (key->key() == Qt::Key_Backspace || !rz::splitPercentKeyAccepted(m_ui->edPercent->text(), typed.at(0))))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool EclPercentQuery(const QPoint &point, double &percent, QWidget *parent)
{
    TEclPercentFrm dialog(parent);
    // Sized first, so the size is known when the dialog is moved to the point and then fitted to
    // the desktop.
    dialog.adjustSize();
    dialog.move(point);
    FitFormToDesktop(&dialog, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    percent = dialog.Percent();
    return true;
}
