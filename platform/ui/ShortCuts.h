#pragma once

#include <QtGui/QKeySequence>

namespace rz {

/// The system's keyboard shortcut codes: a virtual-key code (F1 = 112 ...
/// F12 = 123, letters and digits their capital ASCII code) with the flags
/// 0x2000 Shift, 0x4000 Ctrl and 0x8000 Alt; 0 is no shortcut.
QKeySequence keySequenceFromShortCut(int code);
/// The code of \a sequence's first key; 0 when it has no such code.
int shortCutFromKeySequence(const QKeySequence &sequence);

} // namespace rz
