#include "framework/forms/KVDBConfirmMsg.h"

#include "framework/forms/KVAppOptions.h"
#include "platform/core/Exception.h"


using rz::DataSetState;

namespace {

void confirmOrAbort(bool confirmed)
{
    if (!confirmed)
        throw rz::Abort();
}

} // namespace

void TKVDBConfirmMsg::DoBeforeCancel(rz::DataSet &dataSet)
{
    if (const TKVApplicationOptions *options = GetKVApplicationOptions())
        confirmOrAbort(dataSet.state() == DataSetState::Insert ? options->CancelInsertRecordConfirmed()
                                                                : options->CancelUpdateRecordConfirmed());
}

void TKVDBConfirmMsg::DoBeforePost(rz::DataSet &dataSet)
{
    if (const TKVApplicationOptions *options = GetKVApplicationOptions())
        confirmOrAbort(dataSet.state() == DataSetState::Insert ? options->InsertRecordConfirmed()
                                                                : options->UpdateRecordConfirmed());
}

void TKVDBConfirmMsg::DoBeforeDelete(rz::DataSet &)
{
    if (const TKVApplicationOptions *options = GetKVApplicationOptions())
        confirmOrAbort(options->DeleteRecordConfirmed());
}
