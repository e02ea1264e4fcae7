#include "platform/databind/DBLineEdits.h"

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/core/Exception.h"
#include "platform/data/DataSet.h"
#include "platform/ui/ExceptionGuard.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QValidator>
#include <QtWidgets/QLabel>

namespace rz {

namespace {

bool editing(const DataSet *ds)
{
    return ds && (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert);
}

void report(const QString &message)
{
    runGuarded([&] { throw Exception(message); });
}

/// What the user calls the editor's field: the text of the label that names
/// the editor (its buddy), else the field's label.
QString captionOf(const QWidget *editor, const Field &field)
{
    for (const QLabel *label : editor->window()->findChildren<QLabel *>()) {
        if (label->buddy() != editor)
            continue;
        QString caption = label->text();
        caption.remove(QLatin1Char('&'));
        caption = caption.trimmed();
        if (caption.endsWith(QLatin1Char(':')))
            caption.chop(1);
        if (!caption.trimmed().isEmpty())
            return caption.trimmed();
    }
    return field.displayLabel();
}

QString withoutSpaces(QString text)
{
    text.remove(QLatin1Char(' '));
    text.remove(QChar(0x00A0));
    text.remove(QChar(0x202F));
    return text;
}

/// True when \a text (spaces left out) holds a character that no amount
/// has: a letter typed for a digit ("85OO"), a symbol.
bool unreadableAmount(const QString &text)
{
    static const QRegularExpression readable(QStringLiteral("^[-\\d.,]*$"));
    return !readable.match(text).hasMatch();
}

/// Digits, one separator (either), at most the set decimals. A character no
/// amount has is let in, so that leaving the editor reports it instead of
/// the key vanishing without a word.
class DecimalValidator : public QValidator
{
public:
    DecimalValidator(int decimals, QObject *parent) : QValidator(parent), m_decimals(decimals) {}

    State validate(QString &input, int &) const override
    {
        const QString s = withoutSpaces(input);
        if (s.isEmpty() || unreadableAmount(s))
            return Acceptable;
        static const QRegularExpression shape(QStringLiteral("^-?\\d*([.,](\\d*))?$"));
        const auto m = shape.match(s);
        if (!m.hasMatch())
            return Invalid;
        if (m.captured(2).size() > m_decimals || (m_decimals == 0 && m.capturedLength(1) > 0))
            return Invalid;
        // A lone sign or separator is on its way to a number; anything else
        // that makes none (beyond what an amount holds) is reported when the
        // editor is left.
        static const QRegularExpression unfinished(QStringLiteral("^-?[.,]?$"));
        return unfinished.match(s).hasMatch() ? Intermediate : Acceptable;
    }

private:
    int m_decimals;
};

} // namespace

// ---------------------------------------------------------------- DBEditBase

DBEditBase::DBEditBase(QWidget *parent) : QLineEdit(parent)
{
    initLink(this, [this] { reloadField(); });
    connect(this, &QLineEdit::textEdited, this, &DBEditBase::onTextEdited);
    connect(this, &QLineEdit::editingFinished, this, &DBEditBase::onEditingFinished);
    connect(&dataLink(), &FieldDataLink::attributesChanged, this, [this] { updateAttributes(); });
}

void DBEditBase::updateAttributes()
{
    setReadOnly(dataLink().isReadOnly());
}

void DBEditBase::reloadField()
{
    m_pending = false;
    m_message.clear();
    load();
}

void DBEditBase::onTextEdited()
{
    const Typed typed = interpret(text());
    QString refusal;
    if (typed.kind != Typed::Value) {
        m_pending = true;
        m_message = typed.message;
        refusal = typed.refusal;
    } else {
        QString error;
        if (dataLink().tryWrite(typed.assign, &error)) {
            m_pending = false;
            m_message.clear();
        } else if (error.isEmpty()) {
            dataLink().reload(); // refused silently: the field as it is
            return;
        } else {
            m_pending = true;
            m_message = error;
        }
    }
    dataLink().setHoldingText(m_pending, refusal.isEmpty() ? m_message : refusal);
}

void DBEditBase::onEditingFinished()
{
    if (!m_pending || !field())
        return;
    const Typed typed = interpret(text());
    if (typed.kind == Typed::Value) {
        QString error;
        if (dataLink().tryWrite(typed.assign, &error) || error.isEmpty()) {
            dataLink().reload();
            return;
        }
        m_message = error;
    }
    if (m_message.isEmpty()) {
        dataLink().reload(); // a lone sign or separator: nothing was lost
        return;
    }
    report(m_message);
    // A text that cannot be read is corrected where it was typed: the
    // editor keeps the focus.
    if (typed.kind == Typed::Invalid && m_pending)
        setFocus(Qt::OtherFocusReason);
}

void DBEditBase::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (!m_pending)
        dataLink().reload();
}

void DBEditBase::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (!m_pending)
        dataLink().reload();
}

// ---------------------------------------------------------------- DBLineEdit

DBLineEdit::DBLineEdit(QWidget *parent) : DBEditBase(parent)
{
    updateAttributes();
}

QString DBLineEdit::typedText() const
{
    return text();
}

DBEditBase::Typed DBLineEdit::interpret(const QString &) const
{
    Typed typed;
    typed.assign = [t = typedText()](Field &f) { f.setText(t); };
    return typed;
}

void DBLineEdit::load()
{
    const Field *f = field();
    if (!f || dataSet()->recNo() == 0) {
        clear();
        return;
    }
    setText(hasFocus() || editing(dataSet()) ? f->editText() : f->displayText());
}

void DBLineEdit::updateAttributes()
{
    DBEditBase::updateAttributes();
    const Field *f = field();
    setMaxLength(f && f->dataType() == FieldType::String && f->size() > 0 ? f->size() : 32767);
}

void DBMaskEdit::setEditMask(const QString &mask)
{
    setInputMask(mask);
    dataLink().reload();
}

QString DBMaskEdit::typedText() const
{
    // A mask with nothing typed in it is an empty value, not its separators.
    const QString t = text();
    for (const QChar c : t)
        if (c.isLetterOrNumber())
            return t;
    return QString();
}

// ---------------------------------------------------------------- DBDecimalEdit

DBDecimalEdit::DBDecimalEdit(QWidget *parent) : DBEditBase(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new DecimalValidator(m_decimals, this));
    updateAttributes();
}

void DBDecimalEdit::setDecimals(int decimals)
{
    m_decimals = std::clamp(decimals, 0, 4);
    delete validator();
    setValidator(new DecimalValidator(m_decimals, this));
    dataLink().reload();
}

void DBDecimalEdit::load()
{
    const Field *f = field();
    if (!f || dataSet()->recNo() == 0 || f->isNull()) {
        clear();
        return;
    }
    // At rest the thousands are spaced; while typing they are left out.
    setText(f->asCurrency().toFrench(m_decimals, !hasFocus()));
}

DBEditBase::Typed DBDecimalEdit::interpret(const QString &text) const
{
    Typed typed;
    QString s = withoutSpaces(text);
    if (s.isEmpty()) {
        typed.assign = [](Field &f) { f.clear(); };
        return typed;
    }
    if (s.endsWith(QLatin1Char(',')) || s.endsWith(QLatin1Char('.')))
        s.chop(1); // "12," is 12 on its way to 12,5
    Currency amount;
    if (!Currency::tryParse(s, amount)) {
        if (s.isEmpty() || s == QStringLiteral("-")) {
            typed.kind = Typed::Incomplete; // "-" or ",": not a number yet
            typed.refusal = QStringLiteral("'%1' n'est pas une valeur numérique correcte").arg(text.trimmed());
        } else {
            // A letter for a digit, or a number beyond what an amount holds.
            typed.kind = Typed::Invalid;
            typed.message = QStringLiteral("'%1' n'est pas une valeur numérique correcte pour le champ '%2'")
                                .arg(text.trimmed(), field() ? captionOf(this, *field()) : QString());
        }
        return typed;
    }
    typed.assign = [amount](Field &f) { f.setAsCurrency(amount); };
    return typed;
}

// ---------------------------------------------------------------- DBDateEdit

DBDateEdit::DBDateEdit(QWidget *parent) : DBEditBase(parent)
{
    setPlaceholderText(QStringLiteral("jj/mm/aaaa"));
    // With its separators, or eight digits alone (jjmmaaaa).
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^(\\d{0,2}(/\\d{0,2}(/\\d{0,4})?)?|\\d{0,8})$")), this));
    updateAttributes();
}

void DBDateEdit::clearDate()
{
    if (isReadOnly())
        return;
    clear();
    emit textEdited(QString());
}

void DBDateEdit::load()
{
    const Field *f = field();
    if (!f || dataSet()->recNo() == 0 || f->isNull()) {
        clear();
        return;
    }
    setText(f->asDateTime().toDate().toString(QStringLiteral("dd/MM/yyyy")));
}

void DBDateEdit::updateAttributes()
{
    DBEditBase::updateAttributes();
    setClearButtonEnabled(!isReadOnly());
}

DBEditBase::Typed DBDateEdit::interpret(const QString &text) const
{
    Typed typed;
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        typed.assign = [](Field &f) { f.clear(); };
        return typed;
    }
    // A whole date (its year on four digits, or eight digits alone) is read
    // by the program's one date rule; anything shorter is on its way.
    static const QRegularExpression whole(QStringLiteral("^(\\d{1,2}/\\d{1,2}/\\d{4}|\\d{8})$"));
    DateTime date;
    if (!whole.match(t).hasMatch()) {
        typed.kind = Typed::Incomplete;
        typed.message = QStringLiteral("Date incomplète : saisissez la date sous la forme jj/mm/aaaa");
    } else if (!TryStrToDate(t, date)) {
        typed.kind = Typed::Invalid;
        const QString shown = t.contains(u'/') ? t : t.left(2) + u'/' + t.mid(2, 2) + u'/' + t.mid(4);
        typed.message = QStringLiteral("'%1' n'est pas une date correcte").arg(shown);
    } else {
        typed.assign = [date](Field &f) { f.setAsDateTime(date); };
    }
    return typed;
}

} // namespace rz
