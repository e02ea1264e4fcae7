#include "framework/forms/DateFormatBox.h"

#include "framework/ProfileStore.h"

#include "ui_DateFormatBox.h"

#include <QtWidgets/QButtonGroup>

namespace rz {

DateFormatBox::DateFormatBox(QWidget *parent) : QWidget(parent), m_ui(std::make_unique<Ui::DateFormatBox>())
{
    m_ui->setupUi(this);
    auto *group = new QButtonGroup(this);
    group->addButton(m_ui->rbDateSepNone);
    group->addButton(m_ui->rbDateSepChar);
    connect(group, &QButtonGroup::buttonToggled, this, [this] { rebuildSequences(); });
    connect(m_ui->edDateSep, &QLineEdit::textChanged, this, [this] { rebuildSequences(); });
    rebuildSequences();
}

DateFormatBox::~DateFormatBox() = default;

QString DateFormatBox::sequenceLabel() const
{
    return m_ui->lDateSeq->text();
}

void DateFormatBox::setSequenceLabel(const QString &text)
{
    m_ui->lDateSeq->setText(text);
}

QChar DateFormatBox::dateSeparator() const
{
    const QString text = m_ui->edDateSep->text();
    return m_ui->rbDateSepChar->isChecked() && !text.isEmpty() ? text.at(0) : QChar();
}

QString DateFormatBox::sequence() const
{
    return m_ui->cbDateSeq->currentText();
}

void DateFormatBox::setFormat(QChar separator, const QString &sequence)
{
    (separator.isNull() ? m_ui->rbDateSepNone : m_ui->rbDateSepChar)->setChecked(true);
    m_ui->edDateSep->setText(separator.isNull() ? QString() : QString(separator));
    rebuildSequences();
    m_ui->cbDateSeq->setCurrentIndex(m_ui->cbDateSeq->findText(sequence));
}

void DateFormatBox::rebuildSequences()
{
    m_ui->edDateSep->setEnabled(m_ui->rbDateSepChar->isChecked());
    QComboBox &combo = *m_ui->cbDateSeq;
    const int position = qMax(0, combo.currentIndex());
    const QSignalBlocker blocker(combo);
    combo.clear();
    combo.addItems(dateSequences(dateSeparator()));
    combo.setCurrentIndex(position);
}

} // namespace rz
