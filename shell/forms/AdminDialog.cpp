#include "shell/forms/AdminDialog.h"

#include "framework/forms/KVAppOptions.h"
#include "framework/forms/ZEPHFormsUtils.h"
#include "platform/core/MessageBox.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/HelpFile.h"
#include "platform/ui/LogPanel.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WindowPlacement.h"
#include "shell/AdminDM.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QAbstractButton>

namespace rz {

AdminDialog::AdminDialog(const AdminDialogContext &context, const QString &className, int helpContext, QWidget *parent)
    : QDialog(parent), m_context(context), m_placementPath(className + u'\\'), m_helpContext(helpContext)
{
    setObjectName(className.mid(1)); // "TDropDB_Frm" is the dialog "DropDB_Frm"
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (helpContext > 0)
        setHelpContext(this, helpContext);
}

AdminDialog::~AdminDialog()
{
    if (m_log && m_context.admin && m_context.admin->ResultLogMemo() == m_log)
        m_context.admin->SetResultLogMemo(m_previousLog);
}

void AdminDialog::setUpCommands(LogPanel *log, QAbstractButton *print, QAbstractButton *help)
{
    m_log = log;
    m_previousLog = admin().ResultLogMemo();
    admin().SetResultLogMemo(log);
    log->setReadOnly(true);
    connect(print, &QAbstractButton::clicked, this,
            guarded([this] { m_log->printLogWithDialog(QStringLiteral("Divavuzoduduviz : ") + windowTitle()); }));
    help->setEnabled(HelpFile::available() && m_helpContext > 0);
    connect(help, &QAbstractButton::clicked, this, guarded([this] { HelpFile::showContext(m_helpContext); }));
}

bool AdminDialog::Confirm(const QString &text)
{
    return showMessage(MessageIcon::Question, text, MessageButton::Yes | MessageButton::No, MessageButton::No) ==
           MessageButton::Yes;
}

void AdminDialog::Inform(const QString &text)
{
    showMessage(MessageIcon::Information, text);
}

bool AdminDialog::LeaveFolder(const QString &folder) const
{
    return !m_context.leaveFolder || m_context.leaveFolder(folder);
}

void AdminDialog::RunWithHourglass(const std::function<void()> &operation)
{
    QCoreApplication::processEvents();
    const WaitCursor hourglass;
    operation();
}

void AdminDialog::showEvent(QShowEvent *event)
{
    if (!m_placed) {
        m_placed = true;
        if (m_context.settings) {
            const WindowPlacement placement = WindowPlacement::read(*m_context.settings, m_placementPath);
            if (placement.isValid())
                setGeometry(placement.bounds);
        }
        FitFormToDesktop(this, false);
        if (TKVApplicationOptions *options = GetKVApplicationOptions())
            options->ApplyOptionsTo(this, true);
    }
    QDialog::showEvent(event);
}

void AdminDialog::done(int result)
{
    if (m_context.settings && m_placed)
        WindowPlacement::of(this).write(*m_context.settings, m_placementPath);
    QDialog::done(result);
}

} // namespace rz
