#include "platform/databind/DBGrid.h"

#include "platform/data/DataSetModel.h"
#include "platform/ui/ExceptionGuard.h"

#include <QtCore/QScopedValueRollback>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>

namespace rz {

namespace {

/// The grid's title row: tells which keys were held when a title was
/// clicked, and can show its titles over two lines.
class TitleHeader : public QHeaderView
{
public:
    explicit TitleHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setSectionsClickable(true);
        setHighlightSections(true);
    }
    Qt::KeyboardModifiers clickModifiers() const { return m_modifiers; }

    bool wrapped() const { return m_wrapped; }
    void setWrapped(bool on)
    {
        m_wrapped = on;
        // The style draws a title with the flags of its alignment, wrapping included.
        const int wrap = on ? int(Qt::TextWordWrap) : 0;
        setDefaultAlignment(Qt::Alignment(QFlag(int(Qt::AlignCenter) | wrap)));
        setTextElideMode(on ? Qt::ElideNone : Qt::ElideRight);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        m_modifiers = event->modifiers(); // sectionClicked is emitted from here
        QHeaderView::mouseReleaseEvent(event);
    }

    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
        const QString title =
            model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
        if (!m_wrapped || !title.contains(u' '))
            return size;
        // Two lines cut at the blank nearest the middle: as narrow as can be.
        // The lines are measured in bold, as a highlighted title is drawn;
        // the margins are what the header adds to the plain title.
        QFont titleFont = font();
        if (const QVariant own = model()->headerData(logicalIndex, orientation(), Qt::FontRole);
            own.canConvert<QFont>())
            titleFont = own.value<QFont>();
        const int padding = size.width() - QFontMetrics(titleFont).horizontalAdvance(title);
        titleFont.setBold(true);
        const QFontMetrics metrics(titleFont);
        int best = metrics.horizontalAdvance(title);
        for (qsizetype at = title.indexOf(u' '); at >= 0; at = title.indexOf(u' ', at + 1))
            best = std::min(best, std::max(metrics.horizontalAdvance(title.left(at)),
                                           metrics.horizontalAdvance(title.mid(at + 1))));
        return {std::max(0, padding) + best, size.height() + metrics.lineSpacing()};
    }

private:
    Qt::KeyboardModifiers m_modifiers;
    bool m_wrapped = false;
};

// The grid's own sort index.
const QString GridSortIndex = QStringLiteral("__grid_sort");

} // namespace

DBGrid::DBGrid(QWidget *parent) : QTableView(parent)
{
    auto *header = new TitleHeader(this);
    setHorizontalHeader(header);
    connect(header, &QHeaderView::sectionClicked, this,
            [this, header](int section) { titleClick(section, header->clickModifiers()); });
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
}

void DBGrid::setDataSet(DataSet *dataSet)
{
    setDataSetModel(new DataSetModel(dataSet, this));
}

void DBGrid::setDataSetModel(DataSetModel *model)
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    DataSetModel *oldModel = m_model;
    QItemSelectionModel *oldSelection = selectionModel();
    m_model = model;
    m_model->setParent(this);
    m_dataSet = model->dataSet();
    DataSet *dataSet = m_dataSet;
    setModel(m_model);
    // After the header's own connections: its sections are the model's when
    // the titles are measured.
    m_connections << connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::widenToTitles);
    m_connections << connect(m_model, &QAbstractItemModel::headerDataChanged, this, &DBGrid::widenToTitles);
    m_connections << connect(m_model, &QAbstractItemModel::columnsInserted, this, &DBGrid::widenToTitles);
    widenToTitles();
    // A view submits its model whenever the current row changes; here the
    // dataset settles its own edit when it moves (and a move made by the
    // dataset must not post or drop the row it has just inserted).
    disconnect(selectionModel(), SIGNAL(currentRowChanged(QModelIndex,QModelIndex)), m_model, SLOT(submit()));
    delete oldSelection;
    delete oldModel;
    if (dataSet) {
        // Connected after the model's own connections: the model has taken
        // each notification when the grid follows it.
        const auto follow = [this] { followDataSet(); };
        m_connections << connect(dataSet, &DataSet::currentChanged, this, follow);
        m_connections << connect(dataSet, &DataSet::dataReset, this, follow);
        m_connections << connect(dataSet, &DataSet::fieldsChanged, this, follow); // the model was reset
        m_connections << connect(dataSet, &DataSet::rowInserted, this, follow);
        m_connections << connect(dataSet, &DataSet::rowRemoved, this, follow);
    }
    followDataSet();
}

void DBGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::AnyKeyPressed);
}

void DBGrid::followDataSet()
{
    if (!m_dataSet || !m_model)
        return;
    const int row = m_dataSet->recNo() - 1;
    if (row < 0 || row >= m_model->rowCount())
        return;
    if (currentIndex().row() == row)
        return;
    const QScopedValueRollback<bool> following(m_following, true);
    setCurrentIndex(m_model->index(row, std::max(0, currentIndex().column())));
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_following || !m_dataSet || !current.isValid() || current.row() == m_dataSet->recNo() - 1)
        return;
    // The view moves its current row itself while a row of the dataset comes
    // or goes (the model has not caught up yet): that is no choice of the
    // user, and the grid follows the dataset once the model has.
    if (m_model->rowCount() != m_dataSet->recordCount())
        return;
    const int row = current.row();
    const bool moved = runGuarded([this, row] { m_dataSet->moveTo(row); });
    if (!moved) // refused (a failed save, a silent abort): back to the dataset's row
        QMetaObject::invokeMethod(this, [this] { followDataSet(); }, Qt::QueuedConnection);
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && state() != QAbstractItemView::EditingState && m_dataSet) {
        runGuarded([this] { m_dataSet->post(); });
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::setWrappedTitles(bool on)
{
    static_cast<TitleHeader *>(horizontalHeader())->setWrapped(on);
    widenToTitles();
}

int DBGrid::widthShowingAllColumns() const
{
    int width = horizontalHeader()->length() + 2 * frameWidth();
    if (!verticalHeader()->isHidden())
        width += verticalHeader()->sizeHint().width();
    if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        width += verticalScrollBar()->sizeHint().width();
    return width;
}

bool DBGrid::wrappedTitles() const
{
    return static_cast<const TitleHeader *>(horizontalHeader())->wrapped();
}

void DBGrid::widenToTitles()
{
    if (!wrappedTitles())
        return;
    auto *header = static_cast<TitleHeader *>(horizontalHeader());
    for (int section = 0; section < header->count(); ++section) {
        const int title = header->sectionSizeHint(section);
        if (header->sectionSize(section) < title && header->sectionResizeMode(section) == QHeaderView::Interactive)
            header->resizeSection(section, title);
    }
}

QString DBGrid::titleCaption(int column) const
{
    return m_model ? m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
}

void DBGrid::setTitleCaption(int column, const QString &caption)
{
    if (m_model)
        m_model->setHeaderData(column, Qt::Horizontal, caption, Qt::DisplayRole);
}

void DBGrid::setTitleColor(int column, const QColor &color)
{
    if (m_model)
        m_model->setHeaderData(column, Qt::Horizontal, color.isValid() ? QVariant(color) : QVariant(),
                               Qt::ForegroundRole);
}

void DBGrid::commitAndCloseEditor()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

QList<Field *> DBGrid::columnFields() const
{
    QList<Field *> fields;
    if (!m_model)
        return fields;
    const QHeaderView *header = horizontalHeader();
    for (int visual = 0; visual < m_model->columnCount(); ++visual)
        if (Field *f = m_model->fieldAt(header->logicalIndex(visual));
            f && !header->isSectionHidden(header->logicalIndex(visual)))
            fields << f;
    return fields;
}

void DBGrid::titleClick(int column, Qt::KeyboardModifiers modifiers)
{
    Field *f = m_model ? m_model->fieldAt(column) : nullptr;
    if (!m_titleButtons || !f)
        return;
    GridSortFields fields = m_sortFields;
    const auto at = std::find_if(fields.begin(), fields.end(), [f](const GridSortField &s) {
        return s.fieldName.compare(f->fieldName(), Qt::CaseInsensitive) == 0;
    });
    if ((modifiers & Qt::ControlModifier) && m_multiColumnSort) {
        if (at != fields.end())
            at->ascending = !at->ascending;
        else
            fields << GridSortField{f->fieldName(), true};
    } else if (fields.size() == 1 && at != fields.end()) {
        at->ascending = !at->ascending;
    } else {
        fields = {GridSortField{f->fieldName(), true}};
    }
    runGuarded([&] { sortOn(fields); });
}

bool DBGrid::sortOn(const GridSortFields &fields)
{
    GridSortFields used = fields;
    if (!m_multiColumnSort && used.size() > 1)
        used = used.mid(0, 1);
    bool done = false;
    if (m_sortWith == SortWith::UserFunction)
        done = onUserSort && onUserSort(used);
    else
        done = sortByIndex(used);
    if (done) {
        m_sortFields = used;
        emit sorted();
    }
    return done;
}

bool DBGrid::sortByIndex(const GridSortFields &fields)
{
    if (!m_dataSet || !m_dataSet->isActive() || fields.isEmpty())
        return false;
    IndexDef def;
    def.name = GridSortIndex;
    QStringList names, descending;
    for (const GridSortField &s : fields) {
        names << s.fieldName;
        if (!s.ascending)
            descending << s.fieldName;
    }
    def.fields = names.join(u';');
    def.descFields = descending.join(u';');
    m_dataSet->checkBrowseMode();
    m_dataSet->addIndex(def);
    m_dataSet->setIndexName(def.name);
    return true;
}

bool DBGrid::searchText(const QString &text, const QList<Field *> &fields, bool next)
{
    if (!m_dataSet || !m_dataSet->isActive() || text.isEmpty() || fields.isEmpty())
        return false;
    m_dataSet->fetchAll(); // the search sees the rows not read yet too
    const int rows = m_dataSet->recordCount();
    int row = 0;
    qsizetype from = 0;
    if (next) {
        row = std::max(0, m_dataSet->recNo() - 1);
        Field *current = m_model ? m_model->fieldAt(currentIndex().column()) : nullptr;
        from = fields.indexOf(current) + 1; // 0 when the current column is not searched
    }
    for (; row < rows; ++row, from = 0)
        for (qsizetype k = from; k < fields.size(); ++k) {
            const Field *f = fields[k];
            if (!f->textOf(m_dataSet->valueAt(row, f->index()), true).contains(text, Qt::CaseInsensitive))
                continue;
            m_dataSet->moveTo(row);
            const int column = m_model ? m_model->columnOf(f) : -1;
            if (column >= 0 && m_model->rowCount() > row) {
                const QScopedValueRollback<bool> following(m_following, true);
                setCurrentIndex(m_model->index(row, column));
            }
            return true;
        }
    return false;
}

void DBGrid::resizeEvent(QResizeEvent *event)
{
    if (state() == QAbstractItemView::EditingState) {
        if (QWidget *editor = indexWidget(currentIndex()); editor == nullptr) {
            // The delegate's editor: commit what was typed, then close it.
            if (QWidget *focused = focusWidget(); focused && focused != this) {
                commitData(focused);
                closeEditor(focused, QAbstractItemDelegate::NoHint);
            }
        }
    }
    QTableView::resizeEvent(event);
}

} // namespace rz
