#include "framework/lists/ZEPHList.h"

#include "framework/ZEPHUtils.h"
#include "framework/lists/ZEPHHelpListFrm.h"
#include "platform/core/RichText.h"
#include "platform/data/DataSet.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/SystemColors.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QWidget>

#include <memory>

QString fnStripNumPrefix(const QString &s)
{
    const qsizetype colon = s.indexOf(u':');
    int rank = 0;
    if (colon >= 0 && rz::tryStrToInt(s.left(colon), rank))
        return s.mid(colon + 1);
    return s;
}

namespace {

/// A memo as one line: the plain lines of its rich text, trimmed, the empty
/// ones left out, each followed by a space.
QString memoLine(const QVariant &v)
{
    if (!v.isValid())
        return {};
    QString line;
    const QStringList lines = rz::richTextToPlain(v.toString()).split(u'\n');
    for (const QString &l : lines) {
        const QString trimmed = l.trimmed();
        if (!trimmed.isEmpty())
            line += trimmed + u' ';
    }
    return line;
}

} // namespace

// ---------------------------------------------------------------- TZEPHCustomList

TZEPHCustomList::TZEPHCustomList(QObject *AOwner) : QObject(AOwner) {}

TZEPHCustomList::~TZEPHCustomList()
{
    // An MDI child goes with its frame.
    if (QWidget *form = FZEPHList_Frm) {
        if (QWidget *frame = rz::FormRegistry::subWindowOf(form))
            delete frame;
        else
            delete form;
    }
}

void TZEPHCustomList::SetTitle(const QString &title)
{
    FTitle = title;
    if (FZEPHList_Frm && !title.isEmpty())
        FZEPHList_Frm->setWindowTitle(title);
}

void TZEPHCustomList::SetListForm(QWidget *form)
{
    FZEPHList_Frm = form;
}

void TZEPHCustomList::DoInventoryField(rz::Field &aField)
{
    switch (aField.dataType()) {
    case rz::FieldType::Currency:
        aField.setDisplayFormat(FDisplayNumFormat);
        aField.setEditFormat(FDisplayNumFormat);
        aField.setAlignment(Qt::AlignRight);
        break;
    case rz::FieldType::Memo:
        aField.onGetText = [](const rz::Field &, const QVariant &v, bool display) {
            return display ? memoLine(v) : rz::value::toText(v, rz::FieldType::Memo);
        };
        break;
    default:
        aField.setAlignment(aField.dataType() == rz::FieldType::Integer ? Qt::AlignRight : Qt::AlignLeft);
        break;
    }
    if (OnInventoryField)
        OnInventoryField(this, aField);
}

// ---------------------------------------------------------------- TZEPHHelpList

TZEPHHelpList::TZEPHHelpList(QObject *AOwner) : TZEPHCustomList(AOwner) {}

TZEPHHelpList::~TZEPHHelpList() = default;

TZEPHHelpList_Frm *TZEPHHelpList::HelpListForm() const
{
    return qobject_cast<TZEPHHelpList_Frm *>(ListForm());
}

void TZEPHHelpList::SetCommandText(const QString &sCommandText)
{
    if (sCommandText == FCommandText)
        return;
    FCommandText = sCommandText;
    if (TZEPHHelpList_Frm *form = HelpListForm())
        form->setCommandText(sCommandText);
}

void TZEPHHelpList::SetTargetDataSource(rz::DataSet *dataSet)
{
    TZEPHCustomList::SetTargetDataSource(dataSet);
    if (TZEPHHelpList_Frm *form = HelpListForm())
        form->TargetChanged();
}

bool TZEPHHelpList::Execute()
{
    // A window closed and waiting to be freed counts as gone.
    if (TZEPHHelpList_Frm *form = HelpListForm(); form && form->isVisible()) {
        form->SynchronizeFromTarget();
        form->ShowAgain();
        return true;
    }
    // A modal list stands over the active window (or the main window); an
    // MDI list has no parent: the main window's MDI area takes it.
    QWidget *over = nullptr;
    if (FbModalShowing) {
        over = QApplication::activeWindow();
        if (!over)
            over = rz::FormRegistry::instance().mainForm();
    }
    auto form = std::make_unique<TZEPHHelpList_Frm>(this, over);
    form->OpenList();
    TZEPHHelpList_Frm *shown = form.release();
    SetListForm(shown);
    if (!FbModalShowing) {
        shown->show();
        return true;
    }
    return shown->ExecModal();
}

// ---------------------------------------------------------------- TZEPHFullList

namespace {

TZEPHFullList::WindowFactory &fullListWindowFactory()
{
    static TZEPHFullList::WindowFactory factory;
    return factory;
}

} // namespace

TZEPHFullList::TZEPHFullList(QObject *AOwner)
    : TZEPHCustomList(AOwner), FclDefEvenRowListColor(rz::TColors::clWindow),
      FclDefOddRowListColor(rz::TColors::clWindow)
{
}

TZEPHFullList::~TZEPHFullList() = default;

void TZEPHFullList::SetWindowFactory(WindowFactory factory)
{
    fullListWindowFactory() = std::move(factory);
}

bool TZEPHFullList::HasWindowFactory()
{
    return bool(fullListWindowFactory());
}

rz::FullListWindow *TZEPHFullList::FullListForm() const
{
    return ListForm() ? m_window : nullptr;
}

void TZEPHFullList::SetCommandText(const QString &sCommandText)
{
    FCommandText = sCommandText;
}

void TZEPHFullList::SetVisibleDetailItems(int items)
{
    FVisibleDetailItems = items;
    if (rz::FullListWindow *window = FullListForm())
        window->applyVisibleDetailItems();
}

void TZEPHFullList::SetRefreshInterval(int milliseconds)
{
    FRefreshInterval = milliseconds;
    if (rz::FullListWindow *window = FullListForm())
        window->setRefreshInterval(milliseconds);
}

bool TZEPHFullList::Execute()
{
    rz::FullListWindow *window = FullListForm();
    {
        const rz::FullListStateScope loading(*this, fsFrmLoading);
        if (window) {
            window->refreshProfiles();
        } else {
            const WindowFactory &factory = fullListWindowFactory();
            if (!factory)
                throw EZEPHFullList(
                    QStringLiteral(
                        "La fenêtre des listes n'est pas disponible : la liste \"%1\" ne peut pas être affichée.")
                        .arg(Title()));
            window = factory(*this);
            if (!window)
                return true; // the window closed at once: the list has no profile and none was created
            m_window = window;
            SetListForm(window->widget());
        }
        window->widget()->show();
    }
    window->applyCurrentProfile();
    return true;
}

void TZEPHFullList::AddRecord(rz::DataSet &aDataSet)
{
    RecordCommand(OnAddRecord, aDataSet, TargetAdd);
}

void TZEPHFullList::EditRecord(rz::DataSet &aDataSet)
{
    RecordCommand(OnEditRecord, aDataSet, TargetEdit);
}

void TZEPHFullList::DeleteRecord(rz::DataSet &aDataSet)
{
    RecordCommand(OnDeleteRecord, aDataSet, TargetDelete);
}

void TZEPHFullList::DupliqRecord(rz::DataSet &aDataSet)
{
    RecordCommand(OnDupliqRecord, aDataSet, TargetDuplicate);
}

void TZEPHFullList::RecordCommand(const TRecordEvent &event, rz::DataSet &aDataSet, int iAction)
{
    if (event) {
        event(this, aDataSet);
        throw rz::Abort(); // the owner did the command: the window's own part does not run
    }
    int id = 0;
    if (!FIdFieldName.isEmpty() && aDataSet.isActive() && !aDataSet.isEmpty())
        id = int(aDataSet.fieldByName(FIdFieldName).asInteger());
    TargetShowFrm(id, iAction);
}

void TZEPHFullList::TargetShowFrm(int iID, int iAction)
{
    if (!OnTargetShowFrm)
        return;
    try {
        OnTargetShowFrm(this, iID, iAction);
    } catch (const EZEPHException &e) {
        if (e.ErrorIndex() != RecordGoneErrorIndex)
            throw;
        throw EZEPHFullList(e.message() + u'\n' + QStringLiteral("Veuillez raffraichir la liste, et recommencer!"),
                            RecordGoneErrorIndex);
    }
}

void TZEPHFullList::ConfigReport(rz::report::Report *frxReport)
{
    if (OnConfigReport)
        OnConfigReport(this, frxReport);
}
