/*
 * Four widgets that each bind one field through the FieldDataLink that initLink creates. The link
 * calls each widget's load to show the current record, and user changes go back through
 * dataLink().write. Each load shows nothing when there is no field or the dataset's recNo is 0.
 * Change handlers check isLoading so that signals the widget emits during a load are not written
 * back.
 */
#include "platform/databind/DBControls.h"

#include "platform/data/DataSet.h"

namespace rz {

// ---------------------------------------------------------------- DBCheckBox

DBCheckBox::DBCheckBox(QWidget *parent) : QCheckBox(parent)
{
    initLink(this, [this] { load(); });
    connect(this, &QCheckBox::clicked, this, [this](bool checked) {
        // A click during a load is not written back to the field.
        if (!dataLink().isLoading())
            dataLink().write([checked](Field &f) { f.setAsBoolean(checked); });
    });
}

// QCheckBox calls this on a click before emitting clicked; skipping it keeps a read-only field's
// box unchanged.
void DBCheckBox::nextCheckState()
{
    if (!dataLink().isReadOnly())
        QCheckBox::nextCheckState();
}

void DBCheckBox::load()
{
    const Field *f = field();
    // Unchecked when there is no field, no current record or a null value.
    setChecked(f && dataSet()->recNo() > 0 && !f->isNull() && f->asBoolean());
}

// ---------------------------------------------------------------- DBMemo

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    initLink(this, [this] { load(); });
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::onTextChanged);
    connect(&dataLink(), &FieldDataLink::attributesChanged, this, [this] { setReadOnly(dataLink().isReadOnly()); });
    // Read-only until the link reports the field's attributes.
    setReadOnly(true);
}

void DBMemo::load()
{
    const Field *f = field();
    const QString text = f && dataSet()->recNo() > 0 ? f->asString() : QString();
    // Skipping an unchanged text keeps the cursor and undo history, which setPlainText would
    // reset.
    if (text != toPlainText())
        setPlainText(text);
}

void DBMemo::onTextChanged()
{
    // A read-only memo never writes, even if its text changes.
    if (dataLink().isLoading() || isReadOnly())
        return;
    const QString text = toPlainText();
    dataLink().write([&text](Field &f) { f.setAsString(text); });
}

// ---------------------------------------------------------------- DBText

DBText::DBText(QWidget *parent) : QLabel(parent)
{
    initLink(this, [this] { load(); });
    setTextFormat(Qt::PlainText);
}

void DBText::load()
{
    const Field *f = field();
    setText(f && dataSet()->recNo() > 0 ? f->displayText() : QString());
}

// ---------------------------------------------------------------- DBSpinBox

DBSpinBox::DBSpinBox(QWidget *parent) : QSpinBox(parent)
{
    initLink(this, [this] { load(); });
    connect(this, &QSpinBox::valueChanged, this, &DBSpinBox::onValueChanged);
    connect(&dataLink(), &FieldDataLink::attributesChanged, this, [this] { setReadOnly(dataLink().isReadOnly()); });
    setReadOnly(true);
}

void DBSpinBox::load()
{
    const Field *f = field();
    if (!f || dataSet()->recNo() == 0 || f->isNull()) {
        // The value is set to the minimum first, then clear() empties only the shown text.
        setValue(minimum());
        clear(); // the text only: a null shows nothing
        return;
    }
    setValue(int(f->asInteger()));
}

void DBSpinBox::onValueChanged(int value)
{
    if (dataLink().isLoading())
        return;
    dataLink().write([value](Field &f) { f.setAsInteger(value); });
}

} // namespace rz
