#include "framework/lists/ZEPHHelpListFrm.h"

#include "framework/forms/ZEPHDBActions.h"
#include "framework/lists/GridIncSearch.h"
#include "framework/lists/ZEPHHelpListSearch.h"
#include "framework/lists/ZEPHJvGridSortMan.h"
#include "framework/lists/ZEPHList.h"
#include "platform/core/MessageBox.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/databind/DBGrid.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/HelpFile.h"

#include <QtCore/QEventLoop>
#include <QtCore/QScopedValueRollback>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

const QString TargetNotFound =
    QStringLiteral("La cible n'a pas été trouvée - Veuillez raffraichir l'ensemble de données cible");
const QString SynchroCheckedName = QStringLiteral("aSynchro.Checked");

} // namespace

TZEPHHelpList_Frm::TZEPHHelpList_Frm(TZEPHHelpList *AOwner, QWidget *parent)
    : TKVMDIChildForm(parent), aAchieve(new QAction(this)), aClose(new QAction(this)),
      aSearch(new QAction(QStringLiteral("Rechercher..."), this)), aDBRefresh(new TZEPHDataSetRefresh(this)),
      aSynchro(new QAction(QStringLiteral("Synchroniser"), this)), aHelp(new QAction(QStringLiteral("Aide"), this)),
      m_owner(AOwner), m_list(new rz::DataSet(this)), m_grid(new rz::DBGrid(this)),
      m_sortManager(new TZEPHJvGridSortManager(this)), m_achieveButton(new QPushButton(this)),
      m_closeButton(new QPushButton(this)), m_helpButton(new QPushButton(QStringLiteral("Aide"), this)),
      m_popup(new QMenu(this)), m_incSearch(new rz::GridIncSearch(m_grid, this))
{
    setObjectName(QStringLiteral("ZEPHHelpList_Frm"));
    if (parent)
        setWindowFlags(Qt::Dialog); // a modal list: a window of its own over its parent
    setWindowTitle(m_owner->Title().isEmpty() ? QStringLiteral("Liste d'aide") : m_owner->Title());
    rz::setHelpContext(this, HelpContext);
    resize(sizeHint());
    setMinimumSize(320, 200);
    SetPlacementStorage(m_owner->AppStorage());
    SetPlacementPath(m_owner->AppStoragePath());

    const bool modal = m_owner->ModalShowing();
    aAchieve->setObjectName(QStringLiteral("aAchieve"));
    aAchieve->setText(modal ? QStringLiteral("OK") : QStringLiteral("Atteindre"));
    aClose->setObjectName(QStringLiteral("aClose"));
    aClose->setText(modal ? QStringLiteral("Annuler") : QStringLiteral("Fermer"));
    aSearch->setObjectName(QStringLiteral("aSearch"));
    aSearch->setShortcut(QKeySequence(Qt::Key_F3));
    aSearch->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    aDBRefresh->setObjectName(QStringLiteral("aDBRefresh"));
    aDBRefresh->setText(QStringLiteral("Raffraichir"));
    aDBRefresh->setToolTip(QStringLiteral("Rafraichir"));
    aDBRefresh->setDataSet(m_list);
    aSynchro->setObjectName(QStringLiteral("aSynchro"));
    aSynchro->setToolTip(QStringLiteral("Synchroniser la fiche"));
    aSynchro->setCheckable(true);
    aHelp->setObjectName(QStringLiteral("aHelp"));
    for (QAction *a : {aAchieve, aClose, aSearch, static_cast<QAction *>(aDBRefresh), aSynchro, aHelp})
        addAction(a);
    connect(aAchieve, &QAction::triggered, this, rz::guarded([this] { aAchieveExecute(); }));
    connect(aClose, &QAction::triggered, this, rz::guarded([this] { aCloseExecute(); }));
    connect(aSearch, &QAction::triggered, this, rz::guarded([this] { aSearchExecute(); }));
    connect(aHelp, &QAction::triggered, this, rz::guarded([this] { aHelpExecute(); }));

    m_popup->addAction(aAchieve);
    m_popup->addAction(aSynchro);
    m_popup->addAction(aSearch);
    m_popup->addSeparator();
    m_popup->addAction(aDBRefresh);

    m_list->setObjectName(QStringLiteral("cldsHelpList"));
    m_list->setReadOnly(true);
    m_grid->setObjectName(QStringLiteral("dbgHelpList"));
    m_grid->setReadOnly(true);
    m_grid->setTitleButtons(true);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->setDataSet(m_list);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    m_grid->horizontalHeader()->viewport()->installEventFilter(this);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popup->popup(m_grid->viewport()->mapToGlobal(pos)); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid()) // a row, never the title row
            rz::runGuarded([this] { bbAchieveClick(); });
    });

    // The sort restored with the placement comes before the list is brought
    // to the target (setVisible).
    m_sortManager->setObjectName(QStringLiteral("gsmHelpList"));
    m_sortManager->SetjvDBUltimGrid(m_grid);
    m_sortManager->SetIniStorage(this);

    m_achieveButton->setObjectName(QStringLiteral("bbAchieve"));
    m_achieveButton->setText(aAchieve->text());
    m_achieveButton->setDefault(true);
    m_closeButton->setObjectName(QStringLiteral("bbClose"));
    m_closeButton->setText(aClose->text());
    m_helpButton->setObjectName(QStringLiteral("bbHelp"));
    connect(m_achieveButton, &QPushButton::clicked, this, rz::guarded([this] { bbAchieveClick(); }));
    connect(m_closeButton, &QPushButton::clicked, this, rz::guarded([this] { aCloseExecute(); }));
    connect(m_helpButton, &QPushButton::clicked, this, rz::guarded([this] { aHelpExecute(); }));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_achieveButton);
    buttons->addWidget(m_closeButton);
    buttons->addWidget(m_helpButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);

    const auto update = [this] { UpdateActions(); };
    connect(m_list, &rz::DataSet::dataReset, this, update);
    connect(m_list, &rz::DataSet::stateChanged, this, update);
    connect(m_list, &rz::DataSet::rowInserted, this, update);
    connect(m_list, &rz::DataSet::rowRemoved, this, update);
    connect(m_list, &rz::DataSet::currentChanged, this, [this] { ListMoved(); });
    ConnectTarget();
    UpdateActions();
}

TZEPHHelpList_Frm::~TZEPHHelpList_Frm()
{
    // The grid and the sort manager go before the dataset they look at.
    m_sortManager->SetjvDBUltimGrid(nullptr);
    for (const auto &c : std::as_const(m_targetConnections))
        disconnect(c);
}

rz::DataSet *TZEPHHelpList_Frm::TargetDataSet() const
{
    return m_owner->TargetDataSource();
}

void TZEPHHelpList_Frm::OpenList()
{
    rz::Connection *connection = m_owner->SQLConnection();
    if (!connection)
        throw EZEPHException::CreateErrorProg(QStringLiteral("La liste d'aide n'a pas de connexion"));
    m_list->close();
    m_source = std::make_unique<rz::QueryRowSource>(*connection, m_owner->CommandText());
    m_list->setRowSource(m_source.get());
    const QVariantMap &params = m_owner->CommandParams();
    for (auto it = params.begin(); it != params.end(); ++it)
        m_list->setParam(it.key(), it.value());
    m_list->open();
    for (int i = 0; i < m_list->fieldCount(); ++i)
        m_owner->DoInventoryField(m_list->field(i));
    FitColumns();
    UpdateActions();
}

void TZEPHHelpList_Frm::FitColumns()
{
    // Each column as wide as its title and the texts of its first rows, a
    // long memo or label within reason.
    // Room is left for the rank that a sort puts before a title ("2:").
    const int widest = 3 * sizeHint().width() / 5;
    const int rank = m_grid->horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("9:"));
    m_grid->resizeColumnsToContents();
    QHeaderView *header = m_grid->horizontalHeader();
    for (int column = 0; column < header->count(); ++column)
        header->resizeSection(column, std::min(header->sectionSize(column) + rank, widest));
}

QSize TZEPHHelpList_Frm::sizeHint() const
{
    return QSize(620, 420);
}

void TZEPHHelpList_Frm::setCommandText(const QString &sCommandText)
{
    Q_UNUSED(sCommandText); // the owner holds it: OpenList reads it there
    const rz::GridSortFields sort = m_grid->sortedFields();
    m_list->close();
    // The new text may bring other columns: the fields, the sort index and
    // the titles of the old one go.
    if (!m_sortManager->LocalIndex().isEmpty() && m_list->indexNames().contains(m_sortManager->LocalIndex()))
        m_list->deleteIndex(m_sortManager->LocalIndex());
    m_list->setIndexName(QString());
    m_list->clearFields();
    m_grid->setDataSet(m_list);
    OpenList();
    const bool sortable = !sort.isEmpty() && std::all_of(sort.begin(), sort.end(), [this](const rz::GridSortField &s) {
        return m_list->findField(s.fieldName) != nullptr;
    });
    if (sortable)
        m_grid->sortOn(sort);
    else
        m_grid->forgetSort();
}

void TZEPHHelpList_Frm::TargetChanged()
{
    ConnectTarget();
    UpdateActions();
}

void TZEPHHelpList_Frm::ConnectTarget()
{
    for (const auto &c : std::as_const(m_targetConnections))
        disconnect(c);
    m_targetConnections.clear();
    m_target = TargetDataSet();
    if (!m_target)
        return;
    const auto update = [this] { UpdateActions(); };
    m_targetConnections << connect(m_target, &rz::DataSet::dataReset, this, update);
    m_targetConnections << connect(m_target, &rz::DataSet::stateChanged, this, update);
    m_targetConnections << connect(m_target, &rz::DataSet::rowInserted, this, update);
    m_targetConnections << connect(m_target, &rz::DataSet::rowRemoved, this, update);
    m_targetConnections << connect(m_target, &QObject::destroyed, this, update, Qt::QueuedConnection);
}

void TZEPHHelpList_Frm::UpdateActions()
{
    const bool listReady = m_list->isActive() && !m_list->isEmpty();
    rz::DataSet *target = TargetDataSet();
    // A list without a target (a value picker) answers through ResultData.
    const bool targetReady = !target || (target->isActive() && !target->isEmpty());
    aAchieve->setEnabled(listReady && targetReady);
    m_achieveButton->setEnabled(aAchieve->isEnabled());
    aSynchro->setEnabled(listReady && targetReady);
    aSynchro->setVisible(target != nullptr);
    aSearch->setEnabled(listReady);
    aHelp->setEnabled(rz::HelpFile::available());
    m_helpButton->setEnabled(aHelp->isEnabled());
}

void TZEPHHelpList_Frm::setVisible(bool visible)
{
    const bool first = visible && !m_shown;
    TKVMDIChildForm::setVisible(visible);
    if (first) {
        m_shown = true;
        UpdateActions();
        rz::runGuarded([this] { SynchronizeFromTarget(); });
    }
}

void TZEPHHelpList_Frm::ShowAgain()
{
    QWidget *frame = Frame();
    if (frame->isMinimized())
        frame->showNormal();
    show();
    frame->show();
    frame->raise();
    if (QMdiSubWindow *sub = SubWindow(); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    else
        frame->activateWindow();
}

bool TZEPHHelpList_Frm::ExecModal()
{
    setWindowModality(Qt::ApplicationModal);
    QPointer<TZEPHHelpList_Frm> self(this);
    int result = mrCancel;
    QEventLoop loop;
    connect(this, &TZEPHHelpList_Frm::Finished, &loop, [&](int modalResult) {
        result = modalResult;
        loop.quit();
    });
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    show();
    if (self && isVisible())
        loop.exec(QEventLoop::DialogExec);
    return result == mrOk;
}

void TZEPHHelpList_Frm::SynchronizeToTarget()
{
    if (!m_list->isActive() || m_list->isEmpty())
        return;
    if (!m_owner->ResultDataFieldName().isEmpty())
        if (const rz::Field *result = m_list->findField(m_owner->ResultDataFieldName()))
            m_owner->SetResultData(result->value());
    rz::DataSet *target = TargetDataSet();
    if (!target)
        return;

    QStringList names;
    QVariantList values;
    for (const rz::Field *f : m_grid->columnFields())
        if (target->findField(f->fieldName())) {
            names << f->fieldName();
            values << f->value(); // as they are: a code holding "'" is found like any other
        }
    if (names.isEmpty())
        return;
    const QString key = names.join(u';');
    for (int attempt = 0;; ++attempt) {
        if (target->locate(key, values))
            return;
        QString message = TargetNotFound;
        bool displayDone = false;
        bool retry = false;
        if (m_owner->OnTargetSynchroFail)
            m_owner->OnTargetSynchroFail(this, attempt, message, displayDone, retry);
        if (!displayDone)
            rz::showMessage(rz::MessageIcon::Information, message, int(rz::MessageButton::Ok), rz::MessageButton::Ok,
                            m_owner->Title());
        if (!retry)
            return;
    }
}

void TZEPHHelpList_Frm::SynchronizeFromTarget()
{
    if (!m_list->isActive())
        return;
    const QScopedValueRollback<bool> fromTarget(m_synchronizingFrom, true);
    bool found = false;
    const rz::Field *result =
        m_owner->ResultDataFieldName().isEmpty() ? nullptr : m_list->findField(m_owner->ResultDataFieldName());
    if (result) {
        try {
            found = m_list->locate(result->fieldName(), m_owner->ResultData(), rz::PartialKey);
        } catch (const rz::Exception &) {
            found = false; // a value the field cannot take: not found
        }
    } else {
        rz::DataSet *target = TargetDataSet();
        if (!target || !target->isActive())
            return;
        QStringList names;
        QVariantList values;
        for (const rz::Field *f : m_grid->columnFields())
            if (const rz::Field *t = target->findField(f->fieldName())) {
                names << f->fieldName();
                values << (t->isNull() ? QVariant() : QVariant(t->asString())); // no quote doubled
            }
        try {
            found = !names.isEmpty() && m_list->locate(names.join(u';'), values, rz::PartialKey);
        } catch (const rz::Exception &) {
            found = false;
        }
    }
    if (!found)
        m_list->first();
}

void TZEPHHelpList_Frm::ListMoved()
{
    if (m_synchronizingFrom || FZEPHHelpList_Search || !aSynchro->isChecked())
        return;
    UpdateActions();
    if (aSynchro->isEnabled())
        rz::runGuarded([this] { SynchronizeToTarget(); });
}

// ---------------------------------------------------------------- incremental search

QTimer *TZEPHHelpList_Frm::IncSearchTimer() const
{
    return m_incSearch->timer();
}

const QString &TZEPHHelpList_Frm::IncSearchText() const
{
    return m_incSearch->text();
}

void TZEPHHelpList_Frm::tmIncSearchTimer()
{
    m_incSearch->tick();
}

bool TZEPHHelpList_Frm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == m_grid->viewport() || watched == m_grid->horizontalHeader()->viewport())) {
        m_incSearch->reset();
        return false;
    }
    if (watched != m_grid || event->type() != QEvent::KeyPress)
        return TKVMDIChildForm::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (m_incSearch->keyPressed(*key))
        return true;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (aAchieve->isEnabled())
            rz::runGuarded([this] { bbAchieveClick(); });
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        rz::runGuarded([this] { aCloseExecute(); });
        return true;
    }
    return false;
}

void TZEPHHelpList_Frm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (aAchieve->isEnabled())
            rz::runGuarded([this] { bbAchieveClick(); });
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        rz::runGuarded([this] { aCloseExecute(); });
        return;
    }
    TKVMDIChildForm::keyPressEvent(event);
}

// ---------------------------------------------------------------- commands

void TZEPHHelpList_Frm::aAchieveExecute()
{
    SynchronizeToTarget();
}

void TZEPHHelpList_Frm::bbAchieveClick()
{
    UpdateActions();
    if (!aAchieve->isEnabled())
        return;
    aAchieveExecute();
    CloseWith(mrOk);
}

void TZEPHHelpList_Frm::aCloseExecute()
{
    CloseWith(mrCancel);
}

void TZEPHHelpList_Frm::aSearchExecute()
{
    if (!FZEPHHelpList_Search)
        FZEPHHelpList_Search = new TZEPHHelpList_Search(this);
    FZEPHHelpList_Search->ShowSearch(m_owner->ModalShowing());
}

void TZEPHHelpList_Frm::aHelpExecute()
{
    rz::HelpFile::showContext(HelpContext);
}

void TZEPHHelpList_Frm::CloseWith(int result)
{
    m_modalResult = result;
    if (QMdiSubWindow *sub = SubWindow())
        sub->close();
    else
        close();
}

void TZEPHHelpList_Frm::closeEvent(QCloseEvent *event)
{
    m_incSearch->reset();
    TKVMDIChildForm::closeEvent(event);
    if (!event->isAccepted())
        return;
    if (m_modalResult == mrNone)
        m_modalResult = mrCancel; // closed by its frame
    emit Finished(m_modalResult);
}

void TZEPHHelpList_Frm::SavePlacementValues(rz::SettingsStore &store, const QString &path)
{
    store.writeBool(path + QStringLiteral("Props\\") + SynchroCheckedName, aSynchro->isChecked());
}

void TZEPHHelpList_Frm::RestorePlacementValues(rz::SettingsStore &store, const QString &path)
{
    aSynchro->setChecked(store.readBool(path + QStringLiteral("Props\\") + SynchroCheckedName, false));
}
