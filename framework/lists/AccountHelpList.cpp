#include "framework/lists/AccountHelpList.h"

#include "framework/lists/ZEPHList.h"
#include "platform/data/DataSet.h"
#include "platform/databind/DBLineEdits.h"
#include "platform/ui/DataAwareControl.h"

#include <QtWidgets/QApplication>

namespace rz {

DBLineEdit *focusedAccountEditor(const QWidget *content)
{
    auto *edit = qobject_cast<DBLineEdit *>(QApplication::focusWidget());
    if (!edit || !content || !content->isAncestorOf(edit) || (tagOf(edit) & AccountEditorTag) == 0)
        return nullptr;
    return edit->dataSet() && edit->dataSet()->isActive() && !edit->dataSet()->isReadOnly() ? edit : nullptr;
}

void setUpAccountHelpList(TZEPHCustomList &list)
{
    list.SetCommandText(QStringLiteral("SELECT * FROM IMVkv_LISTCOMPTES"));
    list.SetResultDataFieldName(QStringLiteral("Compte"));
}

void chooseAccount(TZEPHCustomList &list, DBLineEdit &edit)
{
    list.SetResultData(edit.text().trimmed());
    if (!list.Execute())
        return;
    const QString account = list.ResultData().toString();
    edit.dataLink().write([&account](Field &f) { f.setAsString(account); });
}

void chooseIntoRow(TZEPHCustomList &list, DataSet &dataSet, const QString &field, const QString &fallbackField)
{
    QString shown = dataSet.fieldByName(field).asString().trimmed();
    if (shown.isEmpty())
        shown = dataSet.fieldByName(fallbackField).asString().trimmed();
    list.SetResultData(shown);
    if (!list.Execute())
        return;
    const QString chosen = list.ResultData().toString();
    if (dataSet.state() != DataSetState::Edit && dataSet.state() != DataSetState::Insert)
        dataSet.edit();
    dataSet.fieldByName(field).setAsString(chosen);
}

} // namespace rz
