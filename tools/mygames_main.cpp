// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// quorvane-mygames: makes a named collection of the checkmates a player
// had in the games played, found or missed. Every position of the games is
// decided by the exact mate solver for a mate in 2 to 4, each mate is
// proven the shortest mate as an imported puzzle is (however many squares
// give it, unless --keys unique), and the collection is made as
// quorvane-collection makes one; each test remembers its game.

#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include "import/cleanup.h"
#include "import/collectionmaker.h"
#include "import/gamescan.h"
#include "store/collectionfolder.h"
#include "tools/options.h"

using namespace quorvane::import;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvane-mygames"));
    removeTemporariesOnSignals();
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Makes a named collection of the checkmates you had in your own games, found or missed: "
        "every position is searched exactly for a mate in 2 to 4, and each mate is proven the "
        "shortest mate (with --keys unique, one square alone mates at each of your moves). "
        "Missed mates come first in each depth. Start it with quorvane-launch NAME."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("name"), QStringLiteral("The collection's name."));
    parser.addPositionalArgument(
        QStringLiteral("games"),
        QStringLiteral("PGN files of games, plain or .zst; - reads standard input."));
    const QCommandLineOption player(
        QStringLiteral("player"),
        QStringLiteral("Only the positions where this player was to move (the White or Black "
                       "tag, in any case)."),
        QStringLiteral("name"));
    const QCommandLineOption since(
        QStringLiteral("since"),
        QStringLiteral("Only games played on this day or later (YYYY.MM.DD, YYYY.MM or YYYY)."),
        QStringLiteral("date"));
    const QCommandLineOption jobs(
        QStringLiteral("jobs"),
        QStringLiteral("Positions searched at once (default: one per core)."),
        QStringLiteral("count"));
    const QCommandLineOption depth(QStringLiteral("depth"),
                                   QStringLiteral("Mate depth range, e.g. 2-3."),
                                   QStringLiteral("range"));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("A line for each mate taken or refused."));
    const QCommandLineOption noProgress(QStringLiteral("no-progress"),
                                        QStringLiteral("No progress line, even on a terminal."));
    const QCommandLineOption keys = keysOption(ScanOptions().keys);
    // Once how deep the engine looked; every position is now decided
    // exactly, and a command line that still gives it keeps working.
    QCommandLineOption engineDepth(QStringLiteral("engine-depth"), QString(),
                                   QStringLiteral("plies"));
    engineDepth.setFlags(QCommandLineOption::HiddenFromHelp);
    const CollectionOptionSet made;
    parser.addOptions({player, since, jobs, depth, keys, verbose, noProgress, engineDepth});
    parser.addOptions(made.all());
    const auto badArguments = [&](const QString& why) {
        err << "quorvane-mygames: " << why << "\n";
        return 2;
    };
    // Parsed here first: process() ends a wrong command line with the
    // status of a failed run. On a right one it shows the help asked for.
    if (!parser.parse(app.arguments())) return badArguments(parser.errorText());
    parser.process(app.arguments());
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() < 2)
        return badArguments(QStringLiteral("give a name and at least one file; see --help"));
    const QString name = arguments[0];
    if (const QString problem = quorvane::collectionNameProblem(name); !problem.isEmpty())
        return badArguments(problem);

    ScanOptions options;
    QString why;
    if (parser.isSet(depth) &&
        !readDepthRange(parser.value(depth), &options.minDepth, &options.maxDepth, &why))
        return badArguments(why);
    if (!readJobs(parser, &options.jobs, &why)) return badArguments(why);
    if (!readKeys(parser, &options.keys, &why)) return badArguments(why);
    options.player = parser.value(player).trimmed();
    if (parser.isSet(player) && options.player.isEmpty())
        return badArguments(QStringLiteral("--player wants a name"));
    if (parser.isSet(since) && !parseSince(parser.value(since), &options))
        return badArguments(QStringLiteral("--since wants a date such as 2023.05.01"));
    if (parser.isSet(engineDepth))
        err << "quorvane-mygames: --engine-depth has no effect any more: every position is "
               "decided exactly\n";
    options.eachMate = parser.isSet(verbose);
    options.progress = !parser.isSet(noProgress) && ::isatty(2);

    CollectionPlan plan;
    if (!made.read(parser, name, &plan, &options.layout, &why)) return badArguments(why);
    if (plan.machine) {
        options.machine = &out;
        options.progress = false;
    }

    return makeCollection(plan, out, err, [&](const QString& records, const QString& manifest) {
        GameScanner scanner(options, out, err);
        bool allRead = true;
        for (const QString& path : arguments.mid(1)) {
            if (scanner.done()) break;
            allRead = scanner.readInput(path) && allRead;
        }
        // For the window a file that could not be read whole makes no
        // collection: the user chose that file and expects all of it.
        if (plan.machine && !allRead) {
            err << "quorvane-mygames: the file could not be read to its end\n";
            return false;
        }
        for (const QString& line : scanner.summary()) err << line << "\n";
        err.flush();
        if (scanner.counts().taken == 0) {
            err << "quorvane-mygames: no mate taken, no collection made\n";
            return false;
        }
        return keepShortfall(scanner.shortfall(), plan, out, err) &&
               scanner.write(records, manifest);
    });
}
