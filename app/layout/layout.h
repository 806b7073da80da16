// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The windows are laid out in twips, as the program has always been
// designed: fifteen twips make one pixel. These helpers turn the designed
// numbers into pixels and give the controls the fonts they were drawn for.

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QtGlobal>

class QLabel;
class QWidget;

namespace quorvane {

inline constexpr int kTwipsPerPixel = 15;

// A length in twips as the nearest whole number of pixels.
constexpr int twips(int value)
{
    return value >= 0 ? (value + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-value + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

constexpr QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

// The desktop's sans-serif face at a designed point size. The windows were
// drawn for "MS Sans Serif", which Linux does not have; the default sans at
// the same size keeps the captions inside their controls.
QFont classicFont(qreal pointSize, bool bold = false);

// The font every control uses unless its table names another: 8.25 points.
QFont defaultControlFont();

// The desktop's sans is wider than the face the windows were drawn for, so
// a label whose caption does not fit its designed box grows to it: wider
// (a right-aligned one keeps its right edge and grows to the left), or, with
// word wrap, taller. It never ends smaller than designed.
void fitToCaption(QLabel* label);

// A picture built into the program, by its file name under :/assets, made
// for a display of the given scale (device pixels per pixel): above 1 it
// comes from the picture drawn at twice or three times the size.
QPixmap builtInPixmap(const char* fileName, qreal scale = 1.0);

// A picture built into the program as an icon, with its larger drawings
// for scaled displays.
QIcon builtInIcon(const char* fileName);

// The program's icon, on every window: the application's icon once set.
QIcon programIcon();

// Gives a top-level window the designed outer size (window frame included)
// and centres it on its screen, or on `owner` when one is given. The
// contents never shrink below `minimumContents`, so no control is cut off
// by a tall title bar.
void placeWindow(QWidget* window, QSize outerSize, QSize minimumContents,
                 const QWidget* owner = nullptr);

// Places the window now, and again when it is first shown: the frame is
// only known once the window exists, and with a window manager only once
// it has framed the window, shortly after.
void keepDesignedPlacement(QWidget* window, QSize outerSize, QSize minimumContents,
                           const QWidget* owner = nullptr);

}  // namespace quorvane
