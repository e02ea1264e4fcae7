#include "framework/forms/RecordCard.h"

#include "framework/forms/KVAppOptions.h"
#include "framework/forms/RecodingRizaFrm.h"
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
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace rz {

namespace {

/// A page's scroll area asking for its whole form: the card opens at its
/// natural size where the desk has room, and scrolls where it has not.
class PageScroll : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        return widget() ? widget()->sizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
    }
};

} // namespace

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

void RecordCard::ScrollTabPages(QTabWidget *pages)
{
    for (int i = 0; i < pages->count(); ++i) {
        QWidget *page = pages->widget(i);
        QLayout *content = page->layout();
        if (!content)
            continue;
        // The page's layout and its controls move onto the scrolled form.
        auto *form = new QWidget;
        form->setObjectName(page->objectName() + QStringLiteral("Form"));
        form->setLayout(content);
        auto *area = new PageScroll;
        area->setObjectName(page->objectName() + QStringLiteral("Scroll"));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setWidget(form);
        // The page's colour shows behind the form, as before.
        area->viewport()->setAutoFillBackground(false);
        form->setAutoFillBackground(false);
        auto *box = new QVBoxLayout(page);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(area);
    }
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

void RecordCard::SetUpRecord(DataSet *record)
{
    m_record = record;
}

DataSet *RecordCard::Record() const
{
    return m_record;
}

bool RecordCard::HasRecord() const
{
    return m_record && m_record->isActive() && (!m_record->isEmpty() || m_record->state() == DataSetState::Insert);
}

void RecordCard::ShowRecordCaption(const QString &format)
{
    const bool record = HasRecord();
    ShowRecordCaption(format, record ? m_record->fieldByName(QStringLiteral("Code")).asString() : QString(),
                      record ? m_record->fieldByName(QStringLiteral("Intitulé")).asString() : QString());
}

bool RecordCard::IsNewRecord() const
{
    if (!m_record || !m_record->isActive())
        return false;
    return m_record->state() == DataSetState::Insert ||
           (!m_record->isEmpty() && m_record->updateStatus() == UpdateStatus::Inserted &&
            m_record->hasPendingChanges());
}

QString RecordCard::RecordCode() const
{
    return HasRecord() ? m_record->fieldByName(QStringLiteral("Code")).asString() : QString();
}

void RecordCard::RenameRecord(const QString &code)
{
    if (!m_record)
        return;
    if (m_record->state() != DataSetState::Insert && m_record->state() != DataSetState::Edit)
        m_record->edit();
    m_record->fieldByName(QStringLiteral("Code")).setAsString(code);
}

bool RecordCard::RecodeRecord()
{
    ExitCodeBoxIfFocused();
    if (!m_record || !HasRecord())
        return false;
    TRecodingRiza_Frm dialog(this);
    dialog.setWindowTitle(Format(QStringLiteral("Recoder [%s] [%s]"),
                                 {RecordCode(), m_record->fieldByName(QStringLiteral("Intitulé")).asString()}));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (m_codeBox)
        m_codeBox->setText(dialog.Code());
    m_record->edit();
    m_record->fieldByName(QStringLiteral("Code")).setAsString(dialog.Code());
    return true;
}

void RecordCard::aListeAideExecute()
{
    if (DBLineEdit *edit = FocusedAccountEditor()) {
        if (m_helpLists.chooseAccount)
            m_helpLists.chooseAccount(*edit);
        return;
    }
    if (m_helpLists.records)
        m_helpLists.records(m_codeBox ? m_codeBox->text().trimmed() : QString());
}

DBLineEdit *RecordCard::FocusedAccountEditor() const
{
    return m_helpLists.focusedAccountEditor ? m_helpLists.focusedAccountEditor() : nullptr;
}

void RecordCard::UMShowForm(qint32 WParam, qint32 LParam)
{
    SelectRecord(WParam);
    switch (LParam) {
    case 1:
        aAjouterExecute();
        break;
    case 2:
        aSupprimerExecute();
        break;
    case 3:
        aDupliquerExecute();
        break;
    default:
        break;
    }
    UpdateCommands();
}

bool RecordCard::MoveToRecord(const QString &code)
{
    return m_browse && m_browse->locate(QStringLiteral("Code"), code, CaseInsensitive);
}

bool RecordCard::CanInsertRecord() const
{
    return m_record && m_record->isActive() && !m_record->isReadOnly();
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
    for (QWidget *w = widget->parentWidget(); w && w != this; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w))
            area->ensureWidgetVisible(widget);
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
