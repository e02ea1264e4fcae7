#pragma once

#include "platform/databind/DataSetAction.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

/// The record commands of the windows, each bound to a dataset and enabled by
/// its state ("active" = open; "modifiable" = open and not read-only;
/// "editing" = in edit or insert).
class TZEPHDataSetAction : public rz::DataSetAction
{
    Q_OBJECT
public:
    using rz::DataSetAction::DataSetAction;

    /// The control that takes the focus before an insert, append or edit
    /// (does NOT take ownership; forgotten when it is destroyed).
    QWidget *FocusToControl() const { return FFocusToControl; }
    void SetFocusToControl(QWidget *control) { FFocusToControl = control; }

protected:
    /// Gives the focus to FocusToControl when it can take it.
    void FocusControl() const;

private:
    QPointer<QWidget> FFocusToControl;
};

/// Prior record; enabled when active and not at the beginning.
class TZEPHDataSetPrior : public TZEPHDataSetAction
{
    Q_OBJECT
public:
    using TZEPHDataSetAction::TZEPHDataSetAction;

protected:
    bool isEnabledFor(const rz::DataSet &ds) const override;
    void executeTarget(rz::DataSet &ds) override;
};

/// Next record; enabled when active and not at the end.
class TZEPHDataSetNext : public TZEPHDataSetAction
{
    Q_OBJECT
public:
    using TZEPHDataSetAction::TZEPHDataSetAction;

protected:
    bool isEnabledFor(const rz::DataSet &ds) const override;
    void executeTarget(rz::DataSet &ds) override;
};

/// Focus, then insert; enabled when active, modifiable and not editing.
class TZEPHDataSetInsert : public TZEPHDataSetAction
{
    Q_OBJECT
public:
    using TZEPHDataSetAction::TZEPHDataSetAction;

protected:
    bool isEnabledFor(const rz::DataSet &ds) const override;
    void executeTarget(rz::DataSet &ds) override;
};

/// Focus, then append; enabled as insert.
class TZEPHDataSetAppend : public TZEPHDataSetAction
{
    Q_OBJECT
public:
    using TZEPHDataSetAction::TZEPHDataSetAction;

protected:
    bool isEnabledFor(const rz::DataSet &ds) const override;
    void executeTarget(rz::DataSet &ds) override;
};

/// Focus, then edit; enabled as insert.
class TZEPHDataSetEdit : public TZEPHDataSetAction
{
    Q_OBJECT
public:
    using TZEPHDataSetAction::TZEPHDataSetAction;

protected:
    bool isEnabledFor(const rz::DataSet &ds) const override;
    void executeTarget(rz::DataSet &ds) override;
};

/// Delete; enabled when active, modifiable, not empty and not editing.
class TZEPHDataSetDelete : public TZEPHDataSetAction
{
    Q_OBJECT
public:
    using TZEPHDataSetAction::TZEPHDataSetAction;

protected:
    bool isEnabledFor(const rz::DataSet &ds) const override;
    void executeTarget(rz::DataSet &ds) override;
};

/// Post; enabled when active, modifiable and editing.
class TZEPHDataSetPost : public TZEPHDataSetAction
{
    Q_OBJECT
public:
    using TZEPHDataSetAction::TZEPHDataSetAction;

protected:
    bool isEnabledFor(const rz::DataSet &ds) const override;
    void executeTarget(rz::DataSet &ds) override;
};

/// Cancel (the focus is not moved); enabled as post.
class TZEPHDataSetCancel : public TZEPHDataSetAction
{
    Q_OBJECT
public:
    using TZEPHDataSetAction::TZEPHDataSetAction;

protected:
    bool isEnabledFor(const rz::DataSet &ds) const override;
    void executeTarget(rz::DataSet &ds) override;
};

/// Reads the rows again; enabled when active, not editing and with no
/// pending change (they would be lost).
class TZEPHDataSetRefresh : public TZEPHDataSetAction
{
    Q_OBJECT
public:
    using TZEPHDataSetAction::TZEPHDataSetAction;

protected:
    bool isEnabledFor(const rz::DataSet &ds) const override;
    void executeTarget(rz::DataSet &ds) override;
};

/// Leaves edit mode (posting a touched edit), then, when changes are pending,
/// applies them with MaxErrors through ApplyUpdates (the provider's apply,
/// returning the number of errors). Enabled when active, modifiable, and
/// editing or holding pending changes.
class TZEPHClientDataSetSetApply : public TZEPHDataSetAction
{
    Q_OBJECT
public:
    using TZEPHDataSetAction::TZEPHDataSetAction;

    int MaxErrors() const { return m_maxErrors; }
    void SetMaxErrors(int maxErrors) { m_maxErrors = maxErrors; }

    /// The apply of the dataset's changes (dataset, MaxErrors) -> error count.
    std::function<int(rz::DataSet &, int)> ApplyUpdates;

protected:
    bool isEnabledFor(const rz::DataSet &ds) const override;
    void executeTarget(rz::DataSet &ds) override;

private:
    int m_maxErrors = -1;
};

/// Reverts the current record's pending change (an edit in progress is
/// cancelled first); enabled when active and the record holds a change or is
/// being edited.
class TZEPHClientDataSetRevert : public rz::DataSetAction
{
    Q_OBJECT
public:
    using rz::DataSetAction::DataSetAction;

protected:
    bool isEnabledFor(const rz::DataSet &ds) const override;
    void executeTarget(rz::DataSet &ds) override;
};
