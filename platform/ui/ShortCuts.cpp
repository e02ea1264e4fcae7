#include "platform/ui/ShortCuts.h"

namespace rz {

namespace {
constexpr int kShift = 0x2000;
constexpr int kCtrl = 0x4000;
constexpr int kAlt = 0x8000;
constexpr int kF1 = 112;
constexpr int kF12 = 123;
} // namespace

QKeySequence keySequenceFromShortCut(int code)
{
    const int vk = code & 0xFF;
    int key = 0;
    if (vk >= kF1 && vk <= kF12)
        key = Qt::Key_F1 + (vk - kF1);
    else if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        key = vk; // Qt uses the same codes for these keys
    if (key == 0)
        return {};
    int mods = 0;
    if (code & kShift)
        mods |= Qt::SHIFT;
    if (code & kCtrl)
        mods |= Qt::CTRL;
    if (code & kAlt)
        mods |= Qt::ALT;
    return QKeySequence(QKeyCombination::fromCombined(key | mods));
}

int shortCutFromKeySequence(const QKeySequence &sequence)
{
    if (sequence.isEmpty())
        return 0;
    const QKeyCombination combo = sequence[0];
    const int key = combo.key();
    int vk = 0;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        vk = kF1 + (key - Qt::Key_F1);
    else if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        vk = key;
    if (vk == 0)
        return 0;
    const Qt::KeyboardModifiers mods = combo.keyboardModifiers();
    if (mods & Qt::ShiftModifier)
        vk |= kShift;
    if (mods & Qt::ControlModifier)
        vk |= kCtrl;
    if (mods & Qt::AltModifier)
        vk |= kAlt;
    return vk;
}

} // namespace rz
