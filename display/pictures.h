// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <cstddef>
#include <functional>

namespace quorvane {

// A PNG picture, decoded with libpng straight into an image: RGB32, or ARGB32
// when the picture has transparency. Qt's own image reading would first ask
// every image plugin installed on the machine whether it can read the file,
// and load each of them to do it. A null image when the file is missing or
// is not a PNG. Safe on any thread.
QImage readPng(const QString& path);

// A new image of the size and format, for pixels that are about to be
// written whole. Its memory is mapped in with one call instead of a page
// fault at every first write to a page, which on a virtual machine costs
// about twice as much; from 2 MiB up it also goes on huge pages where the
// system allows them. Safe on any thread.
QImage freshImage(int width, int height, QImage::Format format);

// Maps in the pages that memory spans and writes to each a byte it already
// holds: on a virtual machine the host backs a page only at its first
// write, which costs as much again as the fault. For memory that nothing
// else writes meanwhile. Safe on any thread.
void readyPages(const void* memory, size_t bytes);

// Promises count blocks of memory for images of that size and format to
// freshImage(), which takes one when asked for an image of that size and
// waits for it until it is ready; returns the work that makes them ready,
// mapped in and written once, for another thread to run. Work that goes
// without being run gives its blocks up. Safe on any thread.
std::function<void()> prepareImageMemory(int width, int height, QImage::Format format, int count);
// How many of the blocks promised are not taken yet.
int untakenImageMemory();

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
