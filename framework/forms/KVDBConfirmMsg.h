#pragma once

#include "framework/forms/ZEPHDBConfirmMsg.h"

/// Asks the application options' confirmations before a cancel (of a new
/// record or of changes), a post (of a new record or of changes) and a
/// delete; a refusal is the silent abort. Asks nothing without options, and
/// nothing before an edit.
class TKVDBConfirmMsg : public TZEPHCustomDBConfirmMsg
{
    Q_OBJECT
public:
    using TZEPHCustomDBConfirmMsg::TZEPHCustomDBConfirmMsg;

protected:
    void DoBeforeCancel(rz::DataSet &dataSet) override;
    void DoBeforePost(rz::DataSet &dataSet) override;
    void DoBeforeDelete(rz::DataSet &dataSet) override;
};
