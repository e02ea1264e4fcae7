#include "platform/ui/Ribbon.h"

#include "platform/ui/ActionHint.h"

#include <QtCore/QEvent>
#include <QtGui/QAction>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

namespace rz {

namespace {

// Sizes in pixels.
constexpr int IconSize = 32;
constexpr int ButtonMinimumWidth = 64;
// The widest caption a button shows, in average characters of its font.
constexpr int CaptionMaximumCharacters = 28;

const char *const kRibbonStyle = R"(
rz--Ribbon { background: palette(window); }
rz--RibbonPage { background: #f7f9fc; border-top: 1px solid #b6c3d6; border-bottom: 1px solid #b6c3d6; }
rz--RibbonGroup { border: none; border-right: 1px solid #c9d3e2; }
rz--RibbonGroup QLabel#GroupCaption { color: #44546a; }
rz--RibbonGroup QToolButton { padding: 2px 4px; }
QToolButton#ApplicationButton { background: #2b579a; color: white; font-weight: bold; border: none;
                                 padding: 3px 14px; border-top-left-radius: 3px; border-top-right-radius: 3px; }
QToolButton#ApplicationButton:hover { background: #3c6fbc; }
QToolButton#ApplicationButton::menu-indicator { image: none; }
)";

} // namespace

// ---- RibbonGroup ----

RibbonGroup::RibbonGroup(const QString &caption, QWidget *parent) : QFrame(parent)
{
    setObjectName(caption);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(0);
    m_row = new QHBoxLayout;
    m_row->setSpacing(2);
    column->addLayout(m_row, 1);
    m_caption = new QLabel(caption, this);
    m_caption->setObjectName(QStringLiteral("GroupCaption"));
    m_caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    column->addWidget(m_caption);
}

QString RibbonGroup::caption() const
{
    return m_caption->text();
}

QToolButton *RibbonGroup::addAction(QAction *action)
{
    auto *button = new QToolButton(this);
    button->setObjectName(action->objectName());
    bind(button, action);
    return button;
}

QToolButton *RibbonGroup::addDropDown(QAction *holder, const QList<QAction *> &items)
{
    auto *menu = new QMenu(this);
    for (QAction *item : items)
        menu->addAction(item);
    auto *button = new QToolButton(this);
    button->setObjectName(holder->objectName());
    bind(button, holder);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

void RibbonGroup::bind(QToolButton *button, QAction *action)
{
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(IconSize, IconSize));
    button->setAutoRaise(true);
    button->setMinimumWidth(ButtonMinimumWidth);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_row->addWidget(button);
    m_buttons.append(button);
    // The button takes caption, icon and state from its action itself; the
    // rich tooltip and the visibility follow here, after it.
    connect(action, &QAction::changed, button, [this, button, action] { sync(button, action); });
    sync(button, action);
}

void RibbonGroup::sync(QToolButton *button, QAction *action)
{
    // A caption that holds a name of the user's (the folder closed by
    // "Fermer ...") is cut short, whole in the tooltip: the button keeps its
    // width and the buttons after it stay where the mouse expects them.
    const QFontMetrics metrics(button->font());
    const QString shown =
        metrics.elidedText(action->iconText(), Qt::ElideRight, metrics.averageCharWidth() * CaptionMaximumCharacters);
    if (button->text() != shown)
        button->setText(shown);
    button->setToolTip(richToolTip(action->text(),
                                   actionHint(action).isEmpty() ? action->statusTip() : actionHint(action),
                                   actionPicture(action)));
    if (button->isHidden() == action->isVisible())
        button->setVisible(action->isVisible());
    updateVisibility();
}

QToolButton *RibbonGroup::buttonOf(const QAction *action) const
{
    for (QToolButton *button : m_buttons)
        if (button->defaultAction() == action)
            return button;
    return nullptr;
}

void RibbonGroup::setHint(const QString &hint)
{
    m_hint = hint;
    setToolTip(hint);
    m_caption->setToolTip(hint);
}

void RibbonGroup::updateVisibility()
{
    const bool any = std::any_of(m_buttons.cbegin(), m_buttons.cend(),
                                 [](const QToolButton *b) { return b->defaultAction()->isVisible(); });
    if (isHidden() == any)
        setVisible(any);
}

// ---- RibbonPage ----

RibbonPage::RibbonPage(const QString &caption, int tag, QWidget *parent)
    : QWidget(parent), m_caption(caption), m_tag(tag)
{
    setObjectName(plainCaption(caption));
    setAttribute(Qt::WA_StyledBackground);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(2, 2, 2, 2);
    m_row->setSpacing(0);
    m_row->addStretch(1);
}

RibbonGroup *RibbonPage::addGroup(const QString &caption)
{
    auto *group = new RibbonGroup(caption, this);
    m_row->insertWidget(m_row->count() - 1, group);
    m_groups.append(group);
    return group;
}

void RibbonPage::clear()
{
    for (const QPointer<RibbonGroup> &group : std::as_const(m_groups))
        delete group.data();
    m_groups.clear();
}

QList<RibbonGroup *> RibbonPage::groups() const
{
    // A builder of the page may free its groups itself.
    QList<RibbonGroup *> live;
    for (const QPointer<RibbonGroup> &group : m_groups)
        if (group)
            live.append(group.data());
    return live;
}

// ---- Ribbon ----

Ribbon::Ribbon(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Ribbon"));
    setStyleSheet(QString::fromUtf8(kRibbonStyle));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(2, 0, 2, 0);
    top->setSpacing(4);
    m_appButton = new QToolButton(this);
    m_appButton->setObjectName(QStringLiteral("ApplicationButton"));
    m_appButton->setPopupMode(QToolButton::InstantPopup);
    m_appButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    top->addWidget(m_appButton, 0, Qt::AlignBottom);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("RibbonTabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->installEventFilter(this);
    top->addWidget(m_tabs, 1, Qt::AlignBottom);
    column->addLayout(top);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("RibbonPages"));
    column->addWidget(m_stack);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < m_pages.size())
            m_stack->setCurrentWidget(m_pages.at(index));
    });
}

RibbonPage *Ribbon::addPage(const QString &caption, int tag)
{
    auto *page = new RibbonPage(caption, tag, m_stack);
    m_pages.append(page);
    m_stack->addWidget(page);
    m_tabs->addTab(caption);
    return page;
}

RibbonPage *Ribbon::page(const QString &caption) const
{
    for (RibbonPage *p : m_pages)
        if (p->caption() == caption)
            return p;
    return nullptr;
}

int Ribbon::indexOf(const RibbonPage *page) const
{
    for (int i = 0; i < m_pages.size(); ++i)
        if (m_pages.at(i) == page)
            return i;
    return -1;
}

void Ribbon::setPageVisible(RibbonPage *page, bool visible)
{
    const int i = indexOf(page);
    if (i < 0 || m_tabs->isTabVisible(i) == visible)
        return;
    const bool wasCurrent = m_tabs->currentIndex() == i;
    m_tabs->setTabVisible(i, visible);
    // The tab bar would move to a neighbour; the first page is the one to land on.
    if ((!visible && wasCurrent) || !m_tabs->isTabVisible(m_tabs->currentIndex()))
        showFirstVisiblePage();
}

bool Ribbon::isPageVisible(const RibbonPage *page) const
{
    const int i = indexOf(page);
    return i >= 0 && m_tabs->isTabVisible(i);
}

void Ribbon::setPageEnabled(RibbonPage *page, bool enabled)
{
    const int i = indexOf(page);
    if (i < 0)
        return;
    m_tabs->setTabEnabled(i, enabled);
    page->setEnabled(enabled);
}

bool Ribbon::isPageEnabled(const RibbonPage *page) const
{
    const int i = indexOf(page);
    return i >= 0 && m_tabs->isTabEnabled(i);
}

void Ribbon::setCurrentPage(RibbonPage *page)
{
    const int i = indexOf(page);
    if (i >= 0 && m_tabs->isTabVisible(i))
        m_tabs->setCurrentIndex(i);
}

RibbonPage *Ribbon::currentPage() const
{
    const int i = m_tabs->currentIndex();
    return (i >= 0 && i < m_pages.size()) ? m_pages.at(i) : nullptr;
}

void Ribbon::showFirstVisiblePage()
{
    for (int i = 0; i < m_pages.size(); ++i) {
        if (m_tabs->isTabVisible(i)) {
            m_tabs->setCurrentIndex(i);
            m_stack->setCurrentWidget(m_pages.at(i));
            return;
        }
    }
}

void Ribbon::setApplicationMenu(QMenu *menu)
{
    m_appButton->setMenu(menu);
}

void Ribbon::setFolded(bool folded)
{
    if (m_folded == folded)
        return;
    m_folded = folded;
    m_stack->setVisible(!folded);
    emit foldedChanged(folded);
}

bool Ribbon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tabs && event->type() == QEvent::MouseButtonDblClick) {
        setFolded(!m_folded);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace rz
