/*
 * Edits the field separator and quote character of a delimited file through two radio pairs, each
 * with a one-character line edit. The getters read the radios first, and read the edit only when
 * its radio allows it. The setters check a radio and fill its edit. Any radio or text change emits
 * changed, and a radio change also re-enables the edits.
 */
#include "framework/forms/SeparatorBox.h"

#include "ui_SeparatorBox.h"

#include <QtWidgets/QButtonGroup>

namespace rz {

namespace {

QChar firstChar(const QLineEdit &edit)
{
    const QString text = edit.text();
    // Empty text gives a null QChar; characters past the first are ignored.
    return text.isEmpty() ? QChar() : text.at(0);
}

QString textOf(QChar c)
{
    return c.isNull() ? QString() : QString(c);
}

} // namespace

SeparatorBox::SeparatorBox(QWidget *parent) : QWidget(parent), m_ui(std::make_unique<Ui::SeparatorBox>())
{
    m_ui->setupUi(this);
    for (auto [a, b] :
         {std::pair{m_ui->rbFieldSepTab, m_ui->rbFieldSepOther}, std::pair{m_ui->rbFrameNone, m_ui->rbFrameChar}}) {
        auto *group = new QButtonGroup(this);
        group->addButton(a);
        group->addButton(b);
        connect(group, &QButtonGroup::buttonToggled, this, [this] {
            updateEdits();
            emit changed();
        });
    }
    connect(m_ui->edFieldSep, &QLineEdit::textChanged, this, &SeparatorBox::changed);
    connect(m_ui->edFrameSep, &QLineEdit::textChanged, this, &SeparatorBox::changed);
    // Sets the edits' enabled state for the radios the form starts with, since no toggle has fired
    // yet.
    updateEdits();
}

SeparatorBox::~SeparatorBox() = default;

QChar SeparatorBox::fieldSeparator() const
{
    return m_ui->rbFieldSepTab->isChecked() ? QChar(u'\t') : firstChar(*m_ui->edFieldSep);
}

QChar SeparatorBox::quoteCharacter() const
{
    return m_ui->rbFrameChar->isChecked() ? firstChar(*m_ui->edFrameSep) : QChar();
}

bool SeparatorBox::quoteChosen() const
{
    return m_ui->rbFrameChar->isChecked();
}

void SeparatorBox::setFieldSeparator(QChar separator)
{
    const bool tab = separator == u'\t';
    (tab ? m_ui->rbFieldSepTab : m_ui->rbFieldSepOther)->setChecked(true);
    // For tab the edit is cleared; a null separator checks "Autre:" with an empty edit, which
    // fieldSeparator reads back as null.
    m_ui->edFieldSep->setText(tab ? QString() : textOf(separator));
}

void SeparatorBox::setQuoteCharacter(QChar quote)
{
    (quote.isNull() ? m_ui->rbFrameNone : m_ui->rbFrameChar)->setChecked(true);
    m_ui->edFrameSep->setText(textOf(quote));
}

void SeparatorBox::updateEdits()
{
    m_ui->edFieldSep->setEnabled(m_ui->rbFieldSepOther->isChecked());
    m_ui->edFrameSep->setEnabled(m_ui->rbFrameChar->isChecked());
}

} // namespace rz
