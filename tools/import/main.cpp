// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// quorvane-import: turns puzzles from PGN or puzzle CSV files into the
// records of a cmate.dat that quorvane-build reads. Each puzzle is taken or
// refused with its reason; the line is checked with our own rules and, when
// Stockfish is installed, rebuilt and proven with it.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "tools/import/puzzleline.h"
#include "tools/import/puzzlesource.h"
#include "tools/import/stockfish.h"

using namespace quorvane::import;

namespace {

// quorvane-build numbers the records of each block of ten it stores as
// tests 2, 3, ..., 10, 1 of a book. Writing each full block with its first
// puzzle last makes the books read in the order the puzzles were taken; a
// final block of fewer than ten keeps its order (its tests start at 2).
QByteArray inBuilderOrder(const QList<QByteArray>& records)
{
    QByteArray file;
    for (qsizetype start = 0; start < records.size(); start += 10) {
        const QList<QByteArray> block = records.mid(start, 10);
        if (block.size() < 10) {
            for (const QByteArray& r : block) file += r;
            break;
        }
        for (int i = 1; i < 10; ++i) file += block[i];
        file += block[0];
    }
    return file;
}

QString oneLine(QString text)
{
    return text.replace(u'\t', u' ').replace(u'\n', u' ');
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvane-import"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Turns checkmate puzzles (PGN with a FEN tag and the solution, or puzzle CSV with the "
        "columns PuzzleId,FEN,Moves whose first move is the opponent's) into cmate.dat records "
        "for quorvane-build."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("PGN or CSV files."));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The puzzle file to write (default cmate.dat)."),
                                    QStringLiteral("file"), QStringLiteral("cmate.dat"));
    const QCommandLineOption engineOption(
        QStringLiteral("engine"),
        QStringLiteral("The UCI engine (default %1).").arg(kDefaultEngine), QStringLiteral("path"),
        QString::fromLatin1(kDefaultEngine));
    const QCommandLineOption noEngine(
        QStringLiteral("no-engine"),
        QStringLiteral("Check legality and mate only, without an engine."));
    const QCommandLineOption maxOption(QStringLiteral("max"),
                                       QStringLiteral("Stop after taking this many puzzles."),
                                       QStringLiteral("count"));
    const QCommandLineOption manifest(
        QStringLiteral("manifest"),
        QStringLiteral("Also write one tab-separated line per puzzle "
                       "taken: file, label, depth, White, Black, Site, Date."),
        QStringLiteral("file"));
    parser.addOptions({output, engineOption, noEngine, maxOption, manifest});
    parser.process(app);

    const QStringList files = parser.positionalArguments();
    if (files.isEmpty()) {
        err << "quorvane-import: no input files; see --help\n";
        return 2;
    }
    const int maxTaken = parser.isSet(maxOption) ? parser.value(maxOption).toInt() : -1;

    Stockfish engine;
    bool useEngine = false;
    if (!parser.isSet(noEngine)) {
        const QString path = parser.value(engineOption);
        QString why;
        if (!QFileInfo(path).isExecutable()) {
            err << "quorvane-import: no engine at " << path
                << ": lines are checked for legality and mate only, not for a unique "
                   "shortest solution\n";
        } else if (!engine.start(path, &why)) {
            err << "quorvane-import: " << why << ": lines are checked for legality and mate only\n";
        } else {
            useEngine = true;
        }
    }

    QList<QByteArray> records;
    QStringList manifestLines;
    int taken = 0, refused = 0;
    for (const QString& path : files) {
        if (maxTaken >= 0 && taken >= maxTaken) break;
        const SourceFile source = readPuzzleFile(path);
        const QString name = QFileInfo(path).fileName();
        if (!source.error.isEmpty()) {
            err << name << ": " << source.error << "\n";
            continue;
        }
        for (const SourcePuzzle& puzzle : source.puzzles) {
            if (maxTaken >= 0 && taken >= maxTaken) break;
            PuzzleLine line;
            QString why;
            bool ok = prepareLine(puzzle, &line, &why);
            if (ok && useEngine) {
                const PuzzleLine given = line;
                ok = verifyLine(engine, &line, &why);
                // The board text carries no castling rights: a position with
                // king and rook at home must mean the same with castling allowed.
                const auto allowed = given.start.rightsTheBoardAllows();
                if (ok && given.start.castlingRights() != allowed) {
                    PuzzleLine withCastling = given;
                    withCastling.start = given.start.withCastlingRights(allowed);
                    QString whyNot;
                    if (!verifyLine(engine, &withCastling, &whyNot) ||
                        withCastling.moves != line.moves) {
                        ok = false;
                        why = QStringLiteral(
                                  "the solution changes when castling is allowed, as the "
                                  "board suggests") +
                              (whyNot.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(whyNot));
                    }
                }
            }
            if (!ok) {
                ++refused;
                err << name << ": " << puzzle.label << ": refused: " << why << "\n";
                continue;
            }
            ++taken;
            records << cmateRecord(line);
            out << name << ": " << puzzle.label << ": taken, mate in " << line.depth
                << (line.mirrored ? " (mirrored: black to move in the source)" : "") << "\n";
            const auto& t = puzzle.tags;
            manifestLines << QStringList{name,
                                         puzzle.label,
                                         QString::number(line.depth),
                                         oneLine(t.value(QStringLiteral("White"))),
                                         oneLine(t.value(QStringLiteral("Black"))),
                                         oneLine(t.value(QStringLiteral("Site"),
                                                         t.value(QStringLiteral("GameUrl")))),
                                         oneLine(t.value(QStringLiteral("Date")))}
                                 .join(u'\t');
        }
    }
    out.flush();
    err << "quorvane-import: " << taken << " taken, " << refused << " refused"
        << (useEngine ? "" : " (without an engine)") << "\n";
    if (taken == 0) return 1;
    if (taken > 150)
        err << "quorvane-import: note: the trainer's 15 books hold the first 150 puzzles only\n";

    QFile file(parser.value(output));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(inBuilderOrder(records)) != taken * qsizetype(records.first().size())) {
        err << "quorvane-import: cannot write " << file.fileName() << ": " << file.errorString()
            << "\n";
        return 1;
    }
    if (parser.isSet(manifest)) {
        QFile list(parser.value(manifest));
        if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) ||
            list.write((manifestLines.join(u'\n') + u'\n').toUtf8()) < 0) {
            err << "quorvane-import: cannot write " << list.fileName() << "\n";
            return 1;
        }
    }
    return 0;
}
