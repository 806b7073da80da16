// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

namespace quorvane {

// A PNG picture, decoded with libpng straight into an image: RGB32, or ARGB32
// when the picture has transparency. Qt's own image reading would first ask
// every image plugin installed on the machine whether it can read the file,
// and load each of them to do it. A null image when the file is missing or
// is not a PNG. Safe on any thread.
QImage readPng(const QString& path);

// A picture built into the program, by its path under :/assets
// ("icon.png", "sprites/white_king.png"); a null image when there is none.
// Safe on any thread.
QImage builtInPicture(const QString& assetPath);

}  // namespace quorvane
