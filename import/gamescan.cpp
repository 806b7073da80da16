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
#include "import/engine/toolpool.h"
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

// A position of a game where a move was played, as the engine is asked it.
struct GamePosition {
    Board board;
    Move played;
    QString playedSan;  // as the game file writes it
    int ply = 0;        // from the game's first position
    QString fen;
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

struct GameAnswers {
    bool ok = true;
    QString why;
    std::vector<EngineAnswer> answers;  // one per position
};

struct MateProof {
    bool ok = false;
    // The mate is shorter than the engine said, of a depth the layout has
    // no books for: no puzzle, and no refusal either.
    bool notWanted = false;
    QString why;
    PuzzleLine line;
    bool found = false;  // the move played mates in time
};

struct PendingGame {
    std::shared_ptr<const Game> game;
    std::future<GameAnswers> answers;
};

// A mating sequence: its first position with a mate of a depth the layout
// holds is out to be proven; the later ones are proven only when it is
// refused, one at a time, so that the sequence gives one puzzle at most.
struct PendingMate {
    std::shared_ptr<const Game> game;
    std::vector<std::pair<size_t, EngineAnswer>> candidates;  // positions in the game
    std::future<MateProof> proof;                             // of the first candidate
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
            *why = QStringLiteral("move %1 %2: %3").arg(game->moveNumber(ply), san, error);
            return false;
        }
        game->positions.push_back({board, *move, san, ply, QString(), before});
        before = PuzzleLine::MoveBefore{board, *move};
        board = board.after(*move);
    }
    return true;
}

GameAnswers searchGame(UciEngine& engine, const Game& game, int depth,
                       std::atomic<qint64>& searched)
{
    GameAnswers result;
    if (!engine.newGame()) {
        result.ok = false;
        result.why = engine.why();
        return result;
    }
    for (const GamePosition& p : game.positions) {
        auto answer = engine.search(p.fen, depth);
        if (!answer) {
            result.ok = false;
            result.why = engine.why();
            return result;
        }
        result.answers.push_back(std::move(*answer));
        ++searched;
    }
    return result;
}

// The engine's mate proven as a puzzle: the true shortest mate found by
// the solver, the engine's line as the source's solution, the same proof
// as an imported puzzle's, and whether the move played mates in time.
MateProof proveMate(MateSolver& solver, const GamePosition& p, const EngineAnswer& answer,
                    const Layout& layout, int minDepth, int maxDepth, KeyRule keys)
{
    MateProof proof;
    const bool mirrored = p.board.sideToMove() == Side::Black;
    const Board start = mirrored ? p.board.mirrored() : p.board;
    const int depth = solver.shortestMate(start, answer.mateIn);
    if (depth == 0) {
        proof.why = QStringLiteral("no forced mate in %1 for the side to move, as the engine said")
                        .arg(answer.mateIn);
        return proof;
    }
    if (!layout.wanted(depth) || (minDepth && depth < minDepth) || (maxDepth && depth > maxDepth)) {
        proof.notWanted = true;
        return proof;
    }
    proof.line.start = start;
    proof.line.depth = depth;
    proof.line.mirrored = mirrored;
    if (p.before)
        proof.line.before =
            mirrored ? PuzzleLine::MoveBefore{p.before->board.mirrored(), mirroredMove(p.before->move)}
                     : *p.before;
    // The engine's line as far as each of its white moves mates in time: a
    // line found at the engine's depth may mate later than the shortest,
    // and the proof holds the source to every move it gives.
    Board board = start;
    for (const QString& uci : answer.pv) {
        const int ply = int(proof.line.moves.size());
        if (ply == 2 * depth - 1) break;
        auto move = (mirrored ? board.mirrored() : board).parseUci(uci);
        if (!move) break;
        if (mirrored) move = mirroredMove(*move);
        if (ply % 2 == 0 && !solver.moveMatesWithin(board, *move, depth - ply / 2)) break;
        proof.line.moves.push_back(*move);
        board = board.after(*move);
    }
    if (!proveLine(solver, &proof.line, &proof.why, keys)) return proof;
    proof.ok = true;
    const Move played = mirrored ? mirroredMove(p.played) : p.played;
    proof.found = solver.moveMatesWithin(start, played, depth);
    return proof;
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
    std::unique_ptr<ToolPool<UciEngine>> engines;
    std::unique_ptr<ToolPool<MateSolver>> solvers;
    std::deque<PendingGame> games;
    std::deque<PendingMate> mates;
    std::atomic<qint64> searched{0};
    bool failed = false;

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
    void settleMate();
    void proveFirst(PendingMate& mate);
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

GameScanner::~GameScanner()
{
    // The engines stop before the games they were searching are dropped.
    d->engines.reset();
    d->solvers.reset();
}

bool GameScanner::start()
{
    const int jobs = qMax(1, d->options.jobs);
    if (!QFileInfo(d->options.engine).isExecutable()) {
        d->err << QCoreApplication::applicationName() << ": Stockfish is not installed at "
               << d->options.engine << " (Debian's package stockfish); it finds the mates\n";
        return false;
    }
    std::vector<std::unique_ptr<UciEngine>> engines;
    for (int i = 0; i < jobs; ++i) {
        auto engine = std::make_unique<UciEngine>();
        QString why;
        if (!engine->start(d->options.engine, &why)) {
            d->err << QCoreApplication::applicationName() << ": " << why << "\n";
            return false;
        }
        engines.push_back(std::move(engine));
    }
    d->engines = std::make_unique<ToolPool<UciEngine>>(std::move(engines));
    std::vector<std::unique_ptr<MateSolver>> solvers;
    for (int i = 0; i < jobs; ++i) solvers.push_back(std::make_unique<MateSolver>());
    d->solvers = std::make_unique<ToolPool<MateSolver>>(std::move(solvers));
    return true;
}

const ScanCounts& GameScanner::counts() const
{
    return d->counts;
}

bool GameScanner::failed() const
{
    return d->failed;
}

bool GameScanner::done() const
{
    if (d->failed) return true;
    for (const auto& [depth, books] : d->options.layout.depthBooks)
        if (d->missed.value(depth).size() < books * 10) return false;
    return true;
}

bool GameScanner::readInput(const QString& path)
{
    QString why;
    const auto source = ByteSource::open(path, &why);
    const QString name = path == u"-" ? QStringLiteral("stdin") : QFileInfo(path).fileName();
    if (!source) {
        d->err << name << ": " << why << "\n";
        return false;
    }
    d->source = source.get();
    d->inputSize = path == u"-" ? -1 : QFileInfo(path).size();
    PuzzleStream stream(*source);
    stream.setGames(true);
    stream.setEarlyChoice([this](const SourcePuzzle& game) { return d->passOver(game); });
    const int jobs = d->engines->size();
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
        for (GamePosition& p : game->positions) p.fen = p.board.fen();
        if (game->positions.empty()) continue;
        if (!d->searchClock.isValid()) d->searchClock.start();
        const int depth = d->options.engineDepth;
        std::shared_ptr<const Game> shared = game;
        d->games.push_back(
            {shared, d->engines->submit<GameAnswers>([shared, depth, this](UciEngine& engine) {
                 return searchGame(engine, *shared, depth, d->searched);
             })});
        while (qsizetype(d->games.size()) > 2 * jobs && !d->failed) d->settleGame();
        while (qsizetype(d->mates.size()) > 2 * jobs) d->settleMate();
    }
    d->readingDone = true;
    while (!d->games.empty() && !d->failed) d->settleGame();
    while (!d->mates.empty()) d->settleMate();
    d->showProgress(true);
    d->readingDone = false;
    d->source = nullptr;
    if (d->failed) return false;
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
    while (pending.answers.wait_for(std::chrono::milliseconds(250)) != std::future_status::ready)
        showProgress();
    const GameAnswers answers = pending.answers.get();
    ++gamesSettled;
    if (!answers.ok) {
        err << QCoreApplication::applicationName() << ": " << answers.why << "\n";
        failed = true;
        return;
    }
    const Game& game = *pending.game;
    counts.positions += qint64(answers.answers.size());
    // The engine's mate is never shorter than the shortest: one below the
    // depths wanted needs no proof to be passed over.
    int minDepth = 4, maxDepth = 0;
    for (const auto& entry : options.layout.depthBooks) {
        minDepth = qMin(minDepth, entry.first);
        maxDepth = qMax(maxDepth, entry.first);
    }
    minDepth = qMax(minDepth, options.minDepth);
    if (options.maxDepth) maxDepth = qMin(maxDepth, options.maxDepth);
    // A mating sequence: the positions of one side, a move apart, in each
    // of which the engine sees a mate. Only its first proven position is
    // a puzzle; the rest are the same mate played on (or dawdled over).
    int lastMatePly[2] = {-10, -10};
    PendingMate* sequence[2] = {nullptr, nullptr};
    std::deque<PendingMate> found;
    for (size_t i = 0; i < game.positions.size(); ++i) {
        const GamePosition& p = game.positions[i];
        const EngineAnswer& answer = answers.answers[i];
        const int side = p.board.sideToMove() == Side::White ? 0 : 1;
        if (answer.mateIn <= 0) continue;
        if (lastMatePly[side] != p.ply - 2) sequence[side] = nullptr;
        lastMatePly[side] = p.ply;
        if (answer.mateIn < minDepth || answer.mateIn > maxDepth) continue;
        if (!sequence[side]) {
            found.push_back({pending.game, {}, {}});
            sequence[side] = &found.back();
        }
        sequence[side]->candidates.emplace_back(i, answer);
    }
    for (PendingMate& mate : found) {
        proveFirst(mate);
        mates.push_back(std::move(mate));
    }
}

void GameScanner::Private::proveFirst(PendingMate& mate)
{
    // Copies by name: Clang 14 captures no structured binding.
    const auto i = mate.candidates.front().first;
    const auto answer = mate.candidates.front().second;
    const Layout layout = options.layout;
    const int minDepth = options.minDepth, maxDepth = options.maxDepth;
    const KeyRule keys = options.keys;
    mate.proof = solvers->submit<MateProof>(
        [game = mate.game, i, answer, layout, minDepth, maxDepth, keys](MateSolver& solver) {
            return proveMate(solver, game->positions[i], answer, layout, minDepth, maxDepth, keys);
        });
}

void GameScanner::Private::settleMate()
{
    PendingMate mate = std::move(mates.front());
    mates.pop_front();
    for (;;) {
        while (mate.proof.wait_for(std::chrono::milliseconds(250)) != std::future_status::ready)
            showProgress();
        const MateProof proof = mate.proof.get();
        const GamePosition& p = mate.game->positions[mate.candidates.front().first];
        if (proof.ok) {
            ++counts.mates;
            counts.sameMate += qint64(mate.candidates.size() - 1);
            take(*mate.game, p, proof);
            return;
        }
        if (!proof.notWanted) {
            ++counts.mates;
            ++counts.refusedBy[refusalKind(proof.why)];
            if (options.eachMate)
                err << mate.game->fileName << ": " << mate.game->label << " ("
                    << mate.game->players() << "), move " << mate.game->moveNumber(p.ply)
                    << ": refused: " << proof.why << "\n";
        }
        mate.candidates.erase(mate.candidates.begin());
        if (mate.candidates.empty()) return;
        proveFirst(mate);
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
        (QStringList{oneLine(game.fileName),
                    oneLine(game.label),
                    QString::number(depth),
                    QString(),
                    tag("White"),
                    tag("Black"),
                    tag("Site"),
                    tag("Date"),
                    tag("Event"),
                    tag("Round"),
                    game.moveNumber(p.ply),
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
