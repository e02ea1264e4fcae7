#pragma once

#include <QtCore/QString>
#include <QtGui/QImage>

class QAction;

namespace rz {

/// The system's hints have two parts joined by "|": a short one for the
/// tooltip and a long one for the status bar ("Fiche|Saisie des fiches").
/// A hint without "|" serves for both.
QString shortHint(const QString &hint);
QString longHint(const QString &hint);

/// Gives \a action the two parts of \a hint: tooltip and status tip.
void setActionHint(QAction *action, const QString &hint);
/// The action's hint as it was given (the two parts joined again).
QString actionHint(const QAction *action);

/// A caption as a button shows it: the mnemonic "&" removed ("&&" gives "&").
QString plainCaption(const QString &caption);
/// \a text made safe for a caption: every "&" doubled, so that a folder named
/// "A&B" is not read as a mnemonic.
QString escapeMnemonic(const QString &text);

/// The rich tooltip of a command: its caption in bold, then its long hint,
/// then \a picture when it has one (a report's button shows its picture).
QString richToolTip(const QString &caption, const QString &hint, const QImage &picture = QImage());

/// Gives \a action the picture its rich tooltip shows (a null image: none).
void setActionPicture(QAction *action, const QImage &picture);
QImage actionPicture(const QAction *action);

} // namespace rz
