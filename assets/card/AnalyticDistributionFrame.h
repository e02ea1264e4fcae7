#pragma once

#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

namespace Ui {
class AnalyticDistributionFrame;
}

class QComboBox;
class QGroupBox;

namespace rz {

class DataSet;
class DBGrid;

/// The distribution of one plan: the plans of the accounting in a combo
/// (the plans the distribution uses drawn bold with the prefix "-> "), the
/// plan's fields and its inactive-plan warning, the grid of its sections and
/// "Total répartition:". It lays out and follows its datasets; the module
/// holds every rule.
class AnalyticDistributionFrame : public QWidget
{
    Q_OBJECT
public:
    explicit AnalyticDistributionFrame(QWidget *parent = nullptr);
    ~AnalyticDistributionFrame() override;

    /// Binds the frame (the datasets are NOT owned and must outlive it):
    /// \a plans the accounting's plans, \a sections the rows of the plan
    /// shown, with the fields of \a columns (name, title); \a usedPlan tells
    /// whether a plan code has rows; \a total the plan's total, as shown.
    void setUp(DataSet &plans, DataSet &sections, const QList<QPair<QString, QString>> &columns,
               std::function<bool(const QString &)> usedPlan, std::function<QString()> total);
    void setSectionsReadOnly(bool readOnly);
    /// The combo and the total shown again (a distribution loaded).
    void refresh();

    QGroupBox *planBox() const;
    QGroupBox *sectionsBox() const;
    QComboBox *planCombo() const;
    DBGrid *sectionsGrid() const;
    /// Where the commands of the sections go.
    QLayout *buttonsLayout() const;

private:
    void fillPlans();
    void planChosen(int index);
    void followPlans();

    std::unique_ptr<Ui::AnalyticDistributionFrame> m_ui;
    DataSet *m_plans = nullptr;    // not owned
    DataSet *m_sections = nullptr; // not owned
    std::function<bool(const QString &)> m_usedPlan;
    std::function<QString()> m_total;
    bool m_filling = false;
};

} // namespace rz
