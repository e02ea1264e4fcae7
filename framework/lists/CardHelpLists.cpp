#include "framework/lists/CardHelpLists.h"

#include "framework/lists/AccountHelpList.h"
#include "framework/lists/ZEPHList.h"

#include <QtCore/QPointer>

namespace rz {

CardHelpLists cardHelpLists(TZEPHCustomList &records, TZEPHCustomList *accounts, const QWidget *content,
                            std::function<bool()> accountsListed)
{
    CardHelpLists lists;
    lists.records = [list = QPointer<TZEPHCustomList>(&records)](const QString &code) {
        if (!list)
            return;
        list->SetResultData(code);
        list->Execute();
    };
    if (!accounts)
        return lists;
    lists.focusedAccountEditor = [content = QPointer<const QWidget>(content),
                                  listed = std::move(accountsListed)]() -> DBLineEdit * {
        if (listed && !listed())
            return nullptr;
        return focusedAccountEditor(content);
    };
    lists.chooseAccount = [list = QPointer<TZEPHCustomList>(accounts)](DBLineEdit &edit) {
        if (list)
            chooseAccount(*list, edit);
    };
    return lists;
}

} // namespace rz
