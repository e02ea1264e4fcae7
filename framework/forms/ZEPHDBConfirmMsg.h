#pragma once

#include "platform/data/DataSet.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

/// Sits in front of a dataset's before-cancel, before-post, before-delete and
/// before-edit hooks: on each, its own Do... operation runs first, then the
/// hook the dataset had when it was hooked. An operation that raises (the
/// silent abort for a refusal) stops the dataset operation before the saved
/// hook runs, and the dataset stays as it was. A module hooks its dataset
/// after setting the dataset's own hooks (a hook set later replaces this one).
class TZEPHCustomDBConfirmMsg : public QObject
{
    Q_OBJECT
public:
    explicit TZEPHCustomDBConfirmMsg(QObject *parent = nullptr);
    /// Gives the hooked dataset its own hooks back.
    ~TZEPHCustomDBConfirmMsg() override;

    rz::DataSet *DataSet() const { return FDataSet; }
    /// Unhooks the previous dataset (its saved hooks come back) and hooks
    /// \a dataSet (does NOT take ownership; a destroyed dataset is forgotten).
    void SetDataSet(rz::DataSet *dataSet);

protected:
    virtual void DoBeforeCancel(rz::DataSet &dataSet);
    virtual void DoBeforePost(rz::DataSet &dataSet);
    virtual void DoBeforeDelete(rz::DataSet &dataSet);
    virtual void DoBeforeEdit(rz::DataSet &dataSet);

private:
    void Unhook();

    QPointer<rz::DataSet> FDataSet;
    rz::DataSet::Hook FoldBeforeCancel;
    rz::DataSet::Hook FoldBeforePost;
    rz::DataSet::Hook FoldBeforeDelete;
    rz::DataSet::Hook FoldBeforeEdit;
};
