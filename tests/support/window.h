// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The real main window for the tests of the windows: made on a Quorbase.mdb
// holding the rows a test asks for, in a scratch working directory, with a
// recording toolkit and data and configuration folders of the test's own;
// and the clicks that drive its board and its score grid.

#include <QByteArray>
#include <QTemporaryDir>
#include <QVector>
#include <memory>
#include <optional>

#include "app/mainwindow.h"
#include "support/fakes.h"
#include "support/session.h"
#include "support/testdb.h"

namespace quorvane::test {

// XDG_DATA_HOME and XDG_CONFIG_HOME in a temporary folder (its data/ and
// config/) for as long as the object lives, so that the collections a test
// makes, and the one the program remembers, never reach the user's own.
// The values they had come back after.
class PrivateHome {
public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    QString file(const QString& name) const { return dir_.filePath(name); }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    std::optional<QByteArray> data_, config_;
};

// The rows of Quorbase.mdb, or none at all: no file.
using FixtureRows = std::optional<QVector<FixtureRow>>;
inline const FixtureRows kNoDatabase;

enum class Start {
    Shown,   // made and shown: the first test is loaded
    Hidden,  // made, not shown: nothing is loaded yet
    Later,   // not made until make() is called
};

// The main window on a fixture database. It goes before the toolkit and
// the folders it uses, in the reverse order of the members.
struct WindowFixture {
    explicit WindowFixture(const FixtureRows& rows, Start start = Start::Shown);
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    // Makes the window put off with Start::Later, and shows it unless
    // asked not to.
    MainWindow& make(Start start = Start::Shown);
    // Waits until the window is on the screen.
    bool exposed() const;
    // The fixture database.
    QString file() const { return dir.file(QStringLiteral("Quorbase.mdb")); }
    Trainer& trainer() { return window->trainer(); }

    PrivateHome home;
    ScratchDir dir;
    FakeToolkit toolkit;
    std::unique_ptr<MainWindow> window;
};

// A click on screen square (x, y) of the board.
void clickSquare(MainWindow& window, int x, int y);
// Clicks the square the line asks for until the line is over.
void solve(MainWindow& window);
// A click on a square the line does not ask for: the next file over.
void clickWrong(MainWindow& window);
// A click on the row of `book` in the score grid.
void clickBookRow(MainWindow& window, int book);

}  // namespace quorvane::test
