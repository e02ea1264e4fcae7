/*
 * Puts its own checks in front of the four before-hooks of a dataset and gives the saved hooks
 * back when it unhooks. Each installed hook calls the matching virtual Do... first, then the saved
 * hook, so a throwing check stops the rest.
 */
#include "framework/forms/ZEPHDBConfirmMsg.h"



TZEPHCustomDBConfirmMsg::TZEPHCustomDBConfirmMsg(QObject *parent) : QObject(parent) {}

TZEPHCustomDBConfirmMsg::~TZEPHCustomDBConfirmMsg()
{
    Unhook();
}

void TZEPHCustomDBConfirmMsg::SetDataSet(rz::DataSet *dataSet)
{
    // Hooking the same dataset twice would save this object's own hooks as the old ones, and each
    // hook would then call itself. The early return prevents that.
    if (dataSet == FDataSet)
        return;
    Unhook();
    FDataSet = dataSet;
    if (!dataSet)
        return;
    FoldBeforeCancel = dataSet->beforeCancel;
    FoldBeforePost = dataSet->beforePost;
    FoldBeforeDelete = dataSet->beforeDelete;
    FoldBeforeEdit = dataSet->beforeEdit;
    // The hooks capture this, which is why the destructor unhooks before this object goes away.
    dataSet->beforeCancel = [this](rz::DataSet &ds) {
        DoBeforeCancel(ds);
        if (FoldBeforeCancel)
            FoldBeforeCancel(ds);
    };
    dataSet->beforePost = [this](rz::DataSet &ds) {
        DoBeforePost(ds);
        if (FoldBeforePost)
            FoldBeforePost(ds);
    };
    dataSet->beforeDelete = [this](rz::DataSet &ds) {
        DoBeforeDelete(ds);
        if (FoldBeforeDelete)
            FoldBeforeDelete(ds);
    };
    dataSet->beforeEdit = [this](rz::DataSet &ds) {
        DoBeforeEdit(ds);
        if (FoldBeforeEdit)
            FoldBeforeEdit(ds);
    };
}

void TZEPHCustomDBConfirmMsg::Unhook()
{
    // Hooks are restored only while the dataset still exists; the guarded pointer is null once it
    // is destroyed.
    if (rz::DataSet *ds = FDataSet) {
        ds->beforeCancel = FoldBeforeCancel;
        ds->beforePost = FoldBeforePost;
        ds->beforeDelete = FoldBeforeDelete;
        ds->beforeEdit = FoldBeforeEdit;
    }
    FDataSet = nullptr;
    FoldBeforeCancel = nullptr;
    FoldBeforePost = nullptr;
    FoldBeforeDelete = nullptr;
    FoldBeforeEdit = nullptr;
}

// The default checks do nothing, so only the saved hooks run.
void TZEPHCustomDBConfirmMsg::DoBeforeCancel(rz::DataSet &) {}

void TZEPHCustomDBConfirmMsg::DoBeforePost(rz::DataSet &) {}

void TZEPHCustomDBConfirmMsg::DoBeforeDelete(rz::DataSet &) {}

void TZEPHCustomDBConfirmMsg::DoBeforeEdit(rz::DataSet &) {}
