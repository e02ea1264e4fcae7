#pragma once

#include <functional>

class QDialog;
class QDialogButtonBox;
class QPushButton;

namespace rz {

/// Puts into a form's button \a box the buttons "OK" (btnOK, the default
/// button: accepts \a dialog) and "Annuler" (btnCancel: rejects it).
void addOkCancelButtons(QDialogButtonBox *box, QDialog *dialog);

/// A button box named "buttons", child of \a dialog, holding the buttons
/// above: for a dialog built in code.
QDialogButtonBox *okCancelButtons(QDialog *dialog);

/// Puts into a form's button \a box the buttons "OK" (bbOK) and "Annuler"
/// (bbCancel: rejects \a dialog), for a form whose OK checks what was typed
/// first: \a dialog is accepted only when \a check answers true; an error it
/// raises is shown and keeps the form open. Neither button answers Return,
/// which belongs to the form's grids. Returns the OK button.
QPushButton *addCheckedOkCancelButtons(QDialogButtonBox *box, QDialog *dialog, std::function<bool()> check);

} // namespace rz
