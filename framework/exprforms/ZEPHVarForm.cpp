#include "framework/exprforms/ZEPHVarForm.h"

#include "framework/expressions/ZEPHEval.h"
#include "framework/exprforms/PickerMemory.h"
#include "platform/ui/DialogButtons.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

TZEPHVarForm::TZEPHVarForm(QWidget *AOwner, const TZEPHVarsList &vars, rz::PickerMemory &memory)
    : QDialog(AOwner), m_list(vars), m_memory(memory), m_categories(new QListWidget(this)),
      m_vars(new QListWidget(this))
{
    setObjectName(QStringLiteral("ZEPHVarForm"));
    setWindowTitle(QStringLiteral("Variables"));

    m_categories->setObjectName(QStringLiteral("lbCategories"));
    m_vars->setObjectName(QStringLiteral("lbVars"));
    for (QListWidget *list : {m_categories, m_vars})
        list->setIconSize(QSize(16, 16));
    const QIcon categoryIcon = style()->standardIcon(QStyle::SP_DirIcon);
    for (const QString &category : m_list.GetVarsCategoryList(true))
        new QListWidgetItem(categoryIcon, category, m_categories);

    auto *categoryLabel = new QLabel(QStringLiteral("&Catégories:"), this);
    categoryLabel->setBuddy(m_categories);
    auto *varLabel = new QLabel(QStringLiteral("V&ariables:"), this);
    varLabel->setBuddy(m_vars);
    auto *categoryColumn = new QVBoxLayout;
    categoryColumn->addWidget(categoryLabel);
    categoryColumn->addWidget(m_categories);
    auto *varColumn = new QVBoxLayout;
    varColumn->addWidget(varLabel);
    varColumn->addWidget(m_vars);
    auto *lists = new QHBoxLayout;
    lists->addLayout(categoryColumn, 2);
    lists->addLayout(varColumn, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addWidget(rz::okCancelButtons(this));
    resize(520, 360);

    connect(m_categories, &QListWidget::currentRowChanged, this, &TZEPHVarForm::CategoryChanged);
    connect(m_vars, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    const QList<QListWidgetItem *> remembered =
        m_memory.variableCategory.isEmpty() ? QList<QListWidgetItem *>()
                                            : m_categories->findItems(m_memory.variableCategory, Qt::MatchExactly);
    if (!remembered.isEmpty())
        m_categories->setCurrentItem(remembered.first());
    else if (m_categories->count() > 0)
        m_categories->setCurrentRow(0);
    m_vars->setFocus();
}

TZEPHVarForm::~TZEPHVarForm() = default;

QString TZEPHVarForm::ChooseVariable(QWidget *AOwner, const TZEPHVarsList &vars, rz::PickerMemory &memory)
{
    TZEPHVarForm form(AOwner, vars, memory);
    return form.exec() == QDialog::Accepted ? form.VarName() : QString();
}

QString TZEPHVarForm::VarName() const
{
    const QListWidgetItem *item = m_vars->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

QString TZEPHVarForm::Category() const
{
    const QListWidgetItem *item = m_categories->currentItem();
    return item ? item->text() : QString();
}

void TZEPHVarForm::done(int r)
{
    if (!Category().isEmpty())
        m_memory.variableCategory = Category();
    QDialog::done(r);
}

void TZEPHVarForm::CategoryChanged()
{
    m_vars->clear();
    const QIcon varIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const TZEPHVarsItem *var : m_list.GetVarsList(Category(), true)) {
        auto *item = new QListWidgetItem(varIcon, var->VarName(), m_vars);
        item->setToolTip(var->Description());
    }
}
