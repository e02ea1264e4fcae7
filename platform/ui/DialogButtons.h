#pragma once

class QDialog;
class QDialogButtonBox;

namespace rz {

/// Puts into a form's button \a box the buttons "OK" (btnOK, the default
/// button: accepts \a dialog) and "Annuler" (btnCancel: rejects it).
void addOkCancelButtons(QDialogButtonBox *box, QDialog *dialog);

} // namespace rz
