#pragma once

#include "framework/forms/ZEPHAppOptions.h"
#include "platform/ui/SystemColors.h"

#include <QtCore/QPointer>
#include <QtGui/QKeySequence>

class QObject;

/// The program's application options: the common base plus the cancel
/// confirmations, the colours of data-entry fields, lists and sort marks, the
/// desk background, and their place in the settings store ("Options\...").
class TKVApplicationOptions : public TZEPHCustomApplicationOptions
{
    Q_OBJECT
public:
    explicit TKVApplicationOptions(QObject *parent = nullptr);

    bool DeleteRecordConfirmed(const QString &sMsg = {}) const override;
    bool InsertRecordConfirmed(const QString &sMsg = {}) const override;
    bool UpdateRecordConfirmed(const QString &sMsg = {}) const override;
    bool CancelInsertRecordConfirmed(const QString &sMsg = {}) const;
    bool CancelUpdateRecordConfirmed(const QString &sMsg = {}) const;

    void ApplyOptionsTo(QWidget *aForm, bool bChildForms) override;
    /// Loads the options from AppStorage (nothing happens without one).
    void ReadOptions() override;
    /// Saves them to AppStorage (nothing happens without one).
    void WriteOptions() override;

    /// The help-list key as a key sequence (F2 for the code 113).
    QKeySequence HelpDataEntryKey() const;

    bool ConfirmCancelInsertRecord() const { return FbConfirmCancelInsertRecord; }
    void SetConfirmCancelInsertRecord(bool b) { FbConfirmCancelInsertRecord = b; }
    bool ConfirmCancelUpdateRecord() const { return FbConfirmCancelUpdateRecord; }
    void SetConfirmCancelUpdateRecord(bool b) { FbConfirmCancelUpdateRecord = b; }
    bool ValidRecordOnCloseWindow() const { return FbValidRecordOnCloseWindow; }
    void SetValidRecordOnCloseWindow(bool b) { FbValidRecordOnCloseWindow = b; }
    bool CloseOnRecordUpdate() const { return FbCloseOnRecordUpdate; }
    void SetCloseOnRecordUpdate(bool b) { FbCloseOnRecordUpdate = b; }
    // Colours are the system's integers (see rz::colorFromTColor).
    qint32 RequiredFieldsColor() const { return FclRequiredFieldsColor; }
    void SetRequiredFieldsColor(qint32 c) { FclRequiredFieldsColor = c; }
    qint32 ReadOnlyFieldsColor() const { return FclReadOnlyFieldsColor; }
    void SetReadOnlyFieldsColor(qint32 c) { FclReadOnlyFieldsColor = c; }
    bool RowsColorAlternate() const { return FbRowsColorAlternate; }
    void SetRowsColorAlternate(bool b) { FbRowsColorAlternate = b; }
    qint32 EvenRowListColor() const { return FclEvenRowListColor; }
    void SetEvenRowListColor(qint32 c) { FclEvenRowListColor = c; }
    qint32 OddRowListColor() const { return FclOddRowListColor; }
    void SetOddRowListColor(qint32 c) { FclOddRowListColor = c; }
    qint32 AscSortColor() const { return FclAscSortColor; }
    void SetAscSortColor(qint32 c) { FclAscSortColor = c; }
    qint32 DescSortColor() const { return FclDescSortColor; }
    void SetDescSortColor(qint32 c) { FclDescSortColor = c; }
    bool DeskBackGroundProcess() const { return FbDeskBackGroundProcess; }
    void SetDeskBackGroundProcess(bool b) { FbDeskBackGroundProcess = b; }
    qint32 DeskBackGroundColor() const { return FclDeskBackGroundColor; }
    void SetDeskBackGroundColor(qint32 c) { FclDeskBackGroundColor = c; }
    const QString &DeskBackGroundImage() const { return FsDeskBackGroundImage; }
    void SetDeskBackGroundImage(const QString &s) { FsDeskBackGroundImage = s; }
    bool DeskBackGroundImageStreched() const { return FbDeskBackGroundImageStreched; }
    void SetDeskBackGroundImageStreched(bool b) { FbDeskBackGroundImageStreched = b; }
    bool AdvancedLayout() const { return FbAdvancedLayout; }
    void SetAdvancedLayout(bool b) { FbAdvancedLayout = b; }

protected:
    /// The dialog the owner supplies, else a new TKVAppOptDialog_Frm freed after use.
    rz::SuppliedDialog CreateDialog() override;

    QString DefaultDeleteText() const override;
    QString DefaultInsertText() const override;
    QString DefaultUpdateText() const override;

private:
    void ApplyDeskBackground(QWidget *mainForm);
    void ApplyToComponents(QObject *owner);

    bool FbConfirmCancelInsertRecord = false;
    bool FbConfirmCancelUpdateRecord = false;
    bool FbValidRecordOnCloseWindow = false; // stored and edited; nothing else acts on it
    bool FbCloseOnRecordUpdate = false;      // idem
    qint32 FclRequiredFieldsColor = rz::TColors::clInfoBk;
    qint32 FclReadOnlyFieldsColor = rz::TColors::clBtnFace;
    bool FbRowsColorAlternate = true;
    qint32 FclEvenRowListColor = rz::TColors::clBtnFace;
    qint32 FclOddRowListColor = rz::TColors::clWindow;
    qint32 FclAscSortColor = rz::TColors::clRed;
    qint32 FclDescSortColor = rz::TColors::clBlue;
    bool FbDeskBackGroundProcess = false;
    qint32 FclDeskBackGroundColor = rz::TColors::clGray;
    QString FsDeskBackGroundImage;
    bool FbDeskBackGroundImageStreched = false;
    bool FbAdvancedLayout = false; // stored; nothing else acts on it
};

/// The program's options as a TKVApplicationOptions, or null when there are
/// none or they are of another class. The only way modules reach them.
TKVApplicationOptions *GetKVApplicationOptions();

namespace rz {

/// Answers every confirmation Yes and shows no notice for its lifetime (batch
/// work); the previous setting comes back on every exit. Does nothing without
/// options.
class SilentConfirmations
{
public:
    explicit SilentConfirmations(TZEPHCustomApplicationOptions *options = TZEPHCustomApplicationOptions::Instance());
    ~SilentConfirmations();
    SilentConfirmations(const SilentConfirmations &) = delete;
    SilentConfirmations &operator=(const SilentConfirmations &) = delete;

private:
    QPointer<TZEPHCustomApplicationOptions> m_options;
    bool m_previous = false;
};

} // namespace rz
