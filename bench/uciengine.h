// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A UCI engine (Stockfish) as a child process with fixed arguments, asked
// one position at a time: the self-play games of the benchmarks are played
// with it. Positions go in as FEN written by our own rules,
// so nothing read from a game file ever reaches the engine as it was
// written. One thread at a time may use an engine.

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvane::import {

inline constexpr const char* kDefaultEngine = "/usr/games/stockfish";

// What a search to a fixed depth found for the side to move.
struct EngineAnswer {
    // > 0: the side to move mates in that many moves; < 0: it is mated;
    // 0: no mate seen.
    int mateIn = 0;
    QStringList pv;  // the principal variation, in UCI
    // The move the engine plays, which its skill level may make another
    // than the principal variation's first.
    QString bestMove;
};

class UciEngine {
public:
    UciEngine() = default;
    ~UciEngine();
    UciEngine(const UciEngine&) = delete;
    UciEngine& operator=(const UciEngine&) = delete;

    // Starts the engine with one search thread and a small hash table: a
    // search then depends only on the position and on what the engine was
    // asked since the last newGame(). False, with the reason, when it
    // cannot be started or does not speak UCI.
    bool start(const QString& path, QString* error);

    // Sets an engine option ("Skill Level"); it holds for the searches
    // that follow.
    bool setOption(const QString& name, const QString& value);

    // Forgets everything searched before (the hash table and the move
    // ordering tables), so that what follows is searched the same in any
    // engine process, whatever it searched before.
    bool newGame();

    // Searches the position to `depth` plies. Nothing when the engine
    // stopped answering; why() then tells.
    std::optional<EngineAnswer> search(const QString& fen, int depth);

    QString why() const { return why_; }

private:
    bool send(const QByteArray& command);
    // Lines until one that starts with `prefix`, which is the last; false
    // when the engine ended or closed its output first.
    bool readUntil(const QByteArray& prefix, QList<QByteArray>* lines);
    bool readLine(QByteArray* line);

    pid_t pid_ = -1;
    int toEngine_ = -1;
    int fromEngine_ = -1;
    QByteArray buffer_;
    QString path_;
    QString why_;
};

}  // namespace quorvane::import
