#pragma once

#include "framework/ZEPHException.h"
#include "framework/forms/ZEPHCustomizeDialogFrm.h"
#include "platform/core/MessageBox.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

class QWidget;

namespace rz {
class SettingsStore;
}

ZEPH_DECLARE_EXCEPTION(EZEPHCustomApplicationOptions, EZEPHException);
ZEPH_DECLARE_EXCEPTION(EZEPHApplicationOptions, EZEPHCustomApplicationOptions);

/// The common base of the application options: the confirmations of record
/// operations and the change broadcast. One per program, placed on the main
/// window (a second one raises EZEPHApplicationOptions).
class TZEPHCustomApplicationOptions : public QObject
{
    Q_OBJECT
public:
    explicit TZEPHCustomApplicationOptions(QObject *parent = nullptr);
    ~TZEPHCustomApplicationOptions() override;

    /// The program's options object, or null.
    static TZEPHCustomApplicationOptions *Instance();

    /// Asks \a sMsg with Yes and No, \a defaultButton taking Enter; true
    /// without asking while InhibConfirmMsg.
    bool Confirmed(const QString &sMsg, rz::MessageButton defaultButton = rz::MessageButton::Yes) const;

    // Each confirmation asks only when its switch is on (else answers true);
    // an empty text takes the default one. A deletion's defaults to No: it is
    // never one keystroke away.
    virtual bool DeleteRecordConfirmed(const QString &sMsg = {}) const;
    virtual bool InsertRecordConfirmed(const QString &sMsg = {}) const;
    virtual bool UpdateRecordConfirmed(const QString &sMsg = {}) const;
    virtual bool EditOnDeletedRecordConfirmed(const QString &sMsg = {}) const;
    /// Tells that a record to delete is referenced (unless inhibited or switched off).
    virtual void ReferencedOnDeleteMsg(const QString &sMsg = {}) const;

    /// Opens the preferences dialog (the one CreateDialog gives) in the place
    /// kept in AppStorage, captioned DialogCaption, filled from the options
    /// and \a SpecValue. OK writes the controls back (ending with NotifyChange)
    /// and returns true; when that write fails, the error is shown and the
    /// dialog stays open. Any other closing changes nothing and returns false,
    /// as does the lack of a dialog. An error while filling the dialog
    /// propagates. A dialog marked so is freed in any case.
    bool Customize(const QVariant &SpecValue = {});

    /// Applies the options to \a aForm (and, from the main form, to every other form).
    virtual void ApplyOptionsTo(QWidget *aForm, bool bChildForms) = 0;
    /// Applies the options to the main form and broadcasts UM_OPTIONS_CHANGED.
    virtual void NotifyChange();
    virtual void ReadOptions() = 0;
    virtual void WriteOptions() = 0;

    bool ConfirmDeleteRecord() const { return FbConfirmDeleteRecord; }
    void SetConfirmDeleteRecord(bool b) { FbConfirmDeleteRecord = b; }
    bool ConfirmInsertRecord() const { return FbConfirmInsertRecord; }
    void SetConfirmInsertRecord(bool b) { FbConfirmInsertRecord = b; }
    bool ConfirmUpdateRecord() const { return FbConfirmUpdateRecord; }
    void SetConfirmUpdateRecord(bool b) { FbConfirmUpdateRecord = b; }
    bool ShowReferencedOnDelete() const { return FbShowReferencedOnDelete; }
    void SetShowReferencedOnDelete(bool b) { FbShowReferencedOnDelete = b; }
    bool ConfirmEditOnDeletedRecord() const { return FbConfirmEditOnDeletedRecord; }
    void SetConfirmEditOnDeletedRecord(bool b) { FbConfirmEditOnDeletedRecord = b; }
    bool CloseOnUpdateRefControl() const { return FbCloseOnUpdateRefControl; }
    void SetCloseOnUpdateRefControl(bool b) { FbCloseOnUpdateRefControl = b; }
    bool CloseListOnSynchro() const { return FbCloseListOnSynchro; }
    void SetCloseListOnSynchro(bool b) { FbCloseListOnSynchro = b; }
    bool InhibConfirmMsg() const { return FbInhibConfirmMsg; }
    void SetInhibConfirmMsg(bool b) { FbInhibConfirmMsg = b; }
    bool ErrorFullDisplay() const { return FbErrorFullDisplay; }
    void SetErrorFullDisplay(bool b) { FbErrorFullDisplay = b; }
    /// The key that opens a field's help list, as a shortcut code (113 = F2; 0 none).
    int HelpDataEntryShortCut() const { return FscHelpDataEntryShortCut; }
    void SetHelpDataEntryShortCut(int sc) { FscHelpDataEntryShortCut = sc; }
    /// The settings store the options are read from and written to
    /// (does NOT take ownership; the owner clears it before deleting the store).
    rz::SettingsStore *AppStorage() const { return FAppStorage; }
    void SetAppStorage(rz::SettingsStore *storage) { FAppStorage = storage; }
    const QString &DialogCaption() const { return FsDialogCaption; }
    /// An empty caption restores "Préférences".
    void SetDialogCaption(const QString &caption);

    const TZEPHOnCustomizeDialogCreate &OnCustomizeDialogCreate() const { return FOnCustomizeDialogCreate; }
    /// Lets the owner supply the preferences dialog (an empty handler removes it).
    void SetOnCustomizeDialogCreate(TZEPHOnCustomizeDialogCreate handler)
    {
        FOnCustomizeDialogCreate = std::move(handler);
    }

protected:
    /// Supplies the preferences dialog: the one OnCustomizeDialogCreate gives
    /// or none.
    virtual rz::SuppliedDialog CreateDialog();

    /// The default texts of this class's confirmations.
    virtual QString DefaultDeleteText() const;
    virtual QString DefaultInsertText() const;
    virtual QString DefaultUpdateText() const;

private:
    bool FbConfirmDeleteRecord = true;
    bool FbConfirmInsertRecord = false;
    bool FbConfirmUpdateRecord = false;
    bool FbShowReferencedOnDelete = true;
    bool FbConfirmEditOnDeletedRecord = true;
    bool FbCloseOnUpdateRefControl = true; // a field of the system's options, stored nowhere and read by nothing
    bool FbCloseListOnSynchro = true;      // idem
    bool FbInhibConfirmMsg = false;
    bool FbErrorFullDisplay = false;
    int FscHelpDataEntryShortCut = 0;
    rz::SettingsStore *FAppStorage = nullptr; // not owned
    QString FsDialogCaption;
    TZEPHOnCustomizeDialogCreate FOnCustomizeDialogCreate;
};
