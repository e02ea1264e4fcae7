#pragma once

#include "platform/databind/BoundControl.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSpinBox>

namespace rz {

/// A boolean field as a check box (a null value shows unchecked). A read-only
/// field's box does not change when clicked.
class DBCheckBox : public QCheckBox, public BoundControl
{
    Q_OBJECT

public:
    explicit DBCheckBox(QWidget *parent = nullptr);

protected:
    void nextCheckState() override;

private:
    void load();
};

/// A memo (multi-line text) field; each change is written at once.
class DBMemo : public QPlainTextEdit, public BoundControl
{
    Q_OBJECT

public:
    explicit DBMemo(QWidget *parent = nullptr);

private:
    void load();
    void onTextChanged();
};

/// A field's display text in a label, never typed into (a text computed
/// from the record, a state); nothing shows without a record.
class DBText : public QLabel, public BoundControl
{
    Q_OBJECT

public:
    explicit DBText(QWidget *parent = nullptr);

private:
    void load();
};

/// An integer field as a spin box; a null value shows an empty box. Set the
/// range before binding: a value the range clamps is written like a typed one.
class DBSpinBox : public QSpinBox, public BoundControl
{
    Q_OBJECT

public:
    explicit DBSpinBox(QWidget *parent = nullptr);

private:
    void load();
    void onValueChanged(int value);
};

} // namespace rz
