#include "platform/databind/DBLineEdits.h"

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/data/DataSet.h"
#include "platform/ui/ExceptionGuard.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QValidator>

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

QString withoutSpaces(QString text)
{
    text.remove(QLatin1Char(' '));
    text.remove(QChar(0x00A0));
    text.remove(QChar(0x202F));
    return text;
}

/// Digits, one separator (either), at most the set decimals.
class DecimalValidator : public QValidator
{
public:
    DecimalValidator(int decimals, QObject *parent) : QValidator(parent), m_decimals(decimals) {}

    State validate(QString &input, int &) const override
    {
        const QString s = withoutSpaces(input);
        if (s.isEmpty())
            return Acceptable;
        static const QRegularExpression shape(QStringLiteral("^-?\\d*([.,](\\d*))?$"));
        const auto m = shape.match(s);
        if (!m.hasMatch())
            return Invalid;
        if (m.captured(2).size() > m_decimals || (m_decimals == 0 && m.capturedLength(1) > 0))
            return Invalid;
        Currency c;
        return Currency::tryParse(s, c) ? Acceptable : Intermediate;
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
        typed.kind = Typed::Incomplete; // "-" or ",": not a number yet
        typed.refusal = QStringLiteral("'%1' n'est pas une valeur numérique correcte").arg(text.trimmed());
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
    // Eight digits are the day, the month and the year: the separators go in.
    static const QRegularExpression digits(QStringLiteral("^(\\d{2})(\\d{2})(\\d{4})$"));
    if (const auto d = digits.match(t); d.hasMatch())
        return interpret(d.captured(1) + u'/' + d.captured(2) + u'/' + d.captured(3));
    static const QRegularExpression shape(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    const auto m = shape.match(t);
    DateTime date;
    if (!m.hasMatch()) {
        typed.kind = Typed::Incomplete;
        typed.message = QStringLiteral("Date incomplète : saisissez la date sous la forme jj/mm/aaaa");
    } else if (!DateTime::tryEncodeDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt(), date)) {
        typed.kind = Typed::Invalid;
        typed.message = QStringLiteral("'%1' n'est pas une date correcte").arg(t);
    } else {
        typed.assign = [date](Field &f) { f.setAsDateTime(date); };
    }
    return typed;
}

} // namespace rz
