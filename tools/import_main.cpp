// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// quorvane-import: turns puzzles from PGN or puzzle CSV files into the
// records of a cmate.dat that quorvane-build reads. The inputs are read once,
// front to back, in constant memory; each puzzle is taken or refused with
// its reason; lines are checked with our own rules and proven with the mate
// solver.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include "import/cleanup.h"
#include "import/importer.h"
#include "tools/options.h"

using namespace quorvane::import;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvane-import"));
    removeTemporariesOnSignals();
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Turns checkmate puzzles (PGN with a FEN tag and the solution, or puzzle CSV with the "
        "columns PuzzleId,FEN,Moves,... whose first move is the opponent's; plain or .zst) into "
        "cmate.dat records for quorvane-build."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("PGN or CSV files, compressed or not; - reads "
                                                "standard input."));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The puzzle file to write (default cmate.dat)."),
                                    QStringLiteral("file"), QStringLiteral("cmate.dat"));
    const QCommandLineOption maxOption(QStringLiteral("max"),
                                       QStringLiteral("Stop after taking this many puzzles."),
                                       QStringLiteral("count"));
    const QCommandLineOption layoutOption(
        QStringLiteral("layout"),
        QStringLiteral("Sort the puzzles into books by mate depth, easiest first: depth:books "
                       "pairs, \"bundled\" for 2:5,3:5,4:5."),
        QStringLiteral("layout"));
    const QCommandLineOption manifest(
        QStringLiteral("manifest"),
        QStringLiteral("Also write one tab-separated line per puzzle "
                       "taken: book, test, file, label, depth, rating, White, Black, Site, Date, "
                       "then after the fields of own games the themes and how many squares mate "
                       "at each white move (2,1)."),
        QStringLiteral("file"));
    const QCommandLineOption quiet(QStringLiteral("quiet"),
                                   QStringLiteral("No line for each puzzle, only the totals."));
    const ImportOptionSet shared;
    parser.addOptions({output, maxOption, layoutOption, manifest, quiet});
    parser.addOptions(shared.all);
    // Parsed here first: process() ends a wrong command line with the
    // status of a failed run. On a right one it shows the help asked for.
    if (!parser.parse(app.arguments())) {
        err << "quorvane-import: " << parser.errorText() << "\n";
        return 2;
    }
    parser.process(app.arguments());

    const QStringList files = parser.positionalArguments();
    if (files.isEmpty()) {
        err << "quorvane-import: no input files; see --help\n";
        return 2;
    }
    ImportOptions options;
    QString note;
    if (!shared.read(parser, &options, &note)) {
        err << "quorvane-import: " << note << "\n";
        return 2;
    }
    if (!note.isEmpty()) err << "quorvane-import: " << note << "\n";
    if (parser.isSet(maxOption)) {
        bool ok = false;
        options.max = parser.value(maxOption).toLongLong(&ok);
        if (!ok || options.max < 1) {
            err << "quorvane-import: --max wants a number of at least 1\n";
            return 2;
        }
    }
    if (parser.isSet(layoutOption)) {
        const QString text = parser.value(layoutOption);
        options.layout = text == u"bundled" ? Layout::bundled() : Layout::parse(text);
        if (!options.layout) {
            err << "quorvane-import: --layout wants depth:books pairs such as 2:5,3:5,4:5 "
                   "(depths 1 to 4, at most 15 books)\n";
            return 2;
        }
    }
    options.eachPuzzle = !parser.isSet(quiet);

    Importer importer(options, out, err);
    if (!importer.begin(parser.value(output), parser.value(manifest))) return 1;
    for (const QString& path : files) {
        if (importer.done()) break;
        importer.readInput(path);
    }
    out.flush();
    for (const QString& line : importer.summary()) err << line << "\n";
    if (importer.counts().taken == 0) return 1;
    if (importer.counts().taken > 150)
        err << "quorvane-import: note: the trainer's 15 books hold the first 150 puzzles only\n";
    return importer.finish() ? 0 : 1;
}
