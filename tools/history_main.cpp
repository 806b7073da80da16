// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// quorvane-history: prints the attempt history of the Quorbase.mdb in a
// folder (the working directory unless one is named). Without options, one
// line per cycle with its figures; with --csv, every finished attempt,
// oldest first, as RFC 4180 CSV with times in UTC; with --due, when each
// test that has been reviewed falls due again, by the memory model and the
// player's retention preference, with the totals due today, overdue and new.
// Dates of the cycle and due lines are the player's own (local time). It reads the file and never
// changes what it holds; a journal that a stopped writer left behind is rolled back first (which
// takes write access), as every reader of the file must.

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <cstdio>

#include "store/historyreader.h"
#include "training/historyfigures.h"
#include "training/historytext.h"
#include "training/preferences.h"

namespace {

void printLine(FILE* stream, const QString& text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
}

int usage()
{
    printLine(stderr, QStringLiteral("usage: quorvane-history [--csv | --due] [FOLDER]"));
    return 2;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    bool csv = false;
    bool due = false;
    QString folder = QStringLiteral(".");
    bool folderGiven = false;
    const QStringList args = app.arguments().mid(1);
    for (const QString& arg : args) {
        if (arg == u"--csv" && !csv && !due) {
            csv = true;
        } else if (arg == u"--due" && !csv && !due) {
            due = true;
        } else if (arg == u"--help" || arg == u"-h") {
            usage();
            return 0;
        } else if (!arg.startsWith(u'-') && !folderGiven) {
            folder = arg;
            folderGiven = true;
        } else {
            return usage();
        }
    }

    quorvane::History history;
    try {
        history = quorvane::readHistoryFile(QDir(folder).filePath(QStringLiteral("Quorbase.mdb")));
    } catch (const quorvane::DatabaseError& error) {
        printLine(stderr, QStringLiteral("quorvane-history: ") + error.message());
        return 1;
    }

    if (history.skipped > 0)
        printLine(stderr, QStringLiteral("quorvane-history: %1 rows of the history hold values no "
                                         "attempt or cycle can have (a cycle number out of "
                                         "range, a negative time or count); they are left out.")
                              .arg(history.skipped));
    if (csv) {
        // Records end with CR LF, as RFC 4180 has them.
        const auto record = [](const QString& line) {
            std::fprintf(stdout, "%s\r\n", line.toUtf8().constData());
        };
        record(QString::fromLatin1(quorvane::kAttemptCsvHeader));
        for (const quorvane::Attempt& attempt : history.attempts) {
            if (attempt.ended) record(quorvane::attemptCsvLine(attempt));
        }
        return 0;
    }
    if (due) {
        quorvane::TestMemories memories(quorvane::Preferences::load().retention);
        memories.replay(history);
        printLine(stdout, quorvane::dueLineHeader());
        for (const quorvane::TestMemory& memory : memories.tests())
            printLine(stdout, quorvane::dueLine(memory));
        printLine(stdout, quorvane::dueTotalsLine(
                              quorvane::dueCounts(memories, QDate::currentDate(), history.tests)));
        return 0;
    }
    printLine(stdout, quorvane::cycleLineHeader());
    for (const quorvane::CycleFigures& figures :
         quorvane::cycleFigures(history, QDateTime::currentDateTimeUtc()))
        printLine(stdout, quorvane::cycleLine(figures));
    return 0;
}
