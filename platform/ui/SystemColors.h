#pragma once

#include <QtGui/QColor>
#include <QtGui/QPalette>

namespace rz {

/// Colours as the system stores them: 32-bit integers 0x00BBGGRR, or a
/// negative value naming a system colour (0x80000000 | index).
namespace TColors {
constexpr qint32 clSystem = qint32(0x80000000u);
constexpr qint32 clWindow = clSystem | 5;
constexpr qint32 clBtnFace = clSystem | 15;
constexpr qint32 clInfoBk = clSystem | 24;
constexpr qint32 clWindowText = clSystem | 8;
constexpr qint32 clBlack = 0x000000;
constexpr qint32 clRed = 0x0000FF;
constexpr qint32 clGreen = 0x008000;
constexpr qint32 clBlue = 0xFF0000;
constexpr qint32 clGray = 0x808080;
constexpr qint32 clWhite = 0xFFFFFF;
} // namespace TColors

/// The colour \a value stands for; system colours come from \a palette
/// (clInfoBk tool-tip base, clBtnFace button, clWindow base, clWindowText text).
QColor colorFromTColor(qint32 value, const QPalette &palette = QPalette());
/// The integer of an RGB colour (never a system colour).
qint32 tColorFromColor(const QColor &color);

} // namespace rz
