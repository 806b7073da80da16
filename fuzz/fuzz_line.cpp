// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Hostile board and moves texts through the loader and a whole play of the
// line. The input is one control byte, then the board text up to the first
// newline and the moves text after it (each byte one Latin-1 character).
// They become test 1 of book 1 in an otherwise ordinary database; the session
// then plays that test with right squares, wrong squares, pixels anywhere
// and the Show button, chosen by the control byte, until the line is over
// and another test is loaded, or the step limit is reached.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>

#include "support/fakes.h"
#include "support/testdb.h"
#include "training/trainer.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

constexpr int kMaxSteps = 120;

QTemporaryDir* scratch = nullptr;

// A broken rule stops the fuzzer with the input that broke it.
void require(bool condition, const char* what)
{
    if (condition) return;
    fprintf(stderr, "rule broken: %s\n", what);
    abort();
}

int squareCentre(int n)
{
    return 20 + 46 * (n - 1) + 23;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    scratch = new QTemporaryDir;
    QDir::setCurrent(scratch->path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const std::uint8_t control = data[0];
    const QByteArray rest(reinterpret_cast<const char*>(data + 1),
                          static_cast<qsizetype>(size - 1));
    const qsizetype newline = rest.indexOf('\n');
    const QString board = QString::fromLatin1(newline < 0 ? rest : rest.left(newline));
    const QString moves = newline < 0 ? QString() : QString::fromLatin1(rest.mid(newline + 1));

    const QString path = QDir::current().filePath(QStringLiteral("Quorbase.mdb"));
    QFile::remove(path);
    QVector<FixtureRow> rows = fullBooks(2, QStringLiteral("x"));
    rows[0].board = board;
    rows[0].moves = moves;
    rows[0].status = (control & 1) ? QStringLiteral("X") : QStringLiteral("x");
    writeDatabase(path, rows);

    FakeToolkit toolkit;
    toolkit.tick = 1.0;  // every wait ends at once
    toolkit.runQtEvents = false;
    FakeLabel lblBook, lblPuzzle, lblStatus, lblTalk;
    FakeGrid grid;
    SpriteSet sprites;
    Trainer t(toolkit, TrainerControls{lblBook, lblPuzzle, lblStatus, lblTalk, grid}, sprites);
    t.SetGame();
    t.ActivateGame();
    require(t.CurrentBook == 1 && t.CurrentPuzzle == 1, "the session starts on the fuzzed test");

    std::minstd_rand rng(control);
    for (int step = 0; step < kMaxSteps; ++step) {
        const unsigned pick = rng() % 10;
        if (pick < 6) {
            // The square the line asks for, when it asks for one on the board.
            const MoveEntry next = t.line.peek();
            if (next.isMove())
                t.BoardMouseDown(squareCentre(next.endX()), squareCentre(next.endY()));
            else
                t.BoardMouseDown(squareCentre(1 + rng() % 8), squareCentre(1 + rng() % 8));
        } else if (pick < 8) {
            t.BoardMouseDown(static_cast<int>(rng() % 440) - 10,
                             static_cast<int>(rng() % 440) - 10);
        } else {
            t.ShowMeClick();
        }

        require(!t.busy(), "no command is left running");
        require(t.line.MoveIndex >= 0 && t.line.MoveIndex <= 80, "MoveIndex stays in the line");
        require(t.adoGamesRS.field(QStringLiteral("Book")).toInt() == t.CurrentBook &&
                    t.adoGamesRS.field(QStringLiteral("Puzzle")).toInt() == t.CurrentPuzzle,
                "the current row is the current test");
        if (t.CurrentBook != 1 || t.CurrentPuzzle != 1) break;  // the line is over
    }
    const QString mark = storedStatus(path, 1, 1);
    require(mark == QLatin1String(" ") || mark == QLatin1String("x") || mark == QLatin1String("X"),
            "the test holds one of the three marks");
    require(toolkit.fatalErrors.isEmpty(), "no failure was reported");
    return 0;
}
