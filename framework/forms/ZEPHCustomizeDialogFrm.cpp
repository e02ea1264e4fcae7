/*
 * Implements a fixed-size settings dialog base and a handle that passes such a dialog between
 * owners. On its first show, the dialog sizes itself to its content, moves to the position stored
 * under PlacementPath and fits itself into the desktop. Every close goes through done, which
 * writes the position back. OK runs the accept action under a guard and closes only if that action
 * succeeds. SuppliedDialog records whether it owns the dialog and deletes it only in that case,
 * through a guarded pointer.
 */
#include "framework/forms/ZEPHCustomizeDialogFrm.h"

#include "framework/forms/ZEPHFormsUtils.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/HelpFile.h"
#include "platform/ui/WindowPlacement.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>
#include <utility>

TZEPHCustomizeDialog_Frm::TZEPHCustomizeDialog_Frm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
}

TZEPHCustomizeDialog_Frm::~TZEPHCustomizeDialog_Frm() = default;

QString TZEPHCustomizeDialog_Frm::PlacementPath() const
{
    // A path set explicitly wins over the derived one.
    if (!m_placementPath.isEmpty())
        return m_placementPath;
    QString name = objectName();
    if (name.isEmpty()) {
        // Without an object name the class name is used, minus a leading T: a class TFooDlg gives
        // "FooDlg\".
        name = QString::fromLatin1(metaObject()->className());
        if (name.startsWith(u'T'))
            name.remove(0, 1);
    }
    return name + u'\\';
}

int TZEPHCustomizeDialog_Frm::HelpContext() const { return rz::helpContextOf(this); }

void TZEPHCustomizeDialog_Frm::SetHelpContext(int context) { rz::setHelpContext(this, context); }

void TZEPHCustomizeDialog_Frm::SetStandardButtons(QDialogButtonBox *box)
{
    rz::addOkCancelButtons(box, this);
    QPushButton *help = box->addButton(QStringLiteral("Aide"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("btnHelp"));
    // Stays disabled when no help file exists, so the button is not clickable then.
    help->setEnabled(rz::HelpFile::available());
    connect(box, &QDialogButtonBox::helpRequested, this, rz::guarded([this] { aHelpExecute(); }));
}

void TZEPHCustomizeDialog_Frm::aHelpExecute() { rz::HelpFile::showContext(HelpContext()); }

void TZEPHCustomizeDialog_Frm::keyPressEvent(QKeyEvent *event)
{
    // Only a plain F1 is taken, and only when help exists. Other keys keep QDialog's handling,
    // such as Escape rejecting.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier && rz::HelpFile::available()) {
        QWidget *focus = QApplication::focusWidget();
        // The focused widget's topic is used only when that widget belongs to this dialog.
        // Otherwise the dialog's own topic is used.
        const int context = (focus && isAncestorOf(focus)) ? rz::helpContextOf(focus) : HelpContext();
        rz::runGuarded([context] { rz::HelpFile::showContext(context); });
        // Accepted so that the key does not reach the base class or the parent.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TZEPHCustomizeDialog_Frm::setVisible(bool visible)
{
    // Runs once, on the first show, so a later hide and show keeps the position the user gave.
    if (visible && !m_placed) {
        m_placed = true;
        // The dialog's size is its content's: only its position is kept.
        if (QLayout *box = layout())
            box->setSizeConstraint(QLayout::SetFixedSize);
        // The size is fixed before the position is restored, so the desktop fit works on the final
        // size.
        adjustSize();
        RestorePlacement();
    }
    QDialog::setVisible(visible);
}

void TZEPHCustomizeDialog_Frm::RestorePlacement()
{
    if (m_storage) {
        // The dialog is moved only when a position was stored. The desktop fit runs either way.
        if (const std::optional<QPoint> position = rz::readWindowPosition(*m_storage, PlacementPath()))
            move(*position);
    }
    FitFormToDesktop(this, false);
}

void TZEPHCustomizeDialog_Frm::SavePlacement() const
{
    // Nothing is written before the first show, so a dialog that was never shown does not store
    // its default position.
    if (m_storage && m_placed)
        rz::writeWindowPosition(*m_storage, PlacementPath(), pos());
}

void TZEPHCustomizeDialog_Frm::accept()
{
    // runGuarded returns false after the error has been shown. The dialog then stays open instead
    // of closing.
    if (m_acceptAction && !rz::runGuarded(m_acceptAction))
        return; // the error is shown; what was typed stays
    QDialog::accept();
}

void TZEPHCustomizeDialog_Frm::done(int result)
{
    // Saved before the base class finishes the close. Accept, reject and the close button all pass
    // through here.
    SavePlacement();
    QDialog::done(result);
}

namespace rz {

SuppliedDialog::SuppliedDialog(TZEPHCustomizeDialog_Frm *dialog, bool given) : m_dialog(dialog), m_given(given) {}

SuppliedDialog SuppliedDialog::given(std::unique_ptr<TZEPHCustomizeDialog_Frm> dialog)
{
    // Ownership leaves the unique_ptr and is kept as the given flag.
    return SuppliedDialog(dialog.release(), true);
}

SuppliedDialog SuppliedDialog::lent(TZEPHCustomizeDialog_Frm *dialog)
{
    return SuppliedDialog(dialog, false);
}

SuppliedDialog::~SuppliedDialog()
{
    release();
}

// The source ends up empty and lent, so its destructor frees nothing.
SuppliedDialog::SuppliedDialog(SuppliedDialog &&other) noexcept
    : m_dialog(std::exchange(other.m_dialog, nullptr)), m_given(std::exchange(other.m_given, false))
{
}

SuppliedDialog &SuppliedDialog::operator=(SuppliedDialog &&other) noexcept
{
    if (this != &other) {
        // The dialog held now is released before the other's dialog is taken over.
        release();
        m_dialog = std::exchange(other.m_dialog, nullptr);
        m_given = std::exchange(other.m_given, false);
    }
    return *this;
}

void SuppliedDialog::release()
{
    // Deletes only a given dialog that still exists. A dialog already destroyed elsewhere leaves
    // the guarded pointer null, so the delete does nothing.
    if (m_given)
        delete m_dialog.data();
    m_dialog = nullptr;
    m_given = false;
}

} // namespace rz
