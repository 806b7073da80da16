// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

namespace quorvane {

// A PNG picture read with Qt's own PNG reader and nothing else. A reader
// left to guess the format asks every image plugin installed on the machine
// about the contents, and loads each of them to do it, which costs the
// program's start more than the pictures themselves.
// A null image when the file is missing or is not a PNG.
QImage readPng(const QString& path);

// A picture built into the program, by its path under :/assets
// ("icon.png", "sprites/white_king.png").
QImage builtInPicture(const QString& assetPath);

}  // namespace quorvane
