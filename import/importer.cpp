// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/importer.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>

#include "chess/matesolver.h"
#include "import/bytesource.h"
#include "import/cleanup.h"
#include "import/toolpool.h"
#include "import/puzzleline.h"
#include "store/builder.h"
#include "store/testsources.h"

namespace quorvane::import {

using chess::MateSolver;

namespace {

// A puzzle turned down only because its depth's books are full.
constexpr const char* kNotNeeded = "not needed: depth full";

struct Proof {
    bool ok = false;
    PuzzleLine line;
    QString why;
};

// Worker threads, each with a mate solver of its own. A verdict is exact,
// so which thread proves a line, and what it proved before, changes only
// how long it takes.
using ProofPool = ToolPool<MateSolver>;

std::future<Proof> submitProof(ProofPool& pool, PuzzleLine line, KeyRule rule)
{
    return pool.submit<Proof>([line = std::move(line), rule](MateSolver& solver) {
        Proof proof;
        proof.line = line;
        proof.ok = proveLine(solver, &proof.line, &proof.why, rule);
        return proof;
    });
}

// A puzzle that passed our own rules, with what the record of it needs.
struct Candidate {
    int bucket = 0;
    int rating = INT_MAX;
    QString name;
    SourcePuzzle source;
    std::future<Proof> proof;
    // A refusal made when the puzzle was read, kept in line behind the
    // proofs still out so that messages come in the order read whatever
    // --jobs says.
    bool refusedOnReading = false;
};

QString thousands(qint64 n)
{
    QString digits = QString::number(n);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u',');
    return digits;
}

QString duration(double seconds)
{
    const qint64 s = qint64(seconds + 0.5);
    if (s >= 3600)
        return QStringLiteral("%1h%2m").arg(s / 3600).arg(s % 3600 / 60, 2, 10, QChar(u'0'));
    if (s >= 60) return QStringLiteral("%1m%2s").arg(s / 60).arg(s % 60, 2, 10, QChar(u'0'));
    return QStringLiteral("%1s").arg(s);
}

}  // namespace

qint64 ImportCounts::refused() const
{
    qint64 n = 0;
    for (qint64 c : refusedBy) n += c;
    return n;
}

double estimateSecondsLeft(const ProgressFigures& f)
{
    if (!f.readingDone) {
        if (f.bytesTotal <= 0 || f.bytesRead <= 0 || f.seconds <= 0) return -1;
        const qint64 left = std::max<qint64>(0, f.bytesTotal - f.bytesRead);
        return f.seconds * double(left) / double(f.bytesRead);
    }
    if (f.proving == 0) return 0;
    if (f.proved <= 0 || f.provingSeconds <= 0) return -1;
    return f.provingSeconds * double(f.proving) / double(f.proved);
}

QString refusalKind(const QString& reason)
{
    static const QList<QPair<const char*, const char*>> kinds = {
        {"row is longer", "row too long"},
        {"game is longer", "game too long"},
        {"binary bytes", "binary bytes"},
        {"quoted field", "malformed row"},
        {"fields,", "malformed row"},
        {"is not a number", "malformed row"},
        {"unreadable PGN tag", "malformed game"},
        {"no FEN tag", "no FEN"},
        {"no solution moves", "no moves"},
        {"illegal FEN", "illegal FEN"},
        {"illegal move", "illegal move"},
        {"ambiguous move", "illegal move"},
        {"not a move", "illegal move"},
        {"other than a queen", "not expressible"},
        {"cannot show", "not expressible"},
        {"more than the", "not expressible"},
        {"black is to move", "not expressible"},
        {"not in mate", "no mate"},
        {"does not end in mate", "no mate"},
        {"but the puzzle says", "depth differs"},
        {"more than one square", "not unique"},
        {"second square", "not unique"},
        {"shorter than", "shorter mate"},
        {"sooner than", "shorter mate"},
        {"no forced mate", "no forced mate"},
        {"escapes", "no forced mate"},
        {"stalemated", "no forced mate"},
        {"does not mate", "no forced mate"},
        {"no mate in one", "no forced mate"},
        {"castling", "castling changes it"},
    };
    for (const auto& [words, kind] : kinds)
        if (reason.contains(QLatin1String(words))) return QString::fromLatin1(kind);
    return QStringLiteral("other");
}

QByteArray inBuilderOrder(const QList<QByteArray>& records)
{
    // The record the builder stores at index is test builtTestNumber of its
    // book: that test's puzzle goes there, so each book reads in the order
    // the puzzles were taken, its last one too.
    QByteArray file;
    const int count = int(records.size());
    for (int index = 0; index < count; ++index)
        file += records[index / 10 * 10 + quorvane::builtTestNumber(index, count) - 1];
    return file;
}

QString manifestLine(int index, const QString& note)
{
    return QStringLiteral("%1\t%2\t").arg(index / 10 + 1).arg(index % 10 + 1) + note;
}

TakenTests::Digest TakenTests::digest(const QByteArray& record, bool mirrored)
{
    static_assert(sizeof(size_t) >= 8, "a digest of two 64-bit hashes");
    // The moves text up to its padding (every entry ends with one blank)
    // and the board text: the record without the blanks that fill it.
    const QByteArrayView view(record);
    const QByteArrayView moves = view.first(395);
    const qsizetype end = moves.indexOf("  ");
    const QByteArrayView used = end < 0 ? moves : moves.first(end);
    const QByteArrayView board = view.sliced(395);
    return {qHashMulti(size_t(1), used, board, mirrored),
            qHashMulti(size_t(2), used, board, mirrored)};
}

bool TakenTests::contains(const QByteArray& record, bool mirrored) const
{
    return seen_.contains(digest(record, mirrored));
}

bool TakenTests::insert(const QByteArray& record, bool mirrored)
{
    const Digest d = digest(record, mirrored);
    if (seen_.contains(d)) return false;
    seen_.insert(d);
    return true;
}

struct Importer::Private {
    ImportOptions options;
    QTextStream& out;
    QTextStream& err;
    std::unique_ptr<ProofPool> proofs;
    std::optional<Selection> selection;
    std::deque<Candidate> pending;
    QMap<int, int> pendingBy;  // by bucket
    QFile records, manifest;
    QString recordsPath, manifestPath;
    QList<QByteArray> block;  // records waiting for their block of ten
    TakenTests takenTests;
    bool failed = false;
    QElapsedTimer clock;
    qint64 lastProgress = 0;  // the first line after a quarter of a second
    QString inputName;
    qint64 inputSize = -1;
    const ByteSource* source = nullptr;
    bool readingDone = false;
    qint64 proved = 0;
    QElapsedTimer provingClock;  // from the first line sent to be proven

    Private(ImportOptions o, QTextStream& out, QTextStream& err)
        : options(std::move(o)), out(out), err(err)
    {
        clock.start();
    }

    int bucketOf(int depth) const { return options.layout ? depth : 0; }
    qint64 wanted(int bucket) const
    {
        if (options.layout) return options.layout->wanted(bucket);
        return options.max < 0 ? LLONG_MAX : options.max;
    }
    qint64 takenIn(int bucket, const ImportCounts& counts) const
    {
        return options.layout ? counts.takenByDepth.value(bucket) : counts.taken;
    }
};

Importer::Importer(ImportOptions options, QTextStream& out, QTextStream& err)
    : d(new Private(std::move(options), out, err))
{
    if (d->options.layout) d->selection.emplace(*d->options.layout);
    if (d->options.prove) {
        std::vector<std::unique_ptr<MateSolver>> solvers;
        for (int i = 0; i < qMax(1, d->options.jobs); ++i)
            solvers.push_back(std::make_unique<MateSolver>());
        d->proofs = std::make_unique<ProofPool>(std::move(solvers));
    }
}

Importer::~Importer()
{
    d->proofs.reset();
    for (QFile* f : {&d->records, &d->manifest}) {
        if (f->fileName().isEmpty()) continue;
        f->close();
        QFile::remove(f->fileName());
        unregisterTemporary(f->fileName());
    }
    delete d;
}

bool Importer::proves() const
{
    return d->proofs != nullptr;
}

bool Importer::begin(const QString& path, const QString& manifest)
{
    const QString suffix = QStringLiteral(".partial-%1").arg(::getpid());
    d->recordsPath = path;
    d->manifestPath = manifest;
    for (auto [file, target] : {std::pair{&d->records, path}, std::pair{&d->manifest, manifest}}) {
        if (target.isEmpty()) continue;
        // What a run killed outright left beside the same file.
        const QFileInfo info(target);
        removeLeftovers(info.absolutePath(), info.fileName() + QStringLiteral(".partial-"));
        file->setFileName(target + suffix);
        registerTemporary(file->fileName());
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            d->err << QCoreApplication::applicationName() << ": cannot write " << file->fileName()
                   << ": " << file->errorString() << "\n";
            return false;
        }
    }
    return true;
}

bool Importer::done() const
{
    if (d->selection) return d->selection->full();
    return d->options.max >= 0 && counts_.taken >= d->options.max;
}

bool Importer::readInput(const QString& path)
{
    QString why;
    const auto source = ByteSource::open(path, &why);
    const QString name = inputName(path);
    if (!source) {
        d->err << name << ": " << why << "\n";
        return false;
    }
    d->inputName = name;
    d->inputSize = inputSize(path);
    d->source = source.get();
    PuzzleStream stream(*source);
    const ImportOptions& o = d->options;

    auto refuse = [&](const QString& label, const QString& reason, bool say) {
        ++counts_.refusedBy[refusalKind(reason)];
        // The reason may quote the file's own text: a move, a FEN.
        if (say && o.eachPuzzle)
            d->err << name << ": " << label << ": refused: " << manifestField(reason) << "\n";
    };
    auto take = [&](Candidate& c, const PuzzleLine& line) {
        const QByteArray record = cmateRecord(line);
        if (!d->takenTests.insert(record, line.mirrored)) {
            ++counts_.copies;
            if (o.eachPuzzle)
                d->out << name << ": " << c.source.label
                       << ": dropped, the same position and solution as a puzzle taken\n";
            return;
        }
        ++counts_.taken;
        if (std::ranges::any_of(line.keys, [](int n) { return n > 1; })) ++counts_.severalKeys;
        ++counts_.takenByDepth[line.depth];
        if (o.eachPuzzle)
            d->out << name << ": " << c.source.label << ": taken, mate in " << line.depth
                   << (line.mirrored ? " (mirrored: black to move in the source)" : "") << "\n";
        const auto& t = c.source.tags;
        // The fields of own games (Event to Found) stay empty; a line ends
        // with the last field that has a value.
        QStringList fields(manifest::FieldCount);
        fields[manifest::File] = manifestField(c.name);
        fields[manifest::Place] = manifestField(c.source.label);
        fields[manifest::Depth] = QString::number(line.depth);
        if (c.source.rating) fields[manifest::Rating] = QString::number(*c.source.rating);
        fields[manifest::White] = manifestField(t.value(QStringLiteral("White")));
        fields[manifest::Black] = manifestField(t.value(QStringLiteral("Black")));
        fields[manifest::Site] =
            manifestField(t.value(QStringLiteral("Site"), t.value(QStringLiteral("GameUrl"))));
        fields[manifest::Date] = manifestField(t.value(QStringLiteral("Date")));
        fields[manifest::Themes] = manifestField(c.source.themes.join(u' '));
        fields[manifest::Keys] = keysText(line.keys);
        while (fields.size() > manifest::Date + 1 && fields.last().isEmpty()) fields.removeLast();
        QString note = fields.join(u'\t');
        // The side and the move before, by their names, after the rest.
        for (const QString& field : sideFields(line)) note += u'\t' + field;
        if (d->selection) {
            d->selection->add(line.depth, {c.rating, record, note});
            return;
        }
        d->block << record;
        if (d->manifest.isOpen() &&
            d->manifest.write((manifestLine(int(counts_.taken - 1), note) + u'\n').toUtf8()) < 0)
            d->failed = true;
        if (d->block.size() == 10) {
            if (d->records.write(inBuilderOrder(d->block)) < 0) d->failed = true;
            d->block.clear();
        }
    };
    // The oldest line sent to be proven, taken or refused when its proof
    // is in; lines are settled in the order they were read.
    auto settleOldest = [&] {
        Candidate c = std::move(d->pending.front());
        d->pending.pop_front();
        if (!c.refusedOnReading) --d->pendingBy[c.bucket];
        // A proof may take many seconds: the progress goes on meanwhile.
        while (c.proof.wait_for(std::chrono::milliseconds(250)) != std::future_status::ready)
            showProgress();
        Proof proof = c.proof.get();
        if (!c.refusedOnReading) ++d->proved;
        if (proof.ok)
            take(c, proof.line);
        else
            refuse(c.source.label, proof.why, true);
    };

    auto refuseInOrder = [&](const QString& label, const QString& reason) {
        if (d->pending.empty()) {
            refuse(label, reason, true);
            return;
        }
        Candidate c;
        c.refusedOnReading = true;
        c.source.label = label;
        std::promise<Proof> refused;
        Proof proof;
        proof.why = reason;
        refused.set_value(std::move(proof));
        c.proof = refused.get_future();
        d->pending.push_back(std::move(c));
    };

    // The filters, and a depth the themes state that the layout has no room
    // for, turn a puzzle down before its line is read.
    stream.setEarlyChoice([this, &o](const SourcePuzzle& p) {
        if (const QString filter = o.filter.refusal(p); !filter.isEmpty())
            return QStringLiteral("filter: ") + filter;
        if (d->selection && p.statedDepth && !d->selection->wants(p.statedDepth))
            return o.layout->wanted(p.statedDepth) ? QString::fromLatin1(kNotNeeded)
                                                   : QStringLiteral("filter: depth");
        return QString();
    });
    SourcePuzzle puzzle;
    while (!done() && stream.next(&puzzle)) {
        ++counts_.rows;
        showProgress();
        if (!puzzle.readError.isEmpty()) {
            refuseInOrder(puzzle.label, puzzle.readError);
            continue;
        }
        if (!puzzle.turnedDown.isEmpty()) {
            if (puzzle.turnedDown == QLatin1String(kNotNeeded))
                ++counts_.notNeeded;
            else
                ++counts_.refusedBy[puzzle.turnedDown];
            continue;
        }
        PuzzleLine line;
        QString why;
        if (!prepareLine(puzzle, &line, &why)) {
            refuseInOrder(puzzle.label, why);
            continue;
        }
        if (!o.filter.depthAllowed(line.depth)) {
            ++counts_.refusedBy[QStringLiteral("filter: depth")];
            continue;
        }
        if (d->selection && !d->selection->wants(line.depth)) {
            if (o.layout->wanted(line.depth))
                ++counts_.notNeeded;
            else
                ++counts_.refusedBy[QStringLiteral("filter: depth")];
            continue;
        }
        Candidate c;
        c.bucket = d->bucketOf(line.depth);
        c.rating = puzzle.rating.value_or(INT_MAX);
        c.name = name;
        c.source = std::move(puzzle);
        puzzle = SourcePuzzle();
        if (!d->proofs) {
            take(c, line);
            continue;
        }
        // Only lines that could still be taken are proven: while the
        // lines out for this depth would fill it, wait for their proofs.
        while (d->takenIn(c.bucket, counts_) + d->pendingBy.value(c.bucket) >=
                   d->wanted(c.bucket) &&
               !d->pending.empty())
            settleOldest();
        if (d->takenIn(c.bucket, counts_) >= d->wanted(c.bucket)) {
            ++counts_.notNeeded;
            continue;
        }
        if (!d->provingClock.isValid()) d->provingClock.start();
        c.proof = submitProof(*d->proofs, line, o.keys);
        ++d->pendingBy[c.bucket];
        d->pending.push_back(std::move(c));
        while (qsizetype(d->pending.size()) > 2 * qsizetype(d->proofs->size())) settleOldest();
    }
    d->readingDone = true;
    while (!d->pending.empty()) settleOldest();
    showProgress(true);
    d->readingDone = false;
    d->source = nullptr;
    if (!stream.error().isEmpty()) {
        d->err << name << ": " << stream.error() << "\n";
        ++counts_.refusedBy[stream.isCsv() || stream.count() ? QStringLiteral("input cut short")
                                                             : QStringLiteral("unreadable file")];
        return false;
    }
    return true;
}

ProgressFigures Importer::progressFigures() const
{
    ProgressFigures f;
    f.seconds = d->clock.elapsed() / 1000.0;
    if (d->source) {
        f.bytesRead = d->source->bytesRead();
        f.bytesTotal = d->inputSize;
    }
    f.readingDone = d->readingDone;
    f.proving = qint64(d->pending.size());
    f.proved = d->proved;
    f.provingSeconds = d->provingClock.isValid() ? d->provingClock.elapsed() / 1000.0 : 0;
    return f;
}

void Importer::showProgress(bool last)
{
    if (!d->options.progress && !d->options.machine) return;
    const qint64 now = d->clock.elapsed();
    if (!last && now - d->lastProgress < 250) return;
    d->lastProgress = now;
    const ProgressFigures figures = progressFigures();
    const double seconds = figures.seconds;
    double left = estimateSecondsLeft(figures);
    // Read from a pipe, the size is unknown: how fast the books fill is all
    // there is to go by.
    if (left < 0 && figures.bytesTotal < 0 && !figures.readingDone && counts_.taken > 0) {
        const qint64 wanted = d->options.layout ? d->options.layout->total() : d->options.max;
        if (wanted > 0)
            left = seconds * double(std::max<qint64>(0, wanted - counts_.taken)) /
                   double(counts_.taken);
    }
    const qint64 rate = seconds > 0 ? qint64(counts_.rows / seconds) : 0;
    if (d->options.machine) {
        QStringList depths;
        if (d->options.layout)
            for (const auto& [depth, books] : d->options.layout->depthBooks)
                depths << QStringLiteral("%1:%2/%3")
                              .arg(depth)
                              .arg(counts_.takenByDepth.value(depth))
                              .arg(books * 10);
        *d->options.machine << "progress\t" << counts_.rows << '\t' << counts_.taken << '\t'
                            << counts_.refused() << '\t' << rate << '\t'
                            << (last ? 0 : qint64(left)) << '\t' << depths.join(u' ') << '\t'
                            << figures.bytesRead << '\t' << figures.bytesTotal << '\t'
                            << figures.proving << '\n';
        d->options.machine->flush();
        return;
    }
    QStringList pieces;
    pieces << QStringLiteral("%1 rows").arg(thousands(counts_.rows));
    if (figures.bytesTotal > 0)
        pieces << QStringLiteral("%1 % of the file")
                      .arg(std::min<qint64>(100, figures.bytesRead * 100 / figures.bytesTotal));
    if (d->options.layout) {
        QStringList taken;
        for (const auto& [depth, books] : d->options.layout->depthBooks)
            taken << QStringLiteral("%1: %2/%3")
                         .arg(depth)
                         .arg(counts_.takenByDepth.value(depth))
                         .arg(books * 10);
        pieces << QStringLiteral("mate in ") + taken.join(QStringLiteral(", "));
    } else {
        QStringList taken;
        for (auto it = counts_.takenByDepth.cbegin(); it != counts_.takenByDepth.cend(); ++it)
            taken << QStringLiteral("%1: %2").arg(it.key()).arg(thousands(it.value()));
        pieces << QStringLiteral("%1 taken").arg(thousands(counts_.taken)) +
                      (taken.isEmpty()
                           ? QString()
                           : QStringLiteral(" (mate in %1)").arg(taken.join(QStringLiteral(", "))));
    }
    QStringList refused;
    for (auto it = counts_.refusedBy.cbegin(); it != counts_.refusedBy.cend(); ++it)
        refused << QStringLiteral("%1 %2").arg(it.key(), thousands(it.value()));
    if (!refused.isEmpty())
        pieces << QStringLiteral("refused: ") + refused.join(QStringLiteral(", "));
    if (counts_.notNeeded > 0)
        pieces << QStringLiteral("%1 not needed").arg(thousands(counts_.notNeeded));
    if (figures.proving > 0)
        pieces << QStringLiteral("%1 being proved").arg(thousands(figures.proving));
    if (seconds > 0) pieces << QStringLiteral("%1 rows/s").arg(thousands(rate));
    if (left >= 0 && !last) pieces << QStringLiteral("about %1 left").arg(duration(left));
    d->err << "\r\033[K" << pieces.join(QStringLiteral(" | "));
    if (last) d->err << "\n";
    d->err.flush();
}

bool Importer::finish()
{
    const auto fail = [&](const QString& why) {
        d->err << QCoreApplication::applicationName() << ": " << why << "\n";
        return false;
    };
    if (counts_.taken == 0) return false;
    if (d->selection) {
        QList<QByteArray> records;
        QStringList notes;
        for (const Selection::Taken& t : d->selection->ordered()) {
            notes << manifestLine(int(records.size()), t.note);
            records << t.record;
        }
        if (d->records.write(inBuilderOrder(records)) < 0) d->failed = true;
        if (d->manifest.isOpen() && d->manifest.write((notes.join(u'\n') + u'\n').toUtf8()) < 0)
            d->failed = true;
    } else if (!d->block.isEmpty()) {
        if (d->records.write(inBuilderOrder(d->block)) < 0) d->failed = true;
        d->block.clear();
    }
    for (auto [file, target] :
         {std::pair{&d->records, d->recordsPath}, std::pair{&d->manifest, d->manifestPath}}) {
        if (target.isEmpty()) continue;
        if (!file->flush() || d->failed)
            return fail(QStringLiteral("cannot write %1: %2").arg(target, file->errorString()));
        // Made durable, then renamed over the old file in one step, and the
        // rename made durable with its folder: whenever the run is stopped,
        // the old file or the whole new one is there.
        if (::fsync(file->handle()) != 0)
            return fail(QStringLiteral("cannot write %1: %2")
                            .arg(target, QString::fromLocal8Bit(std::strerror(errno))));
        file->close();
        if (std::rename(QFile::encodeName(file->fileName()).constData(),
                        QFile::encodeName(target).constData()) != 0)
            return fail(QStringLiteral("cannot put %1 in place: %2")
                            .arg(target, QString::fromLocal8Bit(std::strerror(errno))));
        if (!syncFolder(QFileInfo(target).absolutePath()))
            return fail(QStringLiteral("cannot sync the folder of %1: %2")
                            .arg(target, QString::fromLocal8Bit(std::strerror(errno))));
        unregisterTemporary(file->fileName());
        file->setFileName(QString());
    }
    return true;
}

QStringList Importer::shortfall() const
{
    return d->selection ? d->selection->shortfall() : QStringList();
}

QStringList Importer::summary() const
{
    QStringList lines;
    lines << QStringLiteral("%1: %2 rows read, %3 taken, %4 refused, %5 copies dropped%6")
                 .arg(QCoreApplication::applicationName(), thousands(counts_.rows),
                      thousands(counts_.taken), thousands(counts_.refused()),
                      thousands(counts_.copies),
                      d->proofs ? QString() : QStringLiteral(" (lines not proven)"));
    for (auto it = counts_.refusedBy.cbegin(); it != counts_.refusedBy.cend(); ++it)
        lines << QStringLiteral("  refused, %1: %2").arg(it.key(), thousands(it.value()));
    if (counts_.severalKeys > 0)
        lines << QStringLiteral("  taken with more than one square mating at a move: %1")
                     .arg(thousands(counts_.severalKeys));
    if (counts_.notNeeded > 0)
        lines << QStringLiteral("  not needed, their depth full: %1")
                     .arg(thousands(counts_.notNeeded));
    if (d->selection)
        for (const QString& s : d->selection->shortfall()) lines << QStringLiteral("  short: ") + s;
    return lines;
}

}  // namespace quorvane::import
