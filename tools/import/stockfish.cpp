// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/import/stockfish.h"

#include <QElapsedTimer>

namespace quorvane::import {

// Runs a UCI engine through QProcess and blocks on its answers, so a caller gets a finished score
// back from one call. start() must succeed first: it does the UCI handshake and sets the options.
// Each search() then sends a position and a go command, collects lines with readUntil() and reads
// the score from the last suitable report. Failures show as an empty list, which search() turns
// into a score whose ok stays false.
Stockfish::~Stockfish()
{
    if (running()) {
        send("quit");
        if (!process_.waitForFinished(2000)) process_.kill();
        process_.waitForFinished(1000);
    }
}

bool Stockfish::start(const QString& path, QString* error)
{
    process_.setProgram(path);
    process_.setArguments({});
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QIODevice::ReadWrite);
    if (!process_.waitForStarted(5000)) {
        *error = QStringLiteral("cannot start %1: %2").arg(path, process_.errorString());
        return false;
    }
    send("uci");
    if (readUntil("uciok", 10000).isEmpty()) {
        *error = QStringLiteral("%1 does not speak UCI").arg(path);
        return false;
    }
    send("setoption name Threads value 1");
    send("setoption name Hash value 32");
    send("isready");
    if (readUntil("readyok", 10000).isEmpty()) {
        *error = QStringLiteral("%1 did not get ready").arg(path);
        return false;
    }
    return true;
}

bool Stockfish::send(const QByteArray& command)
{
    return process_.write(command + '\n') == command.size() + 1;
}

QList<QByteArray> Stockfish::readUntil(const QByteArray& prefix, int milliseconds)
{
    QList<QByteArray> lines;
    QElapsedTimer clock;
    clock.start();
    // An empty list means timeout or a dead engine; success returns at least the matching line, so
    // callers can test isEmpty().
    while (clock.elapsed() < milliseconds) {
        while (process_.canReadLine()) {
            const QByteArray line = process_.readLine().trimmed();
            lines << line;
            if (line.startsWith(prefix)) return lines;
        }
        // Checked after the buffered lines are drained, so an answer already received is still
        // found.
        if (!running()) break;
        process_.waitForReadyRead(100);
    }
    return {};
}

EngineScore Stockfish::search(const QString& fen, const QStringList& searchMoves, int depth,
                              int milliseconds, int mateWithin)
{
    EngineScore score;
    if (!running()) return score;
    send("position fen " + fen.toLatin1());
    QByteArray go =
        "go depth " + QByteArray::number(depth) + " movetime " + QByteArray::number(milliseconds);
    if (mateWithin > 0) go += " mate " + QByteArray::number(mateWithin);
    // searchmoves goes last because Stockfish takes the words after it as moves.
    if (!searchMoves.isEmpty()) go += " searchmoves " + searchMoves.join(u' ').toLatin1();
    send(go);
    // Generous: the engine stops itself at movetime.
    const QList<QByteArray> lines = readUntil("bestmove", milliseconds + 10000);
    if (lines.isEmpty()) return score;
    score.ok = true;
    score.bestMove = QString::fromLatin1(lines.last().split(' ').value(1));
    // The last exact score of the main line is the engine's verdict.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QList<QByteArray> words = it->split(' ');
        const qsizetype at = words.indexOf("score");
        // In "info depth 12 score mate 3", at is 3, so mateIn becomes 3.
        if (!it->startsWith("info") || at < 0 || at + 2 >= words.size()) continue;
        if (it->contains("lowerbound") || it->contains("upperbound")) continue;
        const qsizetype pv = words.indexOf("multipv");
        if (pv >= 0 && words.value(pv + 1) != "1") continue;
        if (words[at + 1] == "mate") score.mateIn = words[at + 2].toInt();
        // Stops at a centipawn score too, leaving mateIn 0 rather than taking an older mate
        // report.
        break;
    }
    return score;
}

}  // namespace quorvane::import
