// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// quorvane-build: the maintenance command that builds Quorbase.mdb from the
// puzzle file cmate.dat, both in the working directory, numbering the
// puzzles the way the main window's hidden Build button does. It builds a
// new file and puts it in place whole, and it will not add a second
// collection to a table that holds puzzles already: two puzzles would then
// share one book and test. With --replace it replaces the collection there;
// with --new every test of the new collection is marked new, as a first
// start wants it. --reset alone marks every puzzle of an existing
// Quorbase.mdb new.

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

// How many rows the table Games of an existing database holds; opening and
// reading it leaves the file as it is.
int storedRows()
{
    quorvane::Connection connection;
    connection.open(QString::fromLatin1(quorvane::kConnectionString));
    quorvane::RecordSet rows;
    rows.open(QString::fromLatin1(quorvane::kScoreQuery), connection);
    return rows.rowCount();
}

int build(bool replace, bool marksNew)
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

    if (!replace && QFileInfo::exists(database)) {
        const int rows = storedRows();
        if (rows > 0)
            return fail(
                QStringLiteral(
                    "%1 in %2 already holds %3 %4; adding the puzzles of %5 would give two "
                    "puzzles one book and test. Nothing was changed. To replace the collection, "
                    "and lose every mark in it, run quorvane-build --replace.")
                    .arg(database, folder)
                    .arg(rows)
                    .arg(rows == 1 ? QStringLiteral("puzzle") : QStringLiteral("puzzles"))
                    .arg(puzzleFile));
    }

    const quorvane::BuildReport report =
        quorvane::BuildDatabaseFile(puzzleFile, database, marksNew);
    if (!report.ok()) return fail(report.error);
    QString done = quorvane::describe(report);
    if (marksNew) done += QStringLiteral(" Every puzzle is marked new.");
    printLine(stdout, done);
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
        "usage: quorvane-build [--replace] [--new]\n"
        "       quorvane-build --reset\n"
        "  Run in a folder holding cmate.dat: builds its puzzles into Quorbase.mdb,\n"
        "  every puzzle marked missed. An existing Quorbase.mdb that holds puzzles\n"
        "  is left alone.\n"
        "  --replace  replaces the collection of an existing Quorbase.mdb (its marks\n"
        "             are lost); the old file stays whole until the new one is in place.\n"
        "  --new      marks every puzzle of the new collection new.\n"
        "  --reset    marks every puzzle of the existing Quorbase.mdb new.");
    try {
        if (arguments == QStringList{QStringLiteral("--reset")}) return reset();
        if (arguments == QStringList{QStringLiteral("--help")}) {
            printLine(stdout, usage);
            return 0;
        }
        const QSet<QString> options(arguments.begin(), arguments.end());
        const QSet<QString> known{QStringLiteral("--replace"), QStringLiteral("--new")};
        if (!known.contains(options) || options.size() != arguments.size()) {
            printLine(stderr, usage);
            return 2;
        }
        return build(options.contains(QStringLiteral("--replace")),
                     options.contains(QStringLiteral("--new")));
    } catch (const quorvane::DatabaseError& error) {
        return fail(error.message());
    }
}
