#include "framework/exprforms/ZEPHFieldsForm.h"

#include "framework/expressions/ZEPHEval.h"
#include "framework/exprforms/PickerMemory.h"
#include "platform/ui/DialogButtons.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

TZEPHFieldsForm::TZEPHFieldsForm(QWidget *AOwner, const TZEPHDataSetsList &dataSets, rz::PickerMemory &memory)
    : QDialog(AOwner), m_list(dataSets), m_memory(memory), m_dataSets(new QListWidget(this)),
      m_fields(new QListWidget(this))
{
    setObjectName(QStringLiteral("ZEPHFieldsForm"));
    setWindowTitle(QStringLiteral("Insérer un champ de données"));

    m_dataSets->setObjectName(QStringLiteral("lbDataSets"));
    m_fields->setObjectName(QStringLiteral("lbFields"));
    for (QListWidget *list : {m_dataSets, m_fields})
        list->setIconSize(QSize(16, 16));
    // The entries that stand for a dataset carry their own picture.
    const QIcon dataSetIcon = style()->standardIcon(QStyle::SP_DriveHDIcon);
    for (const TZEPHDataSetsItem *item : m_list.GetFieldsDatasetNames(true))
        new QListWidgetItem(dataSetIcon, item->DataSetName(), m_dataSets);

    auto *dataSetLabel = new QLabel(QStringLiteral("&Tables:"), this);
    dataSetLabel->setBuddy(m_dataSets);
    auto *fieldLabel = new QLabel(QStringLiteral("C&hamps:"), this);
    fieldLabel->setBuddy(m_fields);
    auto *dataSetColumn = new QVBoxLayout;
    dataSetColumn->addWidget(dataSetLabel);
    dataSetColumn->addWidget(m_dataSets);
    auto *fieldColumn = new QVBoxLayout;
    fieldColumn->addWidget(fieldLabel);
    fieldColumn->addWidget(m_fields);
    auto *lists = new QHBoxLayout;
    lists->addLayout(dataSetColumn, 2);
    lists->addLayout(fieldColumn, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addWidget(rz::okCancelButtons(this));
    resize(520, 380);

    connect(m_dataSets, &QListWidget::currentRowChanged, this, &TZEPHFieldsForm::DataSetChanged);
    connect(m_fields, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    const QList<QListWidgetItem *> remembered = m_memory.dataSetName.isEmpty()
                                                    ? QList<QListWidgetItem *>()
                                                    : m_dataSets->findItems(m_memory.dataSetName, Qt::MatchExactly);
    if (!remembered.isEmpty())
        m_dataSets->setCurrentItem(remembered.first());
    else if (m_dataSets->count() > 0)
        m_dataSets->setCurrentRow(0);
    m_fields->setFocus();
}

TZEPHFieldsForm::~TZEPHFieldsForm() = default;

QString TZEPHFieldsForm::ChooseField(QWidget *AOwner, const TZEPHDataSetsList &dataSets, rz::PickerMemory &memory)
{
    TZEPHFieldsForm form(AOwner, dataSets, memory);
    return form.exec() == QDialog::Accepted ? form.FieldName() : QString();
}

QString TZEPHFieldsForm::DataSetName() const
{
    const QListWidgetItem *item = m_dataSets->currentItem();
    return item ? item->text() : QString();
}

QString TZEPHFieldsForm::FieldName() const
{
    const QListWidgetItem *item = m_fields->currentItem();
    if (!item || !item->isSelected() || DataSetName().isEmpty())
        return QString();
    return DataSetName() + u'.' + item->text();
}

void TZEPHFieldsForm::done(int r)
{
    if (!DataSetName().isEmpty())
        m_memory.dataSetName = DataSetName();
    QDialog::done(r);
}

void TZEPHFieldsForm::DataSetChanged()
{
    m_fields->clear();
    const TZEPHDataSetsItem *item = m_list.FindDataSet(DataSetName());
    if (!item)
        return;
    const QIcon fieldIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const QString &field : m_list.GetFieldsList(item->DataSet(), true))
        new QListWidgetItem(fieldIcon, field, m_fields);
}
