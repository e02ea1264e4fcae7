#pragma once

#include "platform/databind/BoundControl.h"

#include <QtWidgets/QLineEdit>

#include <functional>

namespace rz {

/// What the one-line editors share: each typed text that makes a value goes
/// to the field at once (the dataset goes into edit first). A text that does
/// not make one yet, or that the field refuses, waits in the editor: it is
/// reported in French when the editor is left and stays there to be
/// corrected; nothing typed is dropped without a word. A silent refusal (a
/// before-edit hook's abort) shows the field again.
class DBEditBase : public QLineEdit, public BoundControl
{
    Q_OBJECT

public:
    /// True while the editor holds a text the field has not taken.
    bool hasPendingText() const { return m_pending; }

protected:
    explicit DBEditBase(QWidget *parent);

    /// How a text reads: a value to store, a text on its way to one (with an
    /// optional message to give if the editor is left so), or a wrong one.
    struct Typed
    {
        enum Kind { Value, Incomplete, Invalid };
        Kind kind = Value;
        std::function<void(Field &)> assign; // for Value
        QString message;                     // for Incomplete and Invalid
        QString refusal; // why a post is refused while the text is held (else message)
    };
    virtual Typed interpret(const QString &text) const = 0;
    /// Shows the field's value (focus and state may change the form).
    virtual void load() = 0;
    virtual void updateAttributes();

    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void reloadField();
    void onTextEdited();
    void onEditingFinished();

    QString m_message;      // why the pending text is not in the field
    bool m_pending = false; // typed text that the field has not taken yet
};

/// A one-line editor of a field: the display text at rest, the edit text
/// while the row is being edited or the editor has the focus; the field reads
/// the text by its own rules (a number, a date...).
class DBLineEdit : public DBEditBase
{
    Q_OBJECT

public:
    explicit DBLineEdit(QWidget *parent = nullptr);

protected:
    /// The text the field receives.
    virtual QString typedText() const;
    Typed interpret(const QString &text) const override;
    void load() override;
    void updateAttributes() override;
};

/// A masked editor of a field (codes, account numbers, dates as text). The
/// field receives the text with the mask's separators, or an empty text while
/// nothing is typed in the mask.
class DBMaskEdit : public DBLineEdit
{
    Q_OBJECT

public:
    explicit DBMaskEdit(QWidget *parent = nullptr) : DBLineEdit(parent) {}

    /// A Qt input mask ("000 000", ">AAAA"); empty for none.
    void setEditMask(const QString &mask);

protected:
    QString typedText() const override;
};

/// An amount editor with a fixed number of decimals: exact (rz::Currency),
/// French comma, thousands spaced at rest; typing accepts either separator
/// and no more decimals than set. An empty text makes the field null.
class DBDecimalEdit : public DBEditBase
{
    Q_OBJECT

public:
    explicit DBDecimalEdit(QWidget *parent = nullptr);

    int decimals() const { return m_decimals; }
    /// 0 to 4 (the precision of rz::Currency).
    void setDecimals(int decimals);

protected:
    Typed interpret(const QString &text) const override;
    void load() override;

private:
    int m_decimals = 2;
};

/// A date editor that may be left empty (a null date): "jj/mm/aaaa", or its
/// eight digits alone ("01032025") whose separators are filled in, with a
/// clear button. An impossible or incomplete date is reported when the
/// editor is left.
class DBDateEdit : public DBEditBase
{
    Q_OBJECT

public:
    explicit DBDateEdit(QWidget *parent = nullptr);

    /// Makes the field null (as the clear button does).
    void clearDate();

protected:
    Typed interpret(const QString &text) const override;
    void load() override;
    void updateAttributes() override;
};

} // namespace rz
