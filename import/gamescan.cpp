// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/gamescan.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <tuple>

#include "chess/matesolver.h"
#include "import/bytesource.h"
#include "import/toolpool.h"
#include "import/importer.h"
#include "import/puzzleline.h"
#include "import/puzzlesource.h"
#include "store/builder.h"
#include "store/testsources.h"

namespace quorvane::import {

using chess::Board;
using chess::MateSolver;
using chess::Move;
using chess::Side;

namespace {

const QString kStartFen =
    QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

QString oneLine(QString text)
{
    return manifestField(std::move(text)).trimmed();
}

// A position of a game where a move was played.
struct GamePosition {
    Board board;
    Move played;
    QString playedSan;  // as the game file writes it
    int ply = 0;        // from the game's first position
    // The move that led here and the position before it; none at the
    // game's first position.
    std::optional<PuzzleLine::MoveBefore> before;
};

// A game replayed with our own rules, holding only the positions searched.
struct Game {
    QString fileName;
    QString label;  // "game 12"
    QMap<QString, QString> tags;
    int firstMove = 1;  // the move number of the game's first position
    Side firstSide = Side::White;
    std::vector<GamePosition> positions;
    std::vector<Move> moves;  // every move of the game, by ply

    // "24." for white's 24th move, "24..." for black's.
    QString moveNumber(int ply) const
    {
        const int black = firstSide == Side::Black ? 1 : 0;
        const int number = firstMove + (ply + black) / 2;
        return QString::number(number) +
               ((ply + black) % 2 ? QStringLiteral("...") : QStringLiteral("."));
    }
    QString players() const
    {
        return QStringLiteral("%1 - %2").arg(
            oneLine(tags.value(QStringLiteral("White"), QStringLiteral("?"))),
            oneLine(tags.value(QStringLiteral("Black"), QStringLiteral("?"))));
    }
};

// The mates a scan looks for: every position is asked for a mate within
// `limit`, a mate of a depth not wanted only links the mating sequence, and
// each proof holds the keys to the rule asked.
struct MatesWanted {
    int limit = 0;
    bool wanted[5] = {};
    KeyRule keys = KeyRule::Any;
};

struct MateProof {
    bool ok = false;
    QString why;
    PuzzleLine line;
    bool found = false;  // the move played mates in time
};

// A position of a game with a mate of a depth wanted, and its proof.
struct GameMate {
    size_t position = 0;  // in Game::positions
    int depth = 0;
    MateProof proof;
};

// A mating sequence: the positions of one side, a move apart, in each of
// which the side to move mates within the depths searched. Its first
// position of a depth wanted is proven; a later one only when every one
// before it was refused, so that the sequence gives one puzzle at most.
struct MateSequence {
    std::vector<GameMate> refused;
    std::optional<GameMate> taken;
    std::vector<GameMate> later;  // after the one taken: the same mate played on, not proven
};

struct GameMates {
    std::vector<MateSequence> sequences;
};

struct PendingGame {
    std::shared_ptr<const Game> game;
    std::future<GameMates> mates;
};

// The unknown parts of a PGN date ("2023.??.??") read as 0.
bool dateParts(const QString& text, int* year, int* month, int* day)
{
    static const QRegularExpression date(QStringLiteral(
        "^(\\d{4}|\\?{4})(?:[.\\-/](\\d{1,2}|\\?\\?)(?:[.\\-/](\\d{1,2}|\\?\\?))?)?$"));
    const auto match = date.match(text.trimmed());
    if (!match.hasMatch()) return false;
    *year = match.captured(1).toInt();
    *month = match.captured(2).toInt();
    *day = match.captured(3).toInt();
    return *month <= 12 && *day <= 31;
}

// The game's positions, its moves played with our own rules. False, with
// the reason, on a FEN or a move that is not legal.
bool replay(const SourcePuzzle& source, Game* game, QString* why)
{
    const QString fen = source.fen.isEmpty() ? kStartFen : source.fen;
    QString error;
    const auto start = Board::fromFen(fen, &error);
    if (!start) {
        *why = QStringLiteral("illegal FEN \"%1\": %2").arg(fen, error);
        return false;
    }
    game->firstSide = start->sideToMove();
    game->firstMove = qMax(1, fen.section(u' ', 5, 5).toInt());
    Board board = *start;
    std::optional<PuzzleLine::MoveBefore> before;
    for (int ply = 0; ply < source.moves.size(); ++ply) {
        const QString& san = source.moves[ply];
        const auto move = board.parseSan(san, &error);
        if (!move) {
            game->positions.clear();
            game->moves.clear();
            *why = QStringLiteral("move %1 %2: %3").arg(game->moveNumber(ply), san, error);
            return false;
        }
        game->positions.push_back({board, *move, san, ply, before});
        game->moves.push_back(*move);
        before = PuzzleLine::MoveBefore{board, *move};
        board = board.after(*move);
    }
    return true;
}

// The mate of the position proven as a puzzle: the shortest mate the
// solver finds, the same proof as an imported puzzle's, and whether the
// move played mates in time. Where it does, the game's own moves are the
// source's line as far as each of the mating side's moves still mates in
// time, so that black's defence is the one played where it is a longest.
MateProof proveMate(MateSolver& solver, const Game& game, const GamePosition& p, int depth,
                    KeyRule keys)
{
    MateProof proof;
    const bool mirrored = p.board.sideToMove() == Side::Black;
    proof.line.start = mirrored ? p.board.mirrored() : p.board;
    proof.line.depth = depth;
    proof.line.mirrored = mirrored;
    if (p.before)
        proof.line.before = mirrored ? PuzzleLine::MoveBefore{p.before->board.mirrored(),
                                                              mirroredMove(p.before->move)}
                                     : *p.before;
    Board board = proof.line.start;
    for (int ply = 0; ply < 2 * depth - 1 && p.ply + ply < int(game.moves.size()); ++ply) {
        Move move = game.moves[size_t(p.ply + ply)];
        if (mirrored) move = mirroredMove(move);
        if (ply % 2 == 0 && !solver.moveMatesWithin(board, move, depth - ply / 2)) break;
        proof.line.moves.push_back(move);
        board = board.after(move);
    }
    proof.found = !proof.line.moves.empty();
    proof.ok = proveLine(solver, &proof.line, &proof.why, keys);
    return proof;
}

// Every position of the game decided by the solver: the shortest mate of
// the side to move within the depths searched, or none. Nothing is left to
// a guess, so every mate of a depth wanted is seen at the move where it
// stood; then each mating sequence is proven as above.
GameMates searchGame(MateSolver& solver, const Game& game, const MatesWanted& wanted,
                     std::atomic<qint64>& searched)
{
    // The positions of each sequence with a mate of a depth wanted, and
    // the sequence each side is in.
    std::vector<std::vector<std::pair<size_t, int>>> sequences;
    int lastMatePly[2] = {-10, -10};
    int open[2] = {-1, -1};
    for (size_t i = 0; i < game.positions.size(); ++i) {
        const GamePosition& p = game.positions[i];
        const int depth = solver.shortestMate(p.board, wanted.limit);
        ++searched;
        if (depth == 0) continue;
        const int side = p.board.sideToMove() == Side::White ? 0 : 1;
        if (lastMatePly[side] != p.ply - 2) open[side] = -1;
        lastMatePly[side] = p.ply;
        if (!wanted.wanted[depth]) continue;
        if (open[side] < 0) {
            open[side] = int(sequences.size());
            sequences.emplace_back();
        }
        sequences[size_t(open[side])].emplace_back(i, depth);
    }
    GameMates result;
    for (const auto& positions : sequences) {
        MateSequence sequence;
        for (const auto& [i, depth] : positions) {
            if (sequence.taken) {
                sequence.later.push_back({i, depth, {}});
                continue;
            }
            GameMate mate{i, depth, proveMate(solver, game, game.positions[i], depth, wanted.keys)};
            if (mate.proof.ok)
                sequence.taken = std::move(mate);
            else
                sequence.refused.push_back(std::move(mate));
        }
        result.sequences.push_back(std::move(sequence));
    }
    return result;
}

QString thousands(qint64 n)
{
    QString digits = QString::number(n);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u',');
    return digits;
}

bool writeWhole(const QString& path, const QByteArray& bytes, QString* why)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        *why = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    if (::fsync(file.handle()) != 0) {
        *why = QStringLiteral("cannot write %1: %2")
                   .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

}  // namespace

bool parseSince(const QString& text, ScanOptions* options)
{
    int year = 0, month = 0, day = 0;
    if (!dateParts(text, &year, &month, &day) || year == 0 || text.contains(u'?')) return false;
    options->sinceYear = year;
    options->sinceMonth = month;
    options->sinceDay = day;
    return true;
}

qint64 ScanCounts::refused() const
{
    qint64 n = 0;
    for (qint64 c : refusedBy) n += c;
    return n;
}

struct GameScanner::Private {
    ScanOptions options;
    QTextStream& out;
    QTextStream& err;
    ScanCounts counts;
    MatesWanted wanted;
    std::unique_ptr<ToolPool<MateSolver>> solvers;
    std::deque<PendingGame> games;
    std::atomic<qint64> searched{0};

    // The mates taken, by depth: at most the books' room of each kind.
    struct Taken {
        QByteArray record;
        QString note;
    };
    QMap<int, QList<Taken>> missed, found;
    TakenTests takenTests;

    QElapsedTimer clock;
    qint64 lastProgress = -1000;
    const ByteSource* source = nullptr;
    qint64 inputSize = -1;
    bool readingDone = false;
    qint64 gamesSettled = 0;
    QElapsedTimer searchClock;

    Private(ScanOptions o, QTextStream& out, QTextStream& err)
        : options(std::move(o)), out(out), err(err)
    {
        clock.start();
        for (int depth = 1; depth <= 4; ++depth) {
            if ((options.minDepth && depth < options.minDepth) ||
                (options.maxDepth && depth > options.maxDepth) || !options.layout.wanted(depth))
                continue;
            wanted.wanted[depth] = true;
            wanted.limit = depth;
        }
        wanted.keys = options.keys;
        // A small table: what one position's search asks again stays in
        // the processor's cache, and a table of 16 MiB was no faster.
        std::vector<std::unique_ptr<MateSolver>> tools;
        for (int i = 0; i < qMax(1, options.jobs); ++i)
            tools.push_back(std::make_unique<MateSolver>(16));
        solvers = std::make_unique<ToolPool<MateSolver>>(std::move(tools));
    }

    qint64 takenOf(int depth) const
    {
        return qMin<qint64>(options.layout.wanted(depth),
                            missed.value(depth).size() + found.value(depth).size());
    }
    bool isPlayer(const QString& tag) const;
    bool wantsSide(const Game& game, Side side) const;
    QString passOver(const SourcePuzzle& game) const;
    void settleGame();
    void take(const Game& game, const GamePosition& p, const MateProof& proof);
    void showProgress(bool last = false);
};

bool GameScanner::Private::isPlayer(const QString& tag) const
{
    return tag.trimmed().compare(options.player, Qt::CaseInsensitive) == 0;
}

bool GameScanner::Private::wantsSide(const Game& game, Side side) const
{
    return options.player.isEmpty() ||
           isPlayer(game.tags.value(side == Side::White ? QStringLiteral("White")
                                                        : QStringLiteral("Black")));
}

QString GameScanner::Private::passOver(const SourcePuzzle& source) const
{
    const ScanOptions& o = options;
    if (!o.player.isEmpty() && !isPlayer(source.tags.value(QStringLiteral("White"))) &&
        !isPlayer(source.tags.value(QStringLiteral("Black"))))
        return QStringLiteral("not the player's");
    if (o.sinceYear) {
        int year = 0, month = 0, day = 0;
        // A date not known is not known to be recent enough.
        if (!dateParts(source.tags.value(QStringLiteral("Date")), &year, &month, &day) ||
            std::tie(year, month, day) < std::tie(o.sinceYear, o.sinceMonth, o.sinceDay))
            return QStringLiteral("played before the date");
    }
    return {};
}

GameScanner::GameScanner(ScanOptions options, QTextStream& out, QTextStream& err)
    : d(std::make_unique<Private>(std::move(options), out, err))
{
}

GameScanner::~GameScanner() = default;

const ScanCounts& GameScanner::counts() const
{
    return d->counts;
}

bool GameScanner::done() const
{
    for (const auto& [depth, books] : d->options.layout.depthBooks)
        if (d->missed.value(depth).size() < books * 10) return false;
    return true;
}

bool GameScanner::readInput(const QString& path)
{
    QString why;
    const auto source = ByteSource::open(path, &why);
    const QString name = inputName(path);
    if (!source) {
        d->err << name << ": " << why << "\n";
        return false;
    }
    d->source = source.get();
    d->inputSize = inputSize(path);
    PuzzleStream stream(*source);
    stream.setGames(true);
    stream.setEarlyChoice([this](const SourcePuzzle& game) { return d->passOver(game); });
    const int jobs = d->solvers->size();
    SourcePuzzle read;
    while (!done() && stream.next(&read)) {
        ++d->counts.games;
        d->showProgress();
        if (!read.readError.isEmpty()) {
            ++d->counts.unreadable;
            d->err << name << ": " << read.label << ": skipped: " << read.readError << "\n";
            continue;
        }
        if (!read.turnedDown.isEmpty()) {
            ++d->counts.passedOver;
            continue;
        }
        auto game = std::make_shared<Game>();
        game->fileName = name;
        game->label = read.label;
        game->tags = read.tags;
        if (!replay(read, game.get(), &why)) {
            ++d->counts.unreadable;
            d->err << name << ": " << read.label << " (" << game->players()
                   << "): skipped: " << oneLine(why) << "\n";
            continue;
        }
        std::erase_if(game->positions, [&](const GamePosition& p) {
            return !d->wantsSide(*game, p.board.sideToMove());
        });
        if (game->positions.empty()) continue;
        if (!d->searchClock.isValid()) d->searchClock.start();
        std::shared_ptr<const Game> shared = game;
        const MatesWanted wanted = d->wanted;
        d->games.push_back(
            {shared, d->solvers->submit<GameMates>([shared, wanted, this](MateSolver& solver) {
                 return searchGame(solver, *shared, wanted, d->searched);
             })});
        while (qsizetype(d->games.size()) > 2 * jobs) d->settleGame();
    }
    d->readingDone = true;
    while (!d->games.empty()) d->settleGame();
    d->showProgress(true);
    d->readingDone = false;
    d->source = nullptr;
    if (!stream.error().isEmpty()) {
        d->err << name << ": " << stream.error() << "\n";
        return false;
    }
    return true;
}

void GameScanner::Private::settleGame()
{
    PendingGame pending = std::move(games.front());
    games.pop_front();
    while (pending.mates.wait_for(std::chrono::milliseconds(250)) != std::future_status::ready)
        showProgress();
    const GameMates mates = pending.mates.get();
    ++gamesSettled;
    const Game& game = *pending.game;
    counts.positions += qint64(game.positions.size());
    const auto said = [&](const GameMate& mate) -> QTextStream& {
        return err << game.fileName << ": " << game.label << " (" << game.players() << "), move "
                   << game.moveNumber(game.positions[mate.position].ply) << ": ";
    };
    for (const MateSequence& sequence : mates.sequences) {
        for (const GameMate& mate : sequence.refused) {
            ++counts.mates;
            ++counts.refusedBy[refusalKind(mate.proof.why)];
            if (options.eachMate)
                said(mate) << "mate in " << mate.depth << " refused: " << mate.proof.why << "\n";
        }
        if (!sequence.taken) continue;
        ++counts.mates;
        counts.sameMate += qint64(sequence.later.size());
        take(game, game.positions[sequence.taken->position], sequence.taken->proof);
        if (options.eachMate)
            for (const GameMate& mate : sequence.later)
                said(mate) << "mate in " << mate.depth
                           << ", a later move of the mate taken at move "
                           << game.moveNumber(game.positions[sequence.taken->position].ply) << "\n";
    }
}

void GameScanner::Private::take(const Game& game, const GamePosition& p, const MateProof& proof)
{
    const int depth = proof.line.depth;
    const QByteArray record = cmateRecord(proof.line);
    if (takenTests.contains(record, proof.line.mirrored)) {
        ++counts.copies;
        if (options.eachMate)
            err << game.fileName << ": " << game.label << " (" << game.players() << "), move "
                << game.moveNumber(p.ply) << ": mate in " << depth
                << " dropped, the same position and solution as a mate taken\n";
        return;
    }
    QList<Taken>& list = (proof.found ? found : missed)[depth];
    if (list.size() >= options.layout.wanted(depth)) {
        ++counts.notNeeded;
        if (options.eachMate)
            err << game.fileName << ": " << game.label << " (" << game.players() << "), move "
                << game.moveNumber(p.ply) << ": mate in " << depth << ", "
                << (proof.found ? "found" : "missed") << ", not needed: its depth is full\n";
        return;
    }
    takenTests.insert(record, proof.line.mirrored);
    ++counts.taken;
    ++counts.takenByDepth[depth];
    if (!proof.found) ++counts.takenMissed;
    if (std::ranges::any_of(proof.line.keys, [](int n) { return n > 1; })) ++counts.severalKeys;
    auto tag = [&](const char* name) {
        return oneLine(game.tags.value(QString::fromLatin1(name)));
    };
    const QString note =
        (QStringList{oneLine(game.fileName), oneLine(game.label), QString::number(depth), QString(),
                     tag("White"), tag("Black"), tag("Site"), tag("Date"), tag("Event"),
                     tag("Round"), game.moveNumber(p.ply),
                     oneLine(p.playedSan).remove(QRegularExpression(QStringLiteral("[!?]+$"))),
                     proof.found ? QStringLiteral("found") : QStringLiteral("missed"),
                     QString(),  // the themes of a puzzle file
                     keysText(proof.line.keys)} +
         sideFields(proof.line))
            .join(u'\t');
    list.append({record, note});
    if (options.eachMate)
        err << game.fileName << ": " << game.label << " (" << game.players() << "), move "
            << game.moveNumber(p.ply) << ": mate in " << depth << ", "
            << (proof.found ? "found" : "missed") << " (played " << p.playedSan << ")\n";
}

void GameScanner::Private::showProgress(bool last)
{
    if (!options.progress && !options.machine) return;
    const qint64 now = clock.elapsed();
    if (!last && now - lastProgress < 250) return;
    lastProgress = now;
    ProgressFigures f;
    f.seconds = now / 1000.0;
    if (source) {
        f.bytesRead = source->bytesRead();
        f.bytesTotal = inputSize;
    }
    f.readingDone = readingDone;
    f.proving = qint64(games.size());
    f.proved = gamesSettled;
    f.provingSeconds = searchClock.isValid() ? searchClock.elapsed() / 1000.0 : 0;
    const double left = last ? 0 : estimateSecondsLeft(f);
    const qint64 positions = searched.load();
    const qint64 rate = f.provingSeconds > 0 ? qint64(positions / f.provingSeconds) : 0;
    QStringList depths;
    for (const auto& [depth, books] : options.layout.depthBooks)
        depths << QStringLiteral("%1:%2/%3").arg(depth).arg(takenOf(depth)).arg(books * 10);
    if (options.machine) {
        *options.machine << "progress\t" << counts.games << '\t' << positions << '\t'
                         << counts.mates << '\t' << counts.taken << '\t' << counts.refused() << '\t'
                         << rate << '\t' << qMax<qint64>(0, qint64(left)) << '\t'
                         << depths.join(u' ') << '\t' << f.bytesRead << '\t' << f.bytesTotal
                         << '\n';
        options.machine->flush();
        return;
    }
    QStringList pieces{QStringLiteral("%1 games").arg(thousands(counts.games)),
                       QStringLiteral("%1 positions").arg(thousands(positions)),
                       QStringLiteral("%1 mates").arg(thousands(counts.mates)),
                       QStringLiteral("taken %1").arg(depths.join(u' ')),
                       QStringLiteral("%1 refused").arg(thousands(counts.refused())),
                       QStringLiteral("%1 positions/s").arg(thousands(rate))};
    if (left > 0) pieces << QStringLiteral("about %1 s left").arg(qint64(left));
    err << "\r\033[K" << pieces.join(QStringLiteral(" | "));
    if (last) err << "\n";
    err.flush();
}

QStringList GameScanner::shortfall() const
{
    QStringList lines;
    for (const auto& [depth, books] : d->options.layout.depthBooks)
        if (d->takenOf(depth) < books * 10)
            lines << QStringLiteral("mate in %1: %2 of %3 found")
                         .arg(depth)
                         .arg(d->takenOf(depth))
                         .arg(books * 10);
    return lines;
}

QStringList GameScanner::summary() const
{
    const ScanCounts& c = d->counts;
    QStringList lines;
    lines << QStringLiteral(
                 "%1: %2 games read, %3 positions searched, %4 mates found, %5 taken "
                 "(%6 missed in the game, %7 found), %8 refused, %9 copies dropped")
                 .arg(QCoreApplication::applicationName(), thousands(c.games),
                      thousands(c.positions), thousands(c.mates), thousands(c.taken),
                      thousands(c.takenMissed), thousands(c.taken - c.takenMissed),
                      thousands(c.refused()), thousands(c.copies));
    if (c.unreadable)
        lines << QStringLiteral("  games skipped, a broken tag or a move not legal: %1")
                     .arg(thousands(c.unreadable));
    if (c.passedOver)
        lines << QStringLiteral("  games passed over, not the player's or too old: %1")
                     .arg(thousands(c.passedOver));
    for (auto it = c.refusedBy.cbegin(); it != c.refusedBy.cend(); ++it)
        lines << QStringLiteral("  refused, %1: %2").arg(it.key(), thousands(it.value()));
    if (c.severalKeys)
        lines << QStringLiteral("  taken with more than one square mating at a move: %1")
                     .arg(thousands(c.severalKeys));
    if (c.sameMate)
        lines << QStringLiteral("  later moves of a mate taken: %1").arg(thousands(c.sameMate));
    if (c.notNeeded)
        lines << QStringLiteral("  not needed, their depth full: %1").arg(thousands(c.notNeeded));
    for (const QString& s : shortfall()) lines << QStringLiteral("  short: ") + s;
    return lines;
}

bool GameScanner::write(const QString& records, const QString& manifest)
{
    QList<QByteArray> chosen;
    QStringList notes;
    for (const auto& [depth, books] : d->options.layout.depthBooks) {
        const QList<Private::Taken> all = d->missed.value(depth) + d->found.value(depth);
        for (qsizetype i = 0; i < all.size() && i < books * 10; ++i) {
            notes << manifestLine(int(chosen.size()), all[i].note);
            chosen << all[i].record;
        }
    }
    const auto fail = [&](const QString& why) {
        d->err << QCoreApplication::applicationName() << ": " << why << "\n";
        return false;
    };
    if (chosen.isEmpty()) return fail(QStringLiteral("no mate taken, no collection made"));
    QString why;
    if (!writeWhole(records, inBuilderOrder(chosen), &why) ||
        !writeWhole(manifest, (notes.join(u'\n') + u'\n').toUtf8(), &why))
        return fail(why);
    if (!syncFolder(QFileInfo(records).absolutePath()))
        return fail(QStringLiteral("cannot sync the folder of %1: %2")
                        .arg(records, QString::fromLocal8Bit(std::strerror(errno))));
    return true;
}

}  // namespace quorvane::import
