#include "framework/forms/EquivalenceGrid.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyleOptionComboBox>

namespace rz {

const QString EquivalenceGrid::AutresValeurs = QStringLiteral("<Autres valeurs>");

EquivalenceGrid::EquivalenceGrid(QWidget *parent) : QTableWidget(parent)
{
    setColumnCount(2);
    setHorizontalHeaderLabels({QStringLiteral("Valeur d'origine"), QStringLiteral("Valeur de remplacement")});
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    verticalHeader()->hide();
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QTableWidget::itemChanged, this, [this] {
        m_modified = true;
        fitColumns();
    });
    connect(this, &QWidget::customContextMenuRequested, this, &EquivalenceGrid::showMenu);
}

void EquivalenceGrid::setPickList(const QStringList &pick, bool editable)
{
    m_pick = pick;
    m_editable = editable;
    m_pickWidth = 0;
    for (const QString &entry : pick)
        m_pickWidth = qMax(m_pickWidth, destWidth(entry));
}

void EquivalenceGrid::refillPickLists(const QStringList &pick)
{
    setPickList(pick, m_editable);
    for (int r = 0; r < rowCount(); ++r)
        if (auto *combo = qobject_cast<QComboBox *>(cellWidget(r, 1))) {
            const QSignalBlocker blocker(combo);
            const QString text = combo->currentText();
            combo->clear();
            combo->addItems(pick);
            combo->setCurrentText(text);
        }
    fitColumns();
}

void EquivalenceGrid::setPairs(const QStringList &orgValues, const QStringList &destValues)
{
    setRowCount(0);
    m_destWidth = 0;
    m_filling = true;
    for (qsizetype i = 0; i < qMin(orgValues.size(), destValues.size()); ++i)
        addPair(orgValues.at(i), destValues.at(i));
    m_filling = false;
    m_modified = false;
    fitColumns();
}

int EquivalenceGrid::destWidth(const QString &text) const
{
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = m_editable;
    const QSize content(fontMetrics().horizontalAdvance(text), fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, this).width();
}

void EquivalenceGrid::widenDest(const QString &text)
{
    m_destWidth = qMax(m_destWidth, destWidth(text));
}

void EquivalenceGrid::fitColumns()
{
    if (m_filling)
        return;
    const int orgWidth = qMax(sizeHintForColumn(0), horizontalHeader()->sectionSizeHint(0));
    setColumnWidth(0, orgWidth);
    const int values = m_pick.isEmpty() ? sizeHintForColumn(1) : qMax(m_pickWidth, m_destWidth);
    const int needed = qMax(values, horizontalHeader()->sectionSizeHint(1));
    setColumnWidth(1, qMax(needed, viewport()->width() - orgWidth));
}

void EquivalenceGrid::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    fitColumns();
}

void EquivalenceGrid::addPair(const QString &org, const QString &dest)
{
    const QSignalBlocker blocker(this);
    const int r = rowCount();
    insertRow(r);
    setItem(r, 0, new QTableWidgetItem(org));
    if (m_pick.isEmpty()) {
        setItem(r, 1, new QTableWidgetItem(dest));
    } else {
        auto *combo = new QComboBox(this);
        combo->setEditable(m_editable);
        combo->addItems(m_pick);
        combo->setCurrentText(dest);
        combo->setProperty("previous", dest);
        setCellWidget(r, 1, combo);
        connect(combo, &QComboBox::currentTextChanged, this, [this, combo] {
            m_modified = true;
            widenDest(combo->currentText());
            fitColumns();
            const QString previous = combo->property("previous").toString();
            combo->setProperty("previous", combo->currentText());
            emit destinationChosen(combo, previous);
        });
    }
    m_modified = true;
    if (!m_pick.isEmpty())
        widenDest(dest);
    fitColumns();
}

QStringList EquivalenceGrid::orgValues() const
{
    QStringList values;
    for (int r = 0; r < rowCount(); ++r)
        values << (item(r, 0) ? item(r, 0)->text() : QString());
    return values;
}

QStringList EquivalenceGrid::destValues() const
{
    QStringList values;
    for (int r = 0; r < rowCount(); ++r) {
        if (auto *combo = qobject_cast<QComboBox *>(cellWidget(r, 1)))
            values << combo->currentText();
        else
            values << (item(r, 1) ? item(r, 1)->text() : QString());
    }
    return values;
}

bool EquivalenceGrid::hasOtherValues() const
{
    return orgValues().contains(AutresValeurs);
}

void EquivalenceGrid::showMenu(const QPoint &at)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("&Insérer une équivalence"), this,
                   [this] { addPair(QString(), m_actions.insertDest ? m_actions.insertDest() : QString()); });
    QAction *remove = menu.addAction(QStringLiteral("&Supprimer l'équivalence"), this, [this] {
        removeRow(currentRow());
        m_modified = true;
        fitColumns();
    });
    remove->setEnabled(currentRow() >= 0);
    QAction *clear = menu.addAction(QStringLiteral("Supprimer toutes les équivalences"), this, [this] {
        setRowCount(0);
        m_destWidth = 0;
        m_modified = true;
        fitColumns();
    });
    clear->setEnabled(rowCount() > 0);
    if (!m_actions.loadText.isEmpty()) {
        QAction *load = menu.addAction(m_actions.loadText, this, [this] {
            if (m_actions.load)
                m_actions.load();
        });
        load->setEnabled(m_actions.canLoad && m_actions.canLoad());
    }
    QAction *define = menu.addAction(QStringLiteral("Définir <Autres valeurs>"), this, [this] {
        if (m_actions.defineOther)
            m_actions.defineOther();
    });
    define->setEnabled(!hasOtherValues() && (!m_actions.canDefine || m_actions.canDefine()));
    menu.exec(viewport()->mapToGlobal(at));
}

} // namespace rz
