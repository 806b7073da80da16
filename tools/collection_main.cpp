// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// quorvane-collection: makes a named collection of puzzles with its own
// progress, from puzzle files and filters: a folder of its own in the
// user's data folder holding its cmate.dat, its Quorbase.mdb with every
// test new, and a manifest of the puzzles taken. The folder is built under
// a temporary name and renamed into place at the end, so a collection is
// either whole or not there. With --list it lists the collections and how
// far the user has come in each, or the tests of one.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <functional>

#include "import/cleanup.h"
#include "import/collectionmaker.h"
#include "import/importer.h"
#include "store/collectionfolder.h"
#include "store/database.h"
#include "store/testsources.h"
#include "tools/options.h"

using namespace quorvane::import;

namespace {

struct Marks {
    int solved = 0, missed = 0, fresh = 0;
};

// Each test of the database with its book, test number and mark.
void eachTest(const QString& database, const std::function<void(int, int, const QString&)>& visit)
{
    quorvane::Connection connection;
    connection.open(
        QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source=%1;").arg(database));
    quorvane::RecordSet scores;
    scores.open(QString::fromLatin1(quorvane::kScoreQuery), connection);
    for (scores.moveFirst(); !scores.eof(); scores.moveNext())
        visit(scores.field(QStringLiteral("Book")).toInt(),
              scores.field(QStringLiteral("Puzzle")).toInt(),
              scores.field(QStringLiteral("Status")));
}

QString markName(const QString& status)
{
    if (status == QLatin1String(quorvane::kMarkDone)) return QStringLiteral("solved");
    if (status == QLatin1String(quorvane::kMarkMissed)) return QStringLiteral("missed");
    if (status == QLatin1String(quorvane::kMarkNew)) return QStringLiteral("new");
    return {};
}

Marks marksOf(const QString& database)
{
    Marks marks;
    eachTest(database, [&](int, int, const QString& status) {
        const QString mark = markName(status);
        if (mark == u"solved")
            ++marks.solved;
        else if (mark == u"missed")
            ++marks.missed;
        else if (mark == u"new")
            ++marks.fresh;
    });
    return marks;
}

// One line per test of the collection: book, test, its mark, the game or
// file it came from and, where the manifest counted them, the squares that
// mate at each white move.
int listTests(const QString& name, QTextStream& out, QTextStream& err)
{
    const QString folder = quorvane::collectionsFolder() + u'/' + name;
    const QString database = folder + QStringLiteral("/Quorbase.mdb");
    if (!quorvane::validCollectionName(name) || !QFileInfo::exists(database)) {
        err << "quorvane-collection: there is no collection " << name << "\n";
        return 1;
    }
    const auto sources = quorvane::readTestSources(folder);
    const auto keys = quorvane::readTestKeys(folder);
    QMap<QPair<int, int>, QString> marks;
    try {
        eachTest(database, [&](int book, int test, const QString& status) {
            marks.insert({book, test}, markName(status));
        });
    } catch (const quorvane::DatabaseError& error) {
        err << name << ": " << error.message() << "\n";
        return 1;
    }
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        out << it.key().first << "\t" << it.key().second << "\t" << it.value() << "\t"
            << sources.value(it.key());
        if (keys.contains(it.key())) out << "\tkeys " << keys.value(it.key());
        out << "\n";
    }
    return 0;
}

int list(QTextStream& out, QTextStream& err)
{
    const QString data = quorvane::collectionsFolder();
    // A look at the collections also clears what killed builds left.
    quorvane::removeStaleReservations(data);
    auto line = [&](const QString& name, const QString& database) {
        try {
            const Marks m = marksOf(database);
            out << name << "\t" << m.solved << " solved, " << m.missed << " missed, " << m.fresh
                << " new\n";
        } catch (const quorvane::DatabaseError& error) {
            err << name << ": " << error.message() << "\n";
        }
    };
    if (QFileInfo::exists(data + QStringLiteral("/Quorbase.mdb")))
        line(QStringLiteral("(bundled)"), data + QStringLiteral("/Quorbase.mdb"));
    const QStringList names = QDir(data).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QString database = data + u'/' + name + QStringLiteral("/Quorbase.mdb");
        if (quorvane::validCollectionName(name) && QFileInfo::exists(database))
            line(name, database);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvane-collection"));
    removeTemporariesOnSignals();
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Makes a named collection of checkmate puzzles, with its own progress, from PGN or "
        "puzzle CSV files (plain or .zst): books 1-5 mate in 2, 6-10 mate in 3, 11-15 mate in 4, "
        "easiest first. Start it with quorvane-launch NAME."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("name"), QStringLiteral("The collection's name."));
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("PGN or CSV files; - reads standard input."));
    const QCommandLineOption listOption(
        QStringLiteral("list"),
        QStringLiteral("List the collections with their marks; with a name, that collection's "
                       "tests, each with its mark, the game it came from and how many squares "
                       "mate at each of white's moves (keys 2,1: two at the first, one at the "
                       "second)."));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("A line for each puzzle taken or refused."));
    const ImportOptionSet shared;
    const CollectionOptionSet made;
    parser.addOptions({listOption, verbose});
    parser.addOptions(made.all());
    parser.addOptions(shared.all);
    // Parsed here first: process() ends a wrong command line with the
    // status of a failed run. On a right one it shows the help asked for.
    if (!parser.parse(app.arguments())) {
        err << "quorvane-collection: " << parser.errorText() << "\n";
        return 2;
    }
    parser.process(app.arguments());

    const QStringList arguments = parser.positionalArguments();
    if (parser.isSet(listOption))
        return arguments.isEmpty() ? list(out, err) : listTests(arguments[0], out, err);
    if (arguments.size() < 2) {
        err << "quorvane-collection: give a name and at least one file; see --help\n";
        return 2;
    }
    const QString name = arguments[0];
    if (const QString problem = quorvane::collectionNameProblem(name); !problem.isEmpty()) {
        err << "quorvane-collection: " << problem << "\n";
        return 2;
    }
    ImportOptions options;
    QString note;
    if (!shared.read(parser, &options, &note)) {
        err << "quorvane-collection: " << note << "\n";
        return 2;
    }
    if (!note.isEmpty()) err << "quorvane-collection: " << note << "\n";
    options.eachPuzzle = parser.isSet(verbose);
    CollectionPlan plan;
    Layout layout;
    if (!made.read(parser, name, &plan, &layout, &note)) {
        err << "quorvane-collection: " << note << "\n";
        return 2;
    }
    options.layout = layout;
    if (plan.machine) {
        options.machine = &out;
        options.progress = false;
        options.eachPuzzle = false;
    }

    return makeCollection(plan, out, err, [&](const QString& records, const QString& manifest) {
        Importer importer(options, out, err);
        if (!importer.begin(records, manifest)) return false;
        bool allRead = true;
        for (const QString& path : arguments.mid(1)) {
            if (importer.done()) break;
            allRead = importer.readInput(path) && allRead;
        }
        // For the window a file that could not be read whole makes no
        // collection: the user chose that file and expects all of it.
        if (plan.machine && !allRead) {
            err << "quorvane-collection: the file could not be read to its end\n";
            return false;
        }
        for (const QString& line : importer.summary()) err << line << "\n";
        err.flush();
        if (importer.counts().taken == 0) {
            err << "quorvane-collection: no puzzle taken, no collection made\n";
            return false;
        }
        return keepShortfall(importer.shortfall(), plan, out, err) && importer.finish();
    });
}
