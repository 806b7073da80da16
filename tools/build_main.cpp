// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// quorvane-build: the maintenance command that builds Quorbase.mdb from the
// puzzle file cmate.dat, both in the working directory, numbering the
// puzzles the way the main window's hidden Build button does. It builds a
// new file and puts it in place whole, and it will not add a second
// collection to a table that holds puzzles already: two puzzles would then
// share one book and test. With --replace it replaces the collection there;
// with --new every test of the new collection is marked new, as a first
// start wants it; with --if-missing a collection that is there already is
// kept (two first starts at once build it once). --reset alone marks every
// puzzle of an existing Quorbase.mdb new; --deduplicate keeps one puzzle for
// each book and test of a table that an older version built twice.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <cstdio>

#include "store/builder.h"
#include "store/database.h"

namespace {

constexpr const char* kPuzzleFile = "cmate.dat";
constexpr const char* kDatabaseFile = "Quorbase.mdb";

void printLine(FILE* stream, const QString& text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
}

int fail(const QString& text)
{
    printLine(stderr, QStringLiteral("quorvane-build: ") + text);
    return 1;
}

enum class Mode { Build, Replace, IfMissing };

int build(Mode mode, bool marksNew)
{
    // Check the puzzle file before anything is written, so a failed run
    // leaves everything as it was.
    const QString puzzleFile = QString::fromLatin1(kPuzzleFile);
    const QString database = QString::fromLatin1(kDatabaseFile);
    const QString folder = QDir::toNativeSeparators(QDir::currentPath());
    if (!QFileInfo::exists(puzzleFile))
        return fail(QStringLiteral("%1 was not found in %2.").arg(puzzleFile, folder));
    {
        QFile probe(puzzleFile);
        if (!probe.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("%1 in %2 could not be read: %3")
                            .arg(puzzleFile, folder, probe.errorString()));
    }

    // Whether the table holds puzzles already is asked by the build itself,
    // once it has the folder to itself: another build may finish meanwhile.
    const quorvane::WhenFilled whenFilled = mode == Mode::Replace ? quorvane::WhenFilled::Replace
                                            : mode == Mode::IfMissing
                                                ? quorvane::WhenFilled::Keep
                                                : quorvane::WhenFilled::Refuse;
    const quorvane::BuildReport report =
        quorvane::BuildDatabaseFile(puzzleFile, database, marksNew, whenFilled);
    const auto puzzles = [&report] {
        return report.heldRows == 1 ? QStringLiteral("1 puzzle")
                                    : QStringLiteral("%1 puzzles").arg(report.heldRows);
    };
    if (report.refusedFilled)
        return fail(
            QStringLiteral(
                "%1 in %2 already holds %3; adding the puzzles of %4 would give two "
                "puzzles one book and test. Nothing was changed. To replace the collection, "
                "and lose every mark in it, run quorvane-build --replace.")
                .arg(database, folder, puzzles(), puzzleFile));
    if (report.keptFilled) {
        printLine(stdout, QStringLiteral("%1 in %2 holds %3 already; nothing was built.")
                              .arg(database, folder, puzzles()));
        return 0;
    }
    if (!report.ok()) return fail(report.error);
    QString done = quorvane::describe(report);
    if (marksNew) done += QStringLiteral(" Every puzzle is marked new.");
    printLine(stdout, done);
    return 0;
}

int deduplicate()
{
    const QString database = QString::fromLatin1(kDatabaseFile);
    const int removed = quorvane::KeepLatestOfEachTest(database);
    printLine(stdout, QStringLiteral("%1 holds one puzzle for each book and test: %2 %3 removed, "
                                     "the row added last of each test kept with its mark.")
                          .arg(database)
                          .arg(removed)
                          .arg(removed == 1 ? QStringLiteral("row") : QStringLiteral("rows")));
    return 0;
}

int reset()
{
    quorvane::Connection connection;
    connection.open(QString::fromLatin1(quorvane::kConnectionString));
    connection.execute(QString::fromLatin1(quorvane::kResetStatement));
    printLine(stdout, QStringLiteral("Every puzzle in %1 is marked new.")
                          .arg(QString::fromLatin1(kDatabaseFile)));
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString usage = QStringLiteral(
        "usage: quorvane-build [--replace | --if-missing] [--new]\n"
        "       quorvane-build --reset\n"
        "       quorvane-build --deduplicate\n"
        "  Run in a folder holding cmate.dat: builds its puzzles into Quorbase.mdb,\n"
        "  every puzzle marked missed. An existing Quorbase.mdb that holds puzzles\n"
        "  is left alone and the build fails.\n"
        "  --replace      replaces the collection of an existing Quorbase.mdb (its\n"
        "                 marks are lost); the old file stays whole until the new one\n"
        "                 is in place. Refused while a program has it open.\n"
        "  --if-missing   builds only when Quorbase.mdb holds no puzzles yet; one that\n"
        "                 does is kept as it is, and the run succeeds.\n"
        "  --new          marks every puzzle of the new collection new.\n"
        "  --reset        marks every puzzle of the existing Quorbase.mdb new.\n"
        "  --deduplicate  keeps one puzzle for each book and test of Quorbase.mdb,\n"
        "                 the one added last, with its mark.");
    try {
        if (arguments == QStringList{QStringLiteral("--reset")}) return reset();
        if (arguments == QStringList{QStringLiteral("--deduplicate")}) return deduplicate();
        if (arguments == QStringList{QStringLiteral("--help")}) {
            printLine(stdout, usage);
            return 0;
        }
        const QSet<QString> options(arguments.begin(), arguments.end());
        const QSet<QString> known{QStringLiteral("--replace"), QStringLiteral("--new"),
                                  QStringLiteral("--if-missing")};
        const bool replace = options.contains(QStringLiteral("--replace"));
        const bool ifMissing = options.contains(QStringLiteral("--if-missing"));
        if (!known.contains(options) || options.size() != arguments.size() ||
            (replace && ifMissing)) {
            printLine(stderr, usage);
            return 2;
        }
        return build(replace     ? Mode::Replace
                     : ifMissing ? Mode::IfMissing
                                 : Mode::Build,
                     options.contains(QStringLiteral("--new")));
    } catch (const quorvane::DatabaseError& error) {
        return fail(error.message());
    }
}
