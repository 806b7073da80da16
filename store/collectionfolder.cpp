// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/collectionfolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>

namespace quorvane {

namespace {

// The files the data folder keeps for the bundled puzzles, each also the
// start of the names of its companions (Quorbase.mdb-journal,
// Quorbase.mdb.building-42, cmate.dat.partial-42, ...).
constexpr const char* kOwnFiles[] = {"Quorbase.mdb", "cmate.dat", "Options.Dat"};

bool lockOnce(int fd, int how)
{
    for (;;) {
        if (::flock(fd, how | LOCK_NB) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

QString collectionsFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/quorvane");
}

QString collectionNameProblem(const QString& name)
{
    // Anchored at both ends of the text: a plain '$' would let a final
    // line feed through.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9._-]{0,63}")));
    if (!pattern.match(name).hasMatch())
        return QStringLiteral(
            "A name is letters, digits, '.', '_' and '-', starting with a letter or digit, at "
            "most 64 characters.");
    for (const char* own : kOwnFiles)
        if (name.startsWith(QLatin1String(own), Qt::CaseInsensitive))
            return QStringLiteral(
                       "A name may not begin with %1: the bundled puzzles keep their files under "
                       "that name.")
                .arg(QLatin1String(own));
    return {};
}

bool validCollectionName(const QString& name)
{
    return collectionNameProblem(name).isEmpty();
}

QString plainFileError(int error)
{
    switch (error) {
        case EROFS:
            return QStringLiteral("the disk it is on is read-only");
        case EACCES:
        case EPERM:
            return QStringLiteral("you are not allowed to write there");
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("the disk is full");
        case ENOENT:
            return QStringLiteral("it does not exist");
        default:
            return QString::fromLocal8Bit(std::strerror(error));
    }
}

CollectionLock::CollectionLock(const QString& folder, const QString& name)
{
    const QByteArray database = QFile::encodeName(folder + QStringLiteral("/Quorbase.mdb"));
    fd_ = ::open(database.constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        if (errno != ENOENT)
            why_ = QStringLiteral("%1 cannot be checked: %2").arg(name, plainFileError(errno));
        return;
    }
    if (!lockOnce(fd_, LOCK_EX))
        why_ = errno == EWOULDBLOCK
                   ? QStringLiteral("%1 is open in another Quorvane window; close it there first.")
                         .arg(name)
                   : QStringLiteral("%1 cannot be checked: %2")
                         .arg(name, QString::fromLocal8Bit(std::strerror(errno)));
}

CollectionLock::~CollectionLock()
{
    if (fd_ >= 0) ::close(fd_);
}

NameReservation::NameReservation(const QString& dataFolder, const QString& name)
    : path_(dataFolder + QStringLiteral("/.reserved-") + name)
{
    const QByteArray path = QFile::encodeName(path_);
    // The file is removed by the holder when it is done; a run that opened
    // it just before then holds a lock on a file no longer there, so the
    // lock counts only while the name still leads to the locked file.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            why_ = QStringLiteral("%1 cannot be made in %2: %3")
                       .arg(name, dataFolder, plainFileError(errno));
            return;
        }
        if (!lockOnce(fd_, LOCK_EX)) {
            const int error = errno;
            ::close(fd_);
            fd_ = -1;
            why_ = error == EWOULDBLOCK
                       ? QStringLiteral("A collection named %1 is being made already.").arg(name)
                       : QStringLiteral("%1 cannot be made in %2: %3")
                             .arg(name, dataFolder, QString::fromLocal8Bit(std::strerror(error)));
            return;
        }
        struct stat held, named;
        if (::fstat(fd_, &held) == 0 && ::stat(path.constData(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev)
            return;
        ::close(fd_);
        fd_ = -1;
    }
    why_ = QStringLiteral("A collection named %1 is being made already.").arg(name);
}

NameReservation::~NameReservation()
{
    if (fd_ < 0) return;
    ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
}

void removeStaleReservations(const QString& dataFolder)
{
    const QStringList names =
        QDir(dataFolder)
            .entryList({QStringLiteral(".reserved-*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QByteArray path = QFile::encodeName(dataFolder + u'/' + name);
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        // Removed while it is locked here, and only while the name still
        // leads to the file locked: a build that opened it meanwhile finds
        // its lock on a file no longer there and makes the file anew.
        struct stat held, named;
        if (lockOnce(fd, LOCK_EX) && ::fstat(fd, &held) == 0 &&
            ::lstat(path.constData(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev)
            ::unlink(path.constData());
        ::close(fd);
    }
}

}  // namespace quorvane
