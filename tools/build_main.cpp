// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// quorvane-build: the maintenance command that fills Quorbase.mdb from the
// puzzle file cmate.dat, both in the working directory, the same way the
// main window's hidden Build button does. With --reset it marks every puzzle
// of an existing Quorbase.mdb new, so a first start shows "new" everywhere.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

int build()
{
    // Check the puzzle file before Quorbase.mdb is created, so a failed run
    // leaves nothing behind.
    const QString puzzleFile = QString::fromLatin1(kPuzzleFile);
    const QString folder = QDir::toNativeSeparators(QDir::currentPath());
    if (!QFileInfo::exists(puzzleFile))
        return fail(QStringLiteral("%1 was not found in %2.").arg(puzzleFile, folder));
    {
        QFile probe(puzzleFile);
        if (!probe.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("%1 in %2 could not be read: %3")
                            .arg(puzzleFile, folder, probe.errorString()));
    }

    quorvane::Connection connection;
    connection.openOrCreate(QString::fromLatin1(kDatabaseFile));
    quorvane::RecordSet adoGamesRS;
    adoGamesRS.open(quorvane::bookQuery(1), connection);
    const quorvane::BuildReport report = quorvane::BuildDatabase(puzzleFile, adoGamesRS);
    if (!report.ok()) return fail(report.error);
    printLine(stdout, quorvane::describe(report));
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
        "usage: quorvane-build [--reset]\n"
        "  Run in a folder holding cmate.dat: adds its puzzles to Quorbase.mdb,\n"
        "  creating the file when it does not exist.\n"
        "  --reset  marks every puzzle of the existing Quorbase.mdb new.");
    try {
        if (arguments.isEmpty()) return build();
        if (arguments == QStringList{QStringLiteral("--reset")}) return reset();
        if (arguments == QStringList{QStringLiteral("--help")}) {
            printLine(stdout, usage);
            return 0;
        }
        printLine(stderr, usage);
        return 2;
    } catch (const quorvane::DatabaseError& error) {
        return fail(error.message());
    }
}
