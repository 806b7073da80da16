// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A UCI engine run as a child process with fixed arguments: positions go in
// as FEN written by our own rules, so nothing read from a puzzle file ever
// reaches the engine or a shell as it was written.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace quorvane::import {

inline constexpr const char* kDefaultEngine = "/usr/games/stockfish";

// What a search found for the side to move.
struct EngineScore {
    bool ok = false;   // the engine answered
    int mateIn = 0;    // > 0: mates in that many moves; < 0: is mated; 0: no mate seen
    QString bestMove;  // UCI
};

class Stockfish {
public:
    ~Stockfish();
    // Starts the engine at path with one thread and a small hash table.
    bool start(const QString& path, QString* error);
    bool running() const { return process_.state() == QProcess::Running; }

    // Searches the position to `depth` plies, at most `milliseconds`, over
    // the given moves only when any are given. With `mateWithin` > 0 the
    // engine also stops after the first iteration that finds a mate in at
    // most that many moves for the side to move; otherwise it searches just
    // as it would without it.
    EngineScore search(const QString& fen, const QStringList& searchMoves, int depth,
                       int milliseconds, int mateWithin = 0);

private:
    bool send(const QByteArray& command);
    // Reads lines until one starts with `prefix`; the lines read are returned.
    QList<QByteArray> readUntil(const QByteArray& prefix, int milliseconds);

    QProcess process_;
};

}  // namespace quorvane::import
