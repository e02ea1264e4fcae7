#include "framework/forms/KVAppOptions.h"

#include "framework/forms/KVAppOptDialogFrm.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/DataAwareControl.h"
#include "platform/ui/DeskArea.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/ShortCuts.h"

#include <QtCore/QFileInfo>
#include <QtGui/QPixmap>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QTableView>

namespace {

const QString kSection = QStringLiteral("Options");

QString key(const char *name) { return rz::SettingsStore::join(kSection, QString::fromLatin1(name)); }

QColor resolve(qint32 color) { return rz::colorFromTColor(color, QApplication::palette()); }

void setBaseColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, color);
    widget->setPalette(palette);
}

} // namespace

TKVApplicationOptions::TKVApplicationOptions(QObject *parent) : TZEPHCustomApplicationOptions(parent) {}

TKVApplicationOptions *GetKVApplicationOptions()
{
    return qobject_cast<TKVApplicationOptions *>(TZEPHCustomApplicationOptions::Instance());
}

rz::SuppliedDialog TKVApplicationOptions::CreateDialog()
{
    if (rz::SuppliedDialog supplied = TZEPHCustomApplicationOptions::CreateDialog())
        return supplied;
    // Parented to the main window so that it opens over it.
    return rz::SuppliedDialog::given(std::make_unique<TKVAppOptDialog_Frm>(rz::FormRegistry::instance().mainForm()));
}

QString TKVApplicationOptions::DefaultDeleteText() const { return QStringLiteral("Confirmez-vous la suppression?"); }

QString TKVApplicationOptions::DefaultInsertText() const { return QStringLiteral("Enregistrer la fiche?"); }

QString TKVApplicationOptions::DefaultUpdateText() const { return QStringLiteral("Enregistrer les modifications?"); }

bool TKVApplicationOptions::DeleteRecordConfirmed(const QString &sMsg) const
{
    return TZEPHCustomApplicationOptions::DeleteRecordConfirmed(sMsg);
}

bool TKVApplicationOptions::InsertRecordConfirmed(const QString &sMsg) const
{
    return TZEPHCustomApplicationOptions::InsertRecordConfirmed(sMsg);
}

bool TKVApplicationOptions::UpdateRecordConfirmed(const QString &sMsg) const
{
    return TZEPHCustomApplicationOptions::UpdateRecordConfirmed(sMsg);
}

bool TKVApplicationOptions::CancelInsertRecordConfirmed(const QString &sMsg) const
{
    return !FbConfirmCancelInsertRecord
           || Confirmed(sMsg.isEmpty() ? QStringLiteral("Abandonner la création en cours?") : sMsg);
}

bool TKVApplicationOptions::CancelUpdateRecordConfirmed(const QString &sMsg) const
{
    return !FbConfirmCancelUpdateRecord
           || Confirmed(sMsg.isEmpty() ? QStringLiteral("Abandonner les modifications en cours?") : sMsg);
}

QKeySequence TKVApplicationOptions::HelpDataEntryKey() const
{
    return rz::keySequenceFromShortCut(HelpDataEntryShortCut());
}

void TKVApplicationOptions::ReadOptions()
{
    const rz::SettingsStore *s = AppStorage();
    if (!s)
        return;
    SetConfirmDeleteRecord(s->readBool(key("ConfirmDeleteRecord"), true));
    SetConfirmInsertRecord(s->readBool(key("ConfirmInsertRecord"), false));
    SetConfirmUpdateRecord(s->readBool(key("ConfirmUpdateRecord"), false));
    FbConfirmCancelInsertRecord = s->readBool(key("ConfirmCancelInsertRecord"), false);
    FbConfirmCancelUpdateRecord = s->readBool(key("ConfirmCancelUpdateRecord"), false);
    FbValidRecordOnCloseWindow = s->readBool(key("ValidRecordOnCloseWindow"), true);
    FbCloseOnRecordUpdate = s->readBool(key("CloseOnRecordUpdate"), false);
    SetHelpDataEntryShortCut(s->readInteger(key("HelpDataEntryShortCut"), 113));
    FclRequiredFieldsColor = s->readInteger(key("RequiredFieldsColor"), rz::TColors::clInfoBk);
    FclReadOnlyFieldsColor = s->readInteger(key("ReadOnlyFieldsColor"), rz::TColors::clBtnFace);
    FbRowsColorAlternate = s->readBool(key("RowsColorAlternate"), true);
    FclEvenRowListColor = s->readInteger(key("EvenRowListColor"), rz::TColors::clBtnFace);
    FclOddRowListColor = s->readInteger(key("OddRowListColor"), rz::TColors::clWindow);
    FclAscSortColor = s->readInteger(key("AscSortColor"), rz::TColors::clRed);
    FclDescSortColor = s->readInteger(key("DescSortColor"), rz::TColors::clBlue);
    FbDeskBackGroundProcess = s->readBool(key("DeskBackGroundProcess"), false);
    FclDeskBackGroundColor = s->readInteger(key("DeskBackGroundColor"), rz::TColors::clGray);
    FsDeskBackGroundImage = s->readString(key("DeskBackGroundImage"));
    FbDeskBackGroundImageStreched = s->readBool(key("DeskBackGroundImageStreched"), false);
    FbAdvancedLayout = s->readBool(key("AdvancedLayout"), false);
}

void TKVApplicationOptions::WriteOptions()
{
    rz::SettingsStore *s = AppStorage();
    if (!s)
        return;
    s->writeBool(key("ConfirmDeleteRecord"), ConfirmDeleteRecord());
    s->writeBool(key("ConfirmInsertRecord"), ConfirmInsertRecord());
    s->writeBool(key("ConfirmUpdateRecord"), ConfirmUpdateRecord());
    s->writeBool(key("ConfirmCancelInsertRecord"), FbConfirmCancelInsertRecord);
    s->writeBool(key("ConfirmCancelUpdateRecord"), FbConfirmCancelUpdateRecord);
    s->writeBool(key("ValidRecordOnCloseWindow"), FbValidRecordOnCloseWindow);
    s->writeBool(key("CloseOnRecordUpdate"), FbCloseOnRecordUpdate);
    s->writeInteger(key("HelpDataEntryShortCut"), HelpDataEntryShortCut());
    s->writeInteger(key("RequiredFieldsColor"), FclRequiredFieldsColor);
    s->writeInteger(key("ReadOnlyFieldsColor"), FclReadOnlyFieldsColor);
    s->writeBool(key("RowsColorAlternate"), FbRowsColorAlternate);
    s->writeInteger(key("EvenRowListColor"), FclEvenRowListColor);
    s->writeInteger(key("OddRowListColor"), FclOddRowListColor);
    s->writeInteger(key("AscSortColor"), FclAscSortColor);
    s->writeInteger(key("DescSortColor"), FclDescSortColor);
    s->writeBool(key("DeskBackGroundProcess"), FbDeskBackGroundProcess);
    s->writeInteger(key("DeskBackGroundColor"), FclDeskBackGroundColor);
    s->writeString(key("DeskBackGroundImage"), FsDeskBackGroundImage);
    s->writeBool(key("DeskBackGroundImageStreched"), FbDeskBackGroundImageStreched);
    s->writeBool(key("AdvancedLayout"), FbAdvancedLayout);
}

void TKVApplicationOptions::ApplyOptionsTo(QWidget *aForm, bool /*bChildForms*/)
{
    if (!aForm)
        return;
    const rz::FormRegistry &registry = rz::FormRegistry::instance();
    if (aForm == registry.mainForm()) {
        ApplyDeskBackground(aForm);
        if (QMdiArea *area = registry.mdiArea()) {
            for (QMdiSubWindow *sub : area->subWindowList())
                if (sub->widget())
                    ApplyOptionsTo(sub->widget(), true);
        } else {
            for (QWidget *form : registry.forms())
                if (form != aForm && form->parent() != aForm)
                    ApplyOptionsTo(form, true);
        }
    }
    ApplyToComponents(aForm);
}

void TKVApplicationOptions::ApplyToComponents(QObject *owner)
{
    const QObjectList children = owner->children();
    for (QObject *child : children) {
        // MDI children are forms of their own, reached from the main form.
        if (qobject_cast<QMdiSubWindow *>(child))
            continue;
        const bool leaveAlone = (rz::tagOf(child) & 1) != 0;
        if (child->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(child);
            if (widget->isWindow() || rz::FormRegistry::instance().contains(widget)) {
                // A form owned by this one.
                if (!leaveAlone)
                    ApplyOptionsTo(widget, true);
                continue;
            }
            if (!leaveAlone) {
                if (auto *grid = qobject_cast<QTableView *>(widget)) {
                    QPalette palette = grid->palette();
                    if (FbRowsColorAlternate) {
                        palette.setColor(QPalette::AlternateBase, resolve(FclEvenRowListColor));
                        palette.setColor(QPalette::Base, resolve(FclOddRowListColor));
                    } else {
                        palette.setColor(QPalette::AlternateBase, resolve(rz::TColors::clWindow));
                        palette.setColor(QPalette::Base, resolve(rz::TColors::clWindow));
                    }
                    grid->setPalette(palette);
                    grid->setAlternatingRowColors(FbRowsColorAlternate);
                } else if (auto *control = dynamic_cast<rz::DataAwareControl *>(widget);
                           control && control->hasBoundField()) {
                    const QColor window = resolve(rz::TColors::clWindow);
                    QColor color = window;
                    control->setEmptyItemColor(window);
                    if (control->fieldRequired())
                        color = resolve(FclRequiredFieldsColor);
                    if (control->fieldReadOnly())
                        color = resolve(FclReadOnlyFieldsColor);
                    setBaseColor(widget, color);
                }
            }
        } else if (!leaveAlone) {
            if (auto *sorter = dynamic_cast<rz::SortColorsTarget *>(child))
                sorter->setSortColors(resolve(FclAscSortColor), resolve(FclDescSortColor));
        }
        // Ownership is flat in the system: a container's tag never shields
        // what it holds.
        ApplyToComponents(child);
    }
}

void TKVApplicationOptions::ApplyDeskBackground(QWidget *mainForm)
{
    rz::DeskArea *desk = qobject_cast<rz::DeskArea *>(mainForm);
    if (!desk)
        desk = mainForm->findChild<rz::DeskArea *>();
    if (!FbDeskBackGroundProcess) {
        if (desk) {
            desk->setDeskColor(resolve(rz::TColors::clGray));
            desk->clearPicture();
        }
        return;
    }
    if (desk && !FsDeskBackGroundImage.isEmpty() && QFileInfo(FsDeskBackGroundImage).isFile()) {
        QPixmap picture;
        if (picture.load(FsDeskBackGroundImage)) {
            desk->setPicture(picture, FbDeskBackGroundImageStreched);
            return;
        }
    }
    // No desk, no file or not a picture: the colour alone, and the file is forgotten.
    if (desk) {
        desk->setDeskColor(resolve(FclDeskBackGroundColor));
        desk->clearPicture();
    }
    FsDeskBackGroundImage.clear();
}

namespace rz {

SilentConfirmations::SilentConfirmations(TZEPHCustomApplicationOptions *options) : m_options(options)
{
    if (m_options) {
        m_previous = m_options->InhibConfirmMsg();
        m_options->SetInhibConfirmMsg(true);
    }
}

SilentConfirmations::~SilentConfirmations()
{
    if (m_options)
        m_options->SetInhibConfirmMsg(m_previous);
}

} // namespace rz
