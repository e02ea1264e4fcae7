#include "framework/forms/KVAppOptDialogFrm.h"
#include "ui_KVAppOptDialogFrm.h"

#include "framework/forms/KVAppOptions.h"
#include "platform/ui/ColorComboBox.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/HelpFile.h"
#include "platform/ui/ShortCuts.h"

#include <QtCore/QFileInfo>
#include <QtGui/QImageReader>
#include <QtWidgets/QFileDialog>

namespace {

constexpr int kHelpDialog = 1910000;
constexpr int kHelpFiche = 1910005;
constexpr int kHelpListe = 1910010;
constexpr int kHelpBureau = 1910015;

QString pictureFilter()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return QStringLiteral("Images (%1);;Tous les fichiers (*)").arg(patterns.join(u' '));
}

} // namespace

TKVAppOptDialog_Frm::TKVAppOptDialog_Frm(QWidget *parent)
    : TZEPHCustomizeDialog_Frm(parent), m_ui(std::make_unique<Ui::KVAppOptDialog_Frm>())
{
    m_ui->setupUi(this);
    SetStandardButtons(m_ui->Buttons);
    SetHelpContext(kHelpDialog);
    rz::setHelpContext(m_ui->tsFiche, kHelpFiche);
    rz::setHelpContext(m_ui->tsListe, kHelpListe);
    rz::setHelpContext(m_ui->tsBureau, kHelpBureau);
    connect(m_ui->btnDeskBackGroundImage, &QToolButton::clicked, this,
            rz::guarded([this](bool) { btnDeskBackGroundImageClick(); }));
}

TKVAppOptDialog_Frm::~TKVAppOptDialog_Frm() = default;

QTabWidget *TKVAppOptDialog_Frm::PageControl() const
{
    return m_ui->pcMain;
}

QWidget *TKVAppOptDialog_Frm::DisplayPage() const
{
    return m_ui->tsAffichage;
}

QFormLayout *TKVAppOptDialog_Frm::FicheLayout() const
{
    return m_ui->FicheLayout;
}

TKVApplicationOptions *TKVAppOptDialog_Frm::OptionsOf(QObject *StdValue)
{
    auto *options = qobject_cast<TKVApplicationOptions *>(StdValue);
    if (!options)
        throw EZEPHException::CreateErrorProg(
            QStringLiteral("Le dialogue des préférences attend les options de l'application (TKVApplicationOptions)."));
    return options;
}

void TKVAppOptDialog_Frm::SetValuesToControls(QObject *StdValue, const QVariant & /*SpecValue*/)
{
    const TKVApplicationOptions *options = OptionsOf(StdValue);
    m_ui->chkValidRecordOnCloseWindow->setChecked(options->ValidRecordOnCloseWindow());
    m_ui->chkConfirmCancelInsertRecord->setChecked(options->ConfirmCancelInsertRecord());
    m_ui->chkConfirmCancelUpdateRecord->setChecked(options->ConfirmCancelUpdateRecord());
    m_ui->chkConfirmInsertRecord->setChecked(options->ConfirmInsertRecord());
    m_ui->chkConfirmUpdateRecord->setChecked(options->ConfirmUpdateRecord());
    m_ui->chkConfirmDeleteRecord->setChecked(options->ConfirmDeleteRecord());
    m_ui->chkCloseOnRecordUpdate->setChecked(options->CloseOnRecordUpdate());
    m_ui->cbRequiredFieldsColor->setColorValue(options->RequiredFieldsColor());
    m_ui->cbReadOnlyFieldsColor->setColorValue(options->ReadOnlyFieldsColor());
    // A key the list does not offer shows as its first one (F2).
    const QString key = options->HelpDataEntryKey().toString(QKeySequence::PortableText);
    m_ui->cbHelpDataEntryShortCut->setCurrentIndex(std::max(0, m_ui->cbHelpDataEntryShortCut->findText(key)));

    m_ui->gbRowsColorAlternate->setChecked(options->RowsColorAlternate());
    m_ui->cbEvenRowListColor->setColorValue(options->EvenRowListColor());
    m_ui->cbOddRowListColor->setColorValue(options->OddRowListColor());
    m_ui->cbAscSortColor->setColorValue(options->AscSortColor());
    m_ui->cbDescSortColor->setColorValue(options->DescSortColor());

    m_ui->gbDeskBackGroundProcess->setChecked(options->DeskBackGroundProcess());
    m_ui->cbDeskBackGroundColor->setColorValue(options->DeskBackGroundColor());
    m_ui->edDeskBackGroundImage->setText(options->DeskBackGroundImage());
    m_ui->rbStretched->setChecked(options->DeskBackGroundImageStreched());
    m_ui->rbCentered->setChecked(!options->DeskBackGroundImageStreched());
}

void TKVAppOptDialog_Frm::SetControlsToValues(QObject *StdValue, const QVariant & /*SpecValue*/)
{
    TKVApplicationOptions *options = OptionsOf(StdValue);
    options->SetValidRecordOnCloseWindow(m_ui->chkValidRecordOnCloseWindow->isChecked());
    options->SetConfirmCancelInsertRecord(m_ui->chkConfirmCancelInsertRecord->isChecked());
    options->SetConfirmCancelUpdateRecord(m_ui->chkConfirmCancelUpdateRecord->isChecked());
    options->SetConfirmInsertRecord(m_ui->chkConfirmInsertRecord->isChecked());
    options->SetConfirmUpdateRecord(m_ui->chkConfirmUpdateRecord->isChecked());
    options->SetConfirmDeleteRecord(m_ui->chkConfirmDeleteRecord->isChecked());
    options->SetCloseOnRecordUpdate(m_ui->chkCloseOnRecordUpdate->isChecked());
    options->SetRequiredFieldsColor(m_ui->cbRequiredFieldsColor->colorValue());
    options->SetReadOnlyFieldsColor(m_ui->cbReadOnlyFieldsColor->colorValue());
    options->SetHelpDataEntryShortCut(rz::shortCutFromKeySequence(
        QKeySequence::fromString(m_ui->cbHelpDataEntryShortCut->currentText(), QKeySequence::PortableText)));

    options->SetRowsColorAlternate(m_ui->gbRowsColorAlternate->isChecked());
    options->SetEvenRowListColor(m_ui->cbEvenRowListColor->colorValue());
    options->SetOddRowListColor(m_ui->cbOddRowListColor->colorValue());
    options->SetAscSortColor(m_ui->cbAscSortColor->colorValue());
    options->SetDescSortColor(m_ui->cbDescSortColor->colorValue());

    options->SetDeskBackGroundProcess(m_ui->gbDeskBackGroundProcess->isChecked());
    options->SetDeskBackGroundColor(m_ui->cbDeskBackGroundColor->colorValue());
    options->SetDeskBackGroundImage(m_ui->edDeskBackGroundImage->text());
    options->SetDeskBackGroundImageStreched(m_ui->rbStretched->isChecked());

    options->NotifyChange();
}

std::optional<QString> TKVAppOptDialog_Frm::AskPictureFile(const QString &current)
{
    const QFileInfo info(current);
    QFileDialog dialog(this, QStringLiteral("Image de fond"),
                       current.isEmpty() ? QString() : info.absolutePath(), pictureFilter());
    dialog.setObjectName(QStringLiteral("dlgPicture"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!current.isEmpty())
        dialog.selectFile(info.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
}

void TKVAppOptDialog_Frm::btnDeskBackGroundImageClick()
{
    if (const std::optional<QString> file = AskPictureFile(m_ui->edDeskBackGroundImage->text()))
        m_ui->edDeskBackGroundImage->setText(*file);
}
