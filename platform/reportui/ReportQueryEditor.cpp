#include "platform/reportui/ReportQueryEditor.h"

#include "platform/core/MessageBox.h"
#include "platform/ui/DialogButtons.h"

#include "ui_ReportQueryEditor.h"

#include <QtCore/QSet>

namespace rz::report {

ReportQueryEditor::ReportQueryEditor(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::ReportQueryEditor>())
{
    ui->setupUi(this);
    addOkCancelButtons(ui->buttons, this);
    ui->btExpression->setEnabled(false);
    connect(ui->lstQueries, &QListWidget::currentRowChanged, this, [this](int row) {
        storeCurrent();
        showQuery(row);
    });
    connect(ui->edName, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (QListWidgetItem *item = ui->lstQueries->currentItem())
            item->setText(text);
    });
    connect(ui->btAdd, &QPushButton::clicked, this, [this] {
        storeCurrent();
        ReportQuery query;
        int n = int(m_queries.size()) + 1;
        QSet<QString> taken;
        for (const ReportQuery &q : m_queries)
            taken.insert(q.name.toUpper());
        while (taken.contains(QStringLiteral("REQUETE%1").arg(n)))
            ++n;
        query.name = QStringLiteral("Requete%1").arg(n);
        m_queries.append(query);
        m_row = -1;
        ui->lstQueries->addItem(query.name);
        ui->lstQueries->setCurrentRow(ui->lstQueries->count() - 1);
        ui->edName->setFocus();
        ui->edName->selectAll();
    });
    connect(ui->btDelete, &QPushButton::clicked, this, [this] {
        const int row = ui->lstQueries->currentRow();
        if (row < 0)
            return;
        m_row = -1;
        m_queries.removeAt(row);
        delete ui->lstQueries->takeItem(row);
        showQuery(ui->lstQueries->currentRow());
        m_row = ui->lstQueries->currentRow();
    });
    connect(ui->btAddParameter, &QPushButton::clicked, this, [this] {
        const int r = ui->tblParameters->rowCount();
        ui->tblParameters->insertRow(r);
        ui->tblParameters->setItem(r, 0, new QTableWidgetItem());
        ui->tblParameters->setItem(r, 1, new QTableWidgetItem());
        ui->tblParameters->setCurrentCell(r, 0);
    });
    connect(ui->btDeleteParameter, &QPushButton::clicked, this, [this] {
        if (ui->tblParameters->currentRow() >= 0)
            ui->tblParameters->removeRow(ui->tblParameters->currentRow());
    });
    connect(ui->btExpression, &QPushButton::clicked, this, [this] {
        const int r = ui->tblParameters->currentRow();
        if (r < 0 || !m_expressionEditor)
            return;
        QTableWidgetItem *item = ui->tblParameters->item(r, 1);
        QString text = item ? item->text() : QString();
        if (m_expressionEditor(text, this))
            ui->tblParameters->setItem(r, 1, new QTableWidgetItem(text));
    });
}

ReportQueryEditor::~ReportQueryEditor() = default;

void ReportQueryEditor::setExpressionEditor(ExpressionEditor editor)
{
    m_expressionEditor = std::move(editor);
    ui->btExpression->setEnabled(bool(m_expressionEditor));
}

void ReportQueryEditor::setQueries(const QList<ReportQuery> &queries)
{
    m_queries = queries;
    m_row = -1;
    ui->lstQueries->clear();
    for (const ReportQuery &q : queries)
        ui->lstQueries->addItem(q.name);
    if (!queries.isEmpty())
        ui->lstQueries->setCurrentRow(0);
    else
        showQuery(-1);
}

QList<ReportQuery> ReportQueryEditor::queries()
{
    storeCurrent();
    return m_queries;
}

void ReportQueryEditor::storeCurrent()
{
    if (m_row < 0 || m_row >= m_queries.size())
        return;
    ReportQuery &q = m_queries[m_row];
    q.name = ui->edName->text().trimmed();
    q.sql = ui->edSql->toPlainText();
    q.parameters.clear();
    for (int r = 0; r < ui->tblParameters->rowCount(); ++r) {
        ReportQuery::Parameter p;
        p.name = ui->tblParameters->item(r, 0) ? ui->tblParameters->item(r, 0)->text().trimmed() : QString();
        p.expression = ui->tblParameters->item(r, 1) ? ui->tblParameters->item(r, 1)->text() : QString();
        if (!p.name.isEmpty() || !p.expression.isEmpty())
            q.parameters.append(p);
    }
}

void ReportQueryEditor::showQuery(int row)
{
    m_row = row;
    const bool has = row >= 0 && row < m_queries.size();
    ui->edName->setEnabled(has);
    ui->edSql->setEnabled(has);
    ui->tblParameters->setEnabled(has);
    ui->btAddParameter->setEnabled(has);
    ui->btDeleteParameter->setEnabled(has);
    ui->btDelete->setEnabled(has);
    const ReportQuery q = has ? m_queries[row] : ReportQuery();
    ui->edName->setText(q.name);
    ui->edSql->setPlainText(q.sql);
    ui->tblParameters->setRowCount(0);
    for (const ReportQuery::Parameter &p : q.parameters) {
        const int r = ui->tblParameters->rowCount();
        ui->tblParameters->insertRow(r);
        ui->tblParameters->setItem(r, 0, new QTableWidgetItem(p.name));
        ui->tblParameters->setItem(r, 1, new QTableWidgetItem(p.expression));
    }
}

QString ReportQueryEditor::check(const QList<ReportQuery> &queries)
{
    QSet<QString> names;
    for (const ReportQuery &q : queries) {
        if (q.name.trimmed().isEmpty())
            return QStringLiteral("Chaque requête doit porter un nom.");
        if (names.contains(q.name.trimmed().toUpper()))
            return QStringLiteral("Deux requêtes portent le nom « %1 ». Veuillez choisir un autre nom.").arg(q.name);
        names.insert(q.name.trimmed().toUpper());
    }
    return {};
}

void ReportQueryEditor::accept()
{
    const QString error = check(queries());
    if (!error.isEmpty()) {
        showMessage(MessageIcon::Warning, error);
        return;
    }
    QDialog::accept();
}

} // namespace rz::report
