// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/collectionmaker.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>

#include "import/cleanup.h"
#include "store/builder.h"
#include "store/collectionfolder.h"
#include "store/database.h"

namespace quorvane::import {

namespace {

const QString kPartial = QStringLiteral(".partial-");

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

CollectionOptionSet::CollectionOptionSet()
    : replace(QStringLiteral("replace"), QStringLiteral("Make an existing collection anew.")),
      layout(QStringLiteral("layout"),
             QStringLiteral("Books per mate depth (default 2:5,3:5,4:5)."),
             QStringLiteral("layout")),
      machine(QStringLiteral("machine"),
              QStringLiteral("For the window: progress as tab-separated lines on standard output, "
                             "a \"short\" line when a depth falls short, \"done\" and the folder "
                             "at the end.")),
      ifShort(QStringLiteral("if-short"),
              QStringLiteral("When a depth falls short: keep what was found (the default), "
                             "discard it, or ask (read keep or discard from standard input)."),
              QStringLiteral("keep|discard|ask"), QStringLiteral("keep"))
{
}

bool CollectionOptionSet::read(const QCommandLineParser& parser, const QString& name,
                               CollectionPlan* plan, Layout* chosen, QString* error) const
{
    plan->name = name;
    plan->replace = parser.isSet(replace);
    plan->machine = parser.isSet(machine);
    plan->ifShort = parser.value(ifShort);
    if (plan->ifShort != QLatin1String("keep") && plan->ifShort != QLatin1String("discard") &&
        plan->ifShort != QLatin1String("ask")) {
        *error = QStringLiteral("--if-short wants keep, discard or ask");
        return false;
    }
    const auto parsed =
        parser.isSet(layout) ? Layout::parse(parser.value(layout)) : Layout::bundled();
    if (!parsed) {
        *error = QStringLiteral("--layout wants depth:books pairs such as 2:5,3:5,4:5");
        return false;
    }
    *chosen = *parsed;
    return true;
}

bool keepShortfall(const QStringList& shortfall, const CollectionPlan& plan, QTextStream& out,
                   QTextStream& err)
{
    if (shortfall.isEmpty()) return true;
    bool keep = plan.ifShort == QLatin1String("keep");
    if (plan.machine) {
        out << "short\t" << shortfall.join(u'\t') << "\n";
        out.flush();
    }
    if (plan.ifShort == QLatin1String("ask")) {
        QTextStream in(stdin);
        keep = in.readLine().trimmed() == QLatin1String("keep");
    }
    if (!keep) err << QCoreApplication::applicationName() << ": a depth fell short; nothing kept\n";
    return keep;
}

int makeCollection(const CollectionPlan& plan, QTextStream& out, QTextStream& err,
                   const std::function<bool(const QString& records, const QString& manifest)>& fill)
{
    const QString program = QCoreApplication::applicationName();
    const QString& name = plan.name;
    const QString data = quorvane::collectionsFolder();
    const QString target = data + u'/' + name;
    const auto cannotMake = [&](const QString& where, int error) {
        err << program << ": the collection cannot be made in " << where << ": "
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
        err << program << ": " << reserved.why() << "\n";
        return 1;
    }
    registerTemporary(reserved.path());
    removeLeftovers(data, kPartial);
    quorvane::removeStaleReservations(data);
    if (QFileInfo::exists(target) && !plan.replace) {
        err << program << ": " << name << " exists in " << data
            << "; --replace makes it anew (its progress is lost)\n";
        return 1;
    }
    if (plan.replace) {
        // Said now rather than after the whole run; checked again when the
        // new collection takes its place.
        const quorvane::CollectionLock lock(target, name);
        if (!lock.held()) {
            err << program << ": " << lock.why() << "\n";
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

    if (!fill(built + QStringLiteral("/cmate.dat"), built + QStringLiteral("/manifest.tsv")))
        return abandon();
    try {
        quorvane::Connection connection;
        connection.openOrCreate(built + QStringLiteral("/Quorbase.mdb"));
        quorvane::RecordSet adoGamesRS;
        adoGamesRS.open(quorvane::bookQuery(1), connection);
        const quorvane::BuildReport report =
            quorvane::BuildDatabase(built + QStringLiteral("/cmate.dat"), adoGamesRS);
        if (!report.ok()) {
            err << program << ": " << report.error << "\n";
            return abandon();
        }
        adoGamesRS.close();
        connection.execute(QString::fromLatin1(quorvane::kResetStatement));
    } catch (const quorvane::DatabaseError& error) {
        err << program << ": " << error.message() << "\n";
        return abandon();
    }
    const StopSignalsHeld held;
    QString why;
    if (!putInPlace(built, target, name, plan.replace, &why)) {
        err << program << ": cannot put the collection in place as " << target << ": " << why
            << "\n";
        return abandon();
    }
    for (const QString& f : files) unregisterTemporary(built + u'/' + f);
    unregisterTemporary(built);
    if (plan.machine)
        out << "done\t" << target << "\n";
    else
        out << "Collection " << name << " is ready in " << target
            << "; start it with quorvane-launch " << name << "\n";
    out.flush();
    return 0;
}

}  // namespace quorvane::import
