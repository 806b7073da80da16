// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Hostile board and moves texts through the loader and a whole play of the
// line. The input is one control byte, then the board text up to the first
// newline and the moves text after it (each byte one Latin-1 character).
// They become test 1 of book 1 in an otherwise ordinary database; the session
// then plays that test with right squares, wrong squares, pixels anywhere
// and the Show button, chosen by the control byte, until the line is over
// and another test is loaded, the play stops changing anything, or the step
// limit is reached. Every wait ends at once and no window event runs, so the
// play costs only its own computation.

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <random>

#include "fuzz/fuzzing.h"
#include "support/fakes.h"
#include "support/testdb.h"
#include "training/trainer.h"

using namespace quorvane;
using namespace quorvane::fuzzing;
using namespace quorvane::test;

namespace {

constexpr int kMaxSteps = 120;
// Commands in a row that change nothing before the play is given up: by then
// the session only repeats itself.
constexpr int kIdleSteps = 12;

QString databasePath;
// The setup's own connection and its two statements, made once: each input
// only puts its test into row (1, 1) and reads its mark back.
sqlite3* setup = nullptr;
sqlite3_stmt* putTest = nullptr;
sqlite3_stmt* readMark = nullptr;

// What a command can change in the session.
struct SessionState {
    int moveIndex, book, puzzle, missed;
    bool finished;
    QString panel, status;
    bool operator==(const SessionState&) const = default;
};

SessionState stateOf(const Trainer& t, const FakeLabel& panel, const FakeLabel& status)
{
    return {t.currentLine().MoveIndex, t.currentBook(), t.currentPuzzle(), t.puzzleMissed(),
            t.lineFinished(),          panel.caption(), status.caption()};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    databasePath = startInScratchFolder(argc, argv);
    writeDatabase(databasePath, fullBooks(2, QStringLiteral("x")));
    require(sqlite3_open_v2(databasePath.toUtf8().constData(), &setup, SQLITE_OPEN_READWRITE,
                            nullptr) == SQLITE_OK,
            "the fuzzing database opens");
    // The session's own connection may be writing when the setup's turn comes.
    sqlite3_busy_timeout(setup, 5000);
    require(sqlite3_prepare_v2(setup,
                               "UPDATE Games SET Board = ?, Moves = ?, Status = ? "
                               "WHERE Book = 1 AND Puzzle = 1",
                               -1, &putTest, nullptr) == SQLITE_OK &&
                sqlite3_prepare_v2(setup, "SELECT Status FROM Games WHERE Book = 1 AND Puzzle = 1",
                                   -1, &readMark, nullptr) == SQLITE_OK,
            "the fuzzing statements are prepared");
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

    {
        const QByteArray boardText = board.toUtf8(), movesText = moves.toUtf8();
        sqlite3_bind_text(putTest, 1, boardText.constData(), int(boardText.size()), SQLITE_STATIC);
        sqlite3_bind_text(putTest, 2, movesText.constData(), int(movesText.size()), SQLITE_STATIC);
        sqlite3_bind_text(putTest, 3, (control & 1) ? "X" : "x", 1, SQLITE_STATIC);
        const bool stored = sqlite3_step(putTest) == SQLITE_DONE && sqlite3_changes(setup) == 1;
        sqlite3_reset(putTest);
        sqlite3_clear_bindings(putTest);
        require(stored, "the fuzzed test is stored");
    }

    // One session for the whole run, as the program keeps one from test to
    // test: each input is a new test in it.
    static Session session;
    static bool started = false;
    session.renew();
    Trainer& t = session.t;
    FakeGrid& grid = session.grid;
    if (!started) {
        t.SetGame();
        t.ActivateGame();
        started = true;
    } else {
        // The next test comes as the program brings any test after the
        // first: the book read again, the test loaded, the marks refreshed.
        TrainerInternals::setTest(t, 1, 1);
        TrainerInternals::gamesRecordSet(t).close();
        t.LoadBookRS();
        t.LoadChess();
        TrainerInternals::scoresRecordSet(t).close();
        t.LoadScoreRS();
        TrainerInternals::scores(t).LoadScores(TrainerInternals::scoresRecordSet(t), grid);
    }
    require(t.currentBook() == 1 && t.currentPuzzle() == 1,
            "the session starts on the fuzzed test");

    std::minstd_rand rng(control);
    SessionState last = stateOf(t, session.lblTalk, session.lblStatus);
    for (int step = 0, idle = 0; step < kMaxSteps && idle < kIdleSteps; ++step) {
        playStep(t, grid, rng, false);
        const SessionState now = stateOf(t, session.lblTalk, session.lblStatus);
        idle = now == last ? idle + 1 : 0;
        last = now;
        require(!t.busy(), "no command is left running");
        require(t.currentLine().MoveIndex >= 0 && t.currentLine().MoveIndex <= 80,
                "MoveIndex stays in the line");
        require(t.gamesRecordSet().field(QStringLiteral("Book")).toInt() == t.currentBook() &&
                    t.gamesRecordSet().field(QStringLiteral("Puzzle")).toInt() == t.currentPuzzle(),
                "the current row is the current test");
        if (t.currentBook() != 1 || t.currentPuzzle() != 1) break;  // the line is over
    }
    const bool found = sqlite3_step(readMark) == SQLITE_ROW;
    const QString mark =
        found ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(readMark, 0)),
                                  sqlite3_column_bytes(readMark, 0))
              : QString();
    // Reset at once: a statement left on its row would hold a read lock.
    sqlite3_reset(readMark);
    require(found, "the fuzzed test is still stored");
    require(mark == QLatin1String(" ") || mark == QLatin1String("x") || mark == QLatin1String("X"),
            "the test holds one of the three marks");
    require(session.toolkit.fatalErrors.isEmpty(), "no failure was reported");
    return 0;
}
