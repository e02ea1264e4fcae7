#include "framework/exprforms/ZEPHFuncForm.h"

#include "framework/expressions/ZEPHEval.h"
#include "platform/ui/DialogButtons.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

TZEPHFuncForm::TZEPHFuncForm(QWidget *AOwner, const TZEPHFunctionsList &funcs)
    : QDialog(AOwner), m_list(funcs), m_categories(new QTreeWidget(this)), m_functions(new QListWidget(this)),
      m_signature(new QLabel(this)), m_description(new QLabel(this))
{
    setObjectName(QStringLiteral("ZEPHFuncForm"));
    setWindowTitle(QStringLiteral("Fonctions disponibles"));

    m_categories->setObjectName(QStringLiteral("tvCategories"));
    m_categories->setHeaderHidden(true);
    m_categories->setIconSize(QSize(16, 16));
    m_categories->setColumnCount(1);
    const QIcon categoryIcon = style()->standardIcon(QStyle::SP_DirIcon);
    auto *root = new QTreeWidgetItem(m_categories, {QStringLiteral("Toutes les fonctions")});
    root->setIcon(0, categoryIcon);
    for (const QString &category : m_list.GetFuncsCategoryList(true)) {
        auto *node = new QTreeWidgetItem(root, {category});
        node->setIcon(0, categoryIcon);
    }
    m_categories->expandAll();

    m_functions->setObjectName(QStringLiteral("lbFunctions"));
    m_functions->setIconSize(QSize(16, 16));
    m_signature->setObjectName(QStringLiteral("lblSignature"));
    m_signature->setTextFormat(Qt::PlainText);
    m_signature->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = m_signature->font();
    bold.setBold(true);
    m_signature->setFont(bold);
    m_description->setObjectName(QStringLiteral("lblDescription"));
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_description->setMinimumHeight(3 * m_description->fontMetrics().lineSpacing());

    auto *categoryLabel = new QLabel(QStringLiteral("&Catégories:"), this);
    categoryLabel->setBuddy(m_categories);
    auto *functionLabel = new QLabel(QStringLiteral("F&onctions:"), this);
    functionLabel->setBuddy(m_functions);
    auto *categoryColumn = new QVBoxLayout;
    categoryColumn->addWidget(categoryLabel);
    categoryColumn->addWidget(m_categories);
    auto *functionColumn = new QVBoxLayout;
    functionColumn->addWidget(functionLabel);
    functionColumn->addWidget(m_functions);
    auto *lists = new QHBoxLayout;
    lists->addLayout(categoryColumn, 1);
    lists->addLayout(functionColumn, 1);

    auto *help = new QGroupBox(this);
    auto *helpLayout = new QVBoxLayout(help);
    helpLayout->addWidget(m_signature);
    helpLayout->addWidget(m_description);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addWidget(help);
    layout->addWidget(rz::okCancelButtons(this));
    resize(560, 420);

    connect(m_categories, &QTreeWidget::currentItemChanged, this, &TZEPHFuncForm::CategoryChanged);
    connect(m_functions, &QListWidget::currentRowChanged, this, &TZEPHFuncForm::FunctionChanged);
    connect(m_functions, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    m_categories->setCurrentItem(root);
    m_functions->setFocus();
}

TZEPHFuncForm::~TZEPHFuncForm() = default;

const TZEPHFunctionsItem *TZEPHFuncForm::ChooseFunction(QWidget *AOwner, const TZEPHFunctionsList &funcs)
{
    TZEPHFuncForm form(AOwner, funcs);
    return form.exec() == QDialog::Accepted ? form.SelectedFunction() : nullptr;
}

const TZEPHFunctionsItem *TZEPHFuncForm::SelectedFunction() const
{
    const QListWidgetItem *item = m_functions->currentItem();
    return item && item->isSelected() ? m_list.FindFunction(item->text()) : nullptr;
}

void TZEPHFuncForm::CategoryChanged()
{
    const QTreeWidgetItem *node = m_categories->currentItem();
    m_functions->clear();
    if (node) {
        // The root lists every function.
        const QString category = node->parent() ? node->text(0) : QString();
        const QIcon functionIcon = style()->standardIcon(QStyle::SP_FileIcon);
        for (const TZEPHFunctionsItem *f : m_list.GetFunctionsList(category, true))
            new QListWidgetItem(functionIcon, f->FuncName(), m_functions);
    }
    if (m_functions->count() > 0)
        m_functions->setCurrentRow(0);
    else
        FunctionChanged();
}

void TZEPHFuncForm::FunctionChanged()
{
    const TZEPHFunctionsItem *f = SelectedFunction();
    const QString description = f ? f->Description() : QString();
    const qsizetype slash = description.indexOf(u'/');
    m_signature->setText(slash < 0 ? description : description.left(slash));
    m_description->setText(slash < 0 ? QString() : description.mid(slash + 1, MaxDescriptionLength));
}
