/*
 * Holds the program-wide options, a single instance registered in g_options by its constructor.
 * Its switches decide whether each record operation asks a Yes/No question through Confirmed.
 * NotifyChange re-applies the options to the main form and broadcasts UM_OPTIONS_CHANGED.
 * Customize runs the preferences dialog supplied by the owner's handler and writes its controls
 * back on acceptance.
 */
#include "framework/forms/ZEPHAppOptions.h"

#include "framework/forms/ZEPHBroadcast.h"
#include "platform/core/MessageBox.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/WindowMessage.h"

#include <QtCore/QPointer>

namespace {

TZEPHCustomApplicationOptions *g_options = nullptr;

const QString kDefaultDialogCaption = QStringLiteral("Préférences");

} // namespace

TZEPHCustomApplicationOptions::TZEPHCustomApplicationOptions(QObject *parent)
    : QObject(parent), FsDialogCaption(kDefaultDialogCaption)
{
    // A second instance throws before registering, so the first one stays in g_options.
    if (g_options)
        throw EZEPHApplicationOptions::CreateErrorProg(QStringLiteral("Un composant 'ApplicationsOptions' existe déja!"));
    g_options = this;
}

TZEPHCustomApplicationOptions::~TZEPHCustomApplicationOptions()
{
    // Cleared only by the registered object, after which Instance() returns null.
    if (g_options == this)
        g_options = nullptr;
}

TZEPHCustomApplicationOptions *TZEPHCustomApplicationOptions::Instance() { return g_options; }

void TZEPHCustomApplicationOptions::SetDialogCaption(const QString &caption)
{
    FsDialogCaption = caption.isEmpty() ? kDefaultDialogCaption : caption;
}

bool TZEPHCustomApplicationOptions::Confirmed(const QString &sMsg, rz::MessageButton defaultButton) const
{
    // While messages are inhibited, every confirmation counts as Yes, deletions included.
    if (FbInhibConfirmMsg)
        return true;
    return rz::showMessage(rz::MessageIcon::Question, sMsg, rz::MessageButton::Yes | rz::MessageButton::No,
                           defaultButton) == rz::MessageButton::Yes;
}

QString TZEPHCustomApplicationOptions::DefaultDeleteText() const
{
    return QStringLiteral("Confirmez-vous la suppression de l'enregistrement courant?");
}

QString TZEPHCustomApplicationOptions::DefaultInsertText() const
{
    return QStringLiteral("Confirmez-vous l'insertion des nouvelles données?");
}

QString TZEPHCustomApplicationOptions::DefaultUpdateText() const
{
    return QStringLiteral("Confirmez-vous la modification de l'enregistrement courant?");
}

bool TZEPHCustomApplicationOptions::DeleteRecordConfirmed(const QString &sMsg) const
{
    // Example: with FbConfirmDeleteRecord on and an empty sMsg, the default deletion text is asked
    // with No as the default button; with the switch off, the answer is true without any dialog.
    return !FbConfirmDeleteRecord || Confirmed(sMsg.isEmpty() ? DefaultDeleteText() : sMsg, rz::MessageButton::No);
}

bool TZEPHCustomApplicationOptions::InsertRecordConfirmed(const QString &sMsg) const
{
    return !FbConfirmInsertRecord || Confirmed(sMsg.isEmpty() ? DefaultInsertText() : sMsg);
}

bool TZEPHCustomApplicationOptions::UpdateRecordConfirmed(const QString &sMsg) const
{
    return !FbConfirmUpdateRecord || Confirmed(sMsg.isEmpty() ? DefaultUpdateText() : sMsg);
}

bool TZEPHCustomApplicationOptions::EditOnDeletedRecordConfirmed(const QString &sMsg) const
{
    return !FbConfirmEditOnDeletedRecord
           || Confirmed(sMsg.isEmpty() ? QStringLiteral("Vous vous apprêtez à modifier une fiche à supprimer dés que "
                                                        "possible. Est ce bien ce que vous souhaitez faire?")
                                       : sMsg);
}

void TZEPHCustomApplicationOptions::ReferencedOnDeleteMsg(const QString &sMsg) const
{
    // Inhibiting messages also suppresses this information box, not only the questions.
    if (FbInhibConfirmMsg || !FbShowReferencedOnDelete)
        return;
    const QString text = sMsg.isEmpty() ? QStringLiteral("Cette fiche est référencée par d'autres fiches ou "
                                                         "enregistrements!\nLa demande de suppression est notée.")
                                        : sMsg;
    rz::showMessage(rz::MessageIcon::Information, text, int(rz::MessageButton::Ok));
}

void TZEPHCustomApplicationOptions::NotifyChange()
{
    // With no main form registered, only the broadcast happens.
    if (QWidget *main = rz::FormRegistry::instance().mainForm())
        ApplyOptionsTo(main, true);
    fnBroadcastMessage(rz::UM_OPTIONS_CHANGED, 0, 0);
}

rz::SuppliedDialog TZEPHCustomApplicationOptions::CreateDialog()
{
    // Without a handler an empty SuppliedDialog comes back, and Customize then returns false
    // without showing anything.
    return FOnCustomizeDialogCreate ? FOnCustomizeDialogCreate(this) : rz::SuppliedDialog();
}

bool TZEPHCustomApplicationOptions::Customize(const QVariant &SpecValue)
{
    // A given dialog is freed on every exit.
    const rz::SuppliedDialog supplied = CreateDialog();
    if (!supplied)
        return false;
    TZEPHCustomizeDialog_Frm *const form = supplied.get();
    // Becomes null if the form is destroyed during exec; Customize then reports no acceptance and
    // skips clearing the action.
    const QPointer<TZEPHCustomizeDialog_Frm> alive(form);
    form->SetPlacementStorage(FAppStorage);
    form->setWindowTitle(FsDialogCaption);
    form->SetValuesToControls(this, SpecValue);
    // The controls are written back while the dialog is still open: a write
    // that fails (a folder that cannot be reached) loses nothing typed.
    form->SetAcceptAction([this, form, &SpecValue] { form->SetControlsToValues(this, SpecValue); });
    const int result = form->exec();
    if (alive)
        alive->SetAcceptAction({});
    return result == QDialog::Accepted && alive;
}
