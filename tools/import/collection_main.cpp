// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// quorvane-collection: makes a named collection of puzzles with its own
// progress, from puzzle files and filters: a folder of its own in the
// user's data folder holding its cmate.dat, its Quorbase.mdb with every
// test new, and a manifest of the puzzles taken. The folder is built under
// a temporary name and renamed into place at the end, so a collection is
// either whole or not there. With --list it lists the collections and how
// far the user has come in each.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

#include "store/builder.h"
#include "store/collectionfolder.h"
#include "store/database.h"
#include "tools/import/cleanup.h"
#include "tools/import/importer.h"
#include "tools/import/options.h"

using namespace quorvane::import;

namespace {

const QString kPartial = QStringLiteral(".partial-");

struct Marks {
    int solved = 0, missed = 0, fresh = 0;
};

Marks marksOf(const QString& database)
{
    quorvane::Connection connection;
    connection.open(
        QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source=%1;").arg(database));
    quorvane::RecordSet scores;
    scores.open(QString::fromLatin1(quorvane::kScoreQuery), connection);
    Marks marks;
    for (scores.moveFirst(); !scores.eof(); scores.moveNext()) {
        const QString status = scores.field(QStringLiteral("Status"));
        if (status == QLatin1String(quorvane::kMarkDone))
            ++marks.solved;
        else if (status == QLatin1String(quorvane::kMarkMissed))
            ++marks.missed;
        else if (status == QLatin1String(quorvane::kMarkNew))
            ++marks.fresh;
    }
    return marks;
}

int list(QTextStream& out, QTextStream& err)
{
    const QString data = quorvane::collectionsFolder();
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

// The finished folder takes the collection's name in one step: a new name
// by rename, which fails if a collection appeared meanwhile; an existing
// one by exchanging the two folders, after which the old one is removed,
// and only while no program has the old one open. The rename is made
// durable with the data folder, so a power cut after "done" keeps it.
bool putInPlace(const QString& built, const QString& target, const QString& name, bool replace,
                QString* why)
{
    const QByteArray from = QFile::encodeName(built), to = QFile::encodeName(target);
    const QString data = QFileInfo(target).absolutePath();
    if (!replace || !QFileInfo::exists(target)) {
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) !=
            0) {
            *why = errno == EEXIST ? QStringLiteral("a collection of that name appeared meanwhile")
                                   : quorvane::plainFileError(errno);
            return false;
        }
    } else {
        const quorvane::CollectionLock lock(target, name);
        if (!lock.held()) {
            *why = lock.why();
            return false;
        }
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) !=
            0) {
            *why = quorvane::plainFileError(errno);
            return false;
        }
    }
    if (!quorvane::syncFolder(data)) {
        *why = QStringLiteral("the folder %1 could not be synced: %2")
                   .arg(data, quorvane::plainFileError(errno));
        return false;
    }
    // After an exchange the old collection is where the new one was built.
    if (replace) QDir(built).removeRecursively();
    return true;
}

// A signal to stop, held back from the moment the collection is put in
// place until the run has said so: a Cancel in that moment then finds the
// collection made and told, never made and denied.
class StopSignalsHeld {
public:
    StopSignalsHeld()
    {
        sigset_t stops;
        sigemptyset(&stops);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, s);
        sigprocmask(SIG_BLOCK, &stops, &before_);
    }
    ~StopSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

private:
    sigset_t before_;
};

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
    const QCommandLineOption listOption(QStringLiteral("list"),
                                        QStringLiteral("List the collections with their marks."));
    const QCommandLineOption replace(QStringLiteral("replace"),
                                     QStringLiteral("Make an existing collection anew."));
    const QCommandLineOption layoutOption(
        QStringLiteral("layout"), QStringLiteral("Books per mate depth (default 2:5,3:5,4:5)."),
        QStringLiteral("layout"));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("A line for each puzzle taken or refused."));
    const QCommandLineOption machine(
        QStringLiteral("machine"),
        QStringLiteral("For the window: progress as tab-separated lines on standard output, a "
                       "\"short\" line when a depth falls short, \"done\" and the folder at the "
                       "end."));
    const QCommandLineOption ifShort(
        QStringLiteral("if-short"),
        QStringLiteral("When a depth falls short: keep what was found (the default), discard it, "
                       "or ask (read keep or discard from standard input)."),
        QStringLiteral("keep|discard|ask"), QStringLiteral("keep"));
    const ImportOptionSet shared;
    parser.addOptions({listOption, replace, layoutOption, verbose, machine, ifShort});
    parser.addOptions(shared.all);
    parser.process(app);

    if (parser.isSet(listOption)) return list(out, err);
    const QStringList arguments = parser.positionalArguments();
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
    options.layout =
        parser.isSet(layoutOption) ? Layout::parse(parser.value(layoutOption)) : Layout::bundled();
    if (!options.layout) {
        err << "quorvane-collection: --layout wants depth:books pairs such as 2:5,3:5,4:5\n";
        return 2;
    }
    options.eachPuzzle = parser.isSet(verbose);
    const QString whenShort = parser.value(ifShort);
    if (whenShort != QLatin1String("keep") && whenShort != QLatin1String("discard") &&
        whenShort != QLatin1String("ask")) {
        err << "quorvane-collection: --if-short wants keep, discard or ask\n";
        return 2;
    }
    if (parser.isSet(machine)) {
        options.machine = &out;
        options.progress = false;
        options.eachPuzzle = false;
    }

    const QString data = quorvane::collectionsFolder();
    const QString target = data + u'/' + name;
    const auto cannotMake = [&](const QString& where, int error) {
        err << "quorvane-collection: the collection cannot be made in " << where << ": "
            << quorvane::plainFileError(error) << "\n";
        return 1;
    };
    if (::mkdir(QFile::encodeName(data).constData(), 0700) != 0 && errno != EEXIST) {
        // The folders above it may be missing as well.
        const int error = errno;
        if (error != ENOENT || !QDir().mkpath(data)) return cannotMake(data, error);
    }
    const quorvane::NameReservation reserved(data, name);
    if (!reserved.held()) {
        err << "quorvane-collection: " << reserved.why() << "\n";
        return 1;
    }
    registerTemporary(reserved.path());
    removeLeftovers(data, kPartial);
    if (QFileInfo::exists(target) && !parser.isSet(replace)) {
        err << "quorvane-collection: " << name << " exists in " << data
            << "; --replace makes it anew (its progress is lost)\n";
        return 1;
    }
    if (parser.isSet(replace)) {
        // Said now rather than after the whole run; checked again when the
        // new collection takes its place.
        const quorvane::CollectionLock lock(target, name);
        if (!lock.held()) {
            err << "quorvane-collection: " << lock.why() << "\n";
            return 1;
        }
    }
    const QString built = data + u'/' + kPartial + QString::number(::getpid());
    registerTemporary(built);
    const QStringList files = {
        QStringLiteral("cmate.dat"),        QStringLiteral("manifest.tsv"),
        QStringLiteral("Quorbase.mdb"),     QStringLiteral("Quorbase.mdb-journal"),
        QStringLiteral("Quorbase.mdb-wal"), QStringLiteral("Quorbase.mdb-shm")};
    for (const QString& f : files) registerTemporary(built + u'/' + f);
    auto abandon = [&] {
        QDir(built).removeRecursively();
        return 1;
    };
    if (::mkdir(QFile::encodeName(built).constData(), 0700) != 0) return cannotMake(data, errno);

    {
        Importer importer(options, out, err);
        if (!importer.begin(built + QStringLiteral("/cmate.dat"),
                            built + QStringLiteral("/manifest.tsv")))
            return abandon();
        bool allRead = true;
        for (const QString& path : arguments.mid(1)) {
            if (importer.done()) break;
            allRead = importer.readInput(path) && allRead;
        }
        // For the window a file that could not be read whole makes no
        // collection: the user chose that file and expects all of it.
        if (parser.isSet(machine) && !allRead) {
            err << "quorvane-collection: the file could not be read to its end\n";
            return abandon();
        }
        for (const QString& line : importer.summary()) err << line << "\n";
        err.flush();
        if (importer.counts().taken == 0) {
            err << "quorvane-collection: no puzzle taken, no collection made\n";
            return abandon();
        }
        if (const QStringList short_ = importer.shortfall(); !short_.isEmpty()) {
            bool keep = whenShort == QLatin1String("keep");
            if (parser.isSet(machine)) {
                out << "short\t" << short_.join(u'\t') << "\n";
                out.flush();
            }
            if (whenShort == QLatin1String("ask")) {
                QTextStream in(stdin);
                keep = in.readLine().trimmed() == QLatin1String("keep");
            }
            if (!keep) {
                err << "quorvane-collection: a depth fell short; nothing kept\n";
                return abandon();
            }
        }
        if (!importer.finish()) return abandon();
    }
    try {
        quorvane::Connection connection;
        connection.openOrCreate(built + QStringLiteral("/Quorbase.mdb"));
        quorvane::RecordSet adoGamesRS;
        adoGamesRS.open(quorvane::bookQuery(1), connection);
        const quorvane::BuildReport report =
            quorvane::BuildDatabase(built + QStringLiteral("/cmate.dat"), adoGamesRS);
        if (!report.ok()) {
            err << "quorvane-collection: " << report.error << "\n";
            return abandon();
        }
        adoGamesRS.close();
        connection.execute(QString::fromLatin1(quorvane::kResetStatement));
    } catch (const quorvane::DatabaseError& error) {
        err << "quorvane-collection: " << error.message() << "\n";
        return abandon();
    }
    const StopSignalsHeld held;
    QString why;
    if (!putInPlace(built, target, name, parser.isSet(replace), &why)) {
        err << "quorvane-collection: cannot put the collection in place as " << target << ": "
            << why << "\n";
        return abandon();
    }
    for (const QString& f : files) unregisterTemporary(built + u'/' + f);
    unregisterTemporary(built);
    if (parser.isSet(machine))
        out << "done\t" << target << "\n";
    else
        out << "Collection " << name << " is ready in " << target
            << "; start it with quorvane-launch " << name << "\n";
    out.flush();
    return 0;
}
