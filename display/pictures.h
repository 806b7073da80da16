// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <functional>

namespace quorvane {

// A PNG picture, decoded with libpng straight into an image: RGB32, or ARGB32
// when the picture has transparency. Qt's own image reading would first ask
// every image plugin installed on the machine whether it can read the file,
// and load each of them to do it. A null image when the file is missing or
// is not a PNG. Safe on any thread.
QImage readPng(const QString& path);

// A picture built into the program, by its path under :/assets
// ("icon.png", "sprites/white_king.png"): one handed over by
// takeBuiltInPictures(), or else read now.
QImage builtInPicture(const QString& assetPath);

// Every picture built into the program for scale 1, read; safe on any
// thread. The program reads them on a second thread while it starts.
QHash<QString, QImage> readBuiltInPictures();

// Hands pictures read by readBuiltInPictures() to builtInPicture(), which
// gives each out once. Main thread only.
void takeBuiltInPictures(QHash<QString, QImage> pictures);

// Sets up the reading of the larger drawings that builtInPixmap() and
// builtInIcon() take at scale ("splash@2x.png" and the like) on another
// thread, and returns what that thread runs. builtInPicture() waits for a
// picture it is asked for until that thread has read it. Main thread only;
// the function returned runs on any thread, once.
std::function<void()> readScaledPicturesAhead(qreal scale);

}  // namespace quorvane
