#include "framework/forms/RecordCard.h"

#include "framework/forms/KVAppOptions.h"
#include "framework/forms/ValidationToolWindow.h"
#include "framework/forms/WindowCommands.h"
#include "framework/forms/ZEPHDataSetUtils.h"
#include "platform/core/Format.h"
#include "platform/data/DataSet.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/SystemColors.h"

#include <QtCore/QScopedValueRollback>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>

namespace rz {

CodeBoxExit codeBoxExit(bool newRecord, bool toValidation, const QString &text, const QString &code)
{
    if (newRecord)
        return CodeBoxExit::Rename;
    if (text == code || toValidation)
        return CodeBoxExit::Stay;
    return CodeBoxExit::Search;
}

RecordCard::RecordCard(QWidget *parent) : TKVMDIChildForm(parent)
{
    // The card's commands keep their keys in its edits (Ctrl+A, Ctrl+M ...).
    new WindowShortcutsFirst(this);
}

RecordCard::~RecordCard() = default;

DataSet *RecordCard::NavigationList() const
{
    return m_browse;
}

void RecordCard::SetCardContent(QWidget *content)
{
    ToolDockHost()->setCentralWidget(content);
}

void RecordCard::SetUpCodeBox(QLineEdit *box)
{
    m_codeBox = box;
    box->installEventFilter(this);
    AddNavigationBox(box, QStringLiteral("Code"));
}

void RecordCard::SetUpNavigation(DataSet *browse, QAction *prior, QAction *next)
{
    m_browse = browse;
    m_prior = prior;
    m_next = next;
}

void RecordCard::AddNavigationBox(QWidget *box, const QString &order)
{
    m_orderBoxes.append({box, order});
    box->installEventFilter(this);
}

void RecordCard::AddNavigationArrows(QAbstractButton *prior, QAbstractButton *next, const QString &order)
{
    const std::pair<QAbstractButton *, QPointer<QAction>> arrows[] = {{prior, m_prior}, {next, m_next}};
    for (const auto &[button, action] : arrows) {
        if (!button || !action)
            continue;
        button->setToolTip(action->text());
        button->setEnabled(action->isEnabled());
        connect(action, &QAction::enabledChanged, button, &QAbstractButton::setEnabled);
        // The order is chosen as the mouse goes down, before the move.
        connect(button, &QAbstractButton::pressed, this,
                guarded([this, order] { SortClientDataSetKeepRecord(m_browse, order); }));
        connect(button, &QAbstractButton::clicked, action, [action = action] {
            if (action && action->isEnabled())
                action->trigger();
        });
    }
}

ValidationToolWindow *RecordCard::CreateValidToolWindow(QAction *ok, QAction *cancel, QAction *help,
                                                        Qt::DockWidgetArea area)
{
    m_validToolWindow = new ValidationToolWindow(ok, cancel, help, ToolDockHost());
    AddValidToolWindow(m_validToolWindow, area);
    return m_validToolWindow;
}

void RecordCard::ShowRecordCaption(const QString &format, const QString &code, const QString &label)
{
    setWindowTitle(Format(format, {code, label}));
    if (m_codeBox)
        m_codeBox->setText(code);
}

void RecordCard::PaintCodeBoxRequired()
{
    const TKVApplicationOptions *options = GetKVApplicationOptions();
    if (!m_codeBox || !options)
        return;
    QPalette palette = m_codeBox->palette();
    palette.setColor(QPalette::Base, colorFromTColor(options->RequiredFieldsColor(), palette));
    m_codeBox->setPalette(palette);
}

void RecordCard::FocusWithoutCodeBoxExit(QWidget *widget)
{
    const QScopedValueRollback<bool> quiet(m_inCodeBoxExit, true);
    widget->setFocus(Qt::OtherFocusReason);
}

void RecordCard::MoveInOrder(const QString &order, bool forward)
{
    if (!m_browse)
        return;
    SortClientDataSetKeepRecord(m_browse, order);
    QAction *move = forward ? m_next : m_prior;
    if (move && move->isEnabled())
        move->trigger();
}

void RecordCard::CodeBoxExitHandler()
{
    if (!m_codeBox || m_inCodeBoxExit)
        return;
    // What it runs may show boxes that take the focus: it does not run again meanwhile.
    const QScopedValueRollback<bool> running(m_inCodeBoxExit, true);
    const QString text = m_codeBox->text();
    const QWidget *to = QApplication::focusWidget();
    const bool toValidation =
        m_validToolWindow && to && (to == m_validToolWindow->okButton() || to == m_validToolWindow->cancelButton());
    switch (codeBoxExit(IsNewRecord(), toValidation, text, RecordCode())) {
    case CodeBoxExit::Rename:
        RenameRecord(text);
        break;
    case CodeBoxExit::Stay:
        break;
    case CodeBoxExit::Search:
        if (MoveToRecord(text)) {
            if (m_codeBox)
                m_codeBox->setText(RecordCode()); // as the record spells it
            break;
        }
        if (CanInsertRecord())
            StartRecord(text);
        else if (m_codeBox)
            m_codeBox->setText(RecordCode()); // nowhere to go: the box shows the record again
        break;
    }
}

void RecordCard::ExitCodeBoxIfFocused()
{
    if (m_codeBox && m_codeBox->hasFocus())
        CodeBoxExitHandler();
}

bool RecordCard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers();
        if ((mods & Qt::ControlModifier) && (mods & Qt::KeypadModifier) &&
            (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus)) {
            for (const auto &[box, order] : std::as_const(m_orderBoxes)) {
                if (box == watched) {
                    const bool forward = key->key() == Qt::Key_Plus;
                    runGuarded([&, order = order] { MoveInOrder(order, forward); });
                    return true;
                }
            }
        }
        if (watched == m_codeBox && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            runGuarded([this] { CodeBoxExitHandler(); });
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == m_codeBox) {
        // Leaving the box for another control of the card; a box or a menu
        // that comes up, or another window, leaves it as it is.
        const auto *focus = static_cast<QFocusEvent *>(event);
        const QWidget *to = QApplication::focusWidget();
        if (focus->reason() != Qt::ActiveWindowFocusReason && focus->reason() != Qt::PopupFocusReason && to &&
            isAncestorOf(to))
            runGuarded([this] { CodeBoxExitHandler(); });
    }
    return TKVMDIChildForm::eventFilter(watched, event);
}

} // namespace rz
