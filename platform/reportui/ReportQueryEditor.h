#pragma once

#include "platform/report/ReportModel.h"

#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

namespace Ui {
class ReportQueryEditor;
}

namespace rz::report {

/// The queries written inside a layout: their names, their SQL and the expressions
/// their parameters take. OK is refused while a query has no name or shares one.
class ReportQueryEditor : public QDialog
{
    Q_OBJECT

public:
    using ExpressionEditor = std::function<bool(QString &text, QWidget *owner)>;

    explicit ReportQueryEditor(QWidget *parent = nullptr);
    ~ReportQueryEditor() override;

    void setQueries(const QList<ReportQuery> &queries);
    QList<ReportQuery> queries();
    void setExpressionEditor(ExpressionEditor editor);

    /// The message of a list that cannot be kept, empty when it can.
    static QString check(const QList<ReportQuery> &queries);

    void accept() override;

private:
    void storeCurrent();
    void showQuery(int row);

    std::unique_ptr<Ui::ReportQueryEditor> ui;
    QList<ReportQuery> m_queries;
    int m_row = -1;
    ExpressionEditor m_expressionEditor;
};

} // namespace rz::report
