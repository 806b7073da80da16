// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/uciengine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace quorvane::import {

namespace {

// An engine that says nothing for this long is taken for hung. A search to
// the depths used here takes milliseconds to a few seconds.
constexpr int kAnswerMilliseconds = 120 * 1000;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

UciEngine::~UciEngine()
{
    if (pid_ <= 0) return;
    send("quit");
    ::close(toEngine_);
    ::close(fromEngine_);
    // A quit engine ends at once; one that does not is ended.
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        ::usleep(10 * 1000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

bool UciEngine::start(const QString& path, QString* error)
{
    // An engine that dies while it is written to must not end this process.
    ::signal(SIGPIPE, SIG_IGN);
    path_ = path;
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) {
        *error = QStringLiteral("cannot start %1: %2").arg(path, systemError());
        return false;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        *error = QStringLiteral("cannot start %1: %2").arg(path, systemError());
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    const QByteArray program = QFile::encodeName(path);
    char* const argv[] = {const_cast<char*>(program.constData()), nullptr};
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // The engine goes with this process however it ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, 2);
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (pid_ < 0) {
        *error = QStringLiteral("cannot start %1: %2").arg(path, systemError());
        ::close(in[1]);
        ::close(out[0]);
        return false;
    }
    toEngine_ = in[1];
    fromEngine_ = out[0];
    QList<QByteArray> lines;
    if (!send("uci") || !readUntil("uciok", &lines)) {
        *error = QStringLiteral("%1 does not run or does not speak UCI").arg(path);
        return false;
    }
    // Threads 1: a search of several threads differs from run to run.
    if (!send("setoption name Threads value 1") || !send("setoption name Hash value 16") ||
        !newGame()) {
        *error = why_;
        return false;
    }
    return true;
}

bool UciEngine::setOption(const QString& name, const QString& value)
{
    return send("setoption name " + name.toLatin1() + " value " + value.toLatin1());
}

bool UciEngine::newGame()
{
    QList<QByteArray> lines;
    if (send("ucinewgame") && send("isready") && readUntil("readyok", &lines)) return true;
    if (why_.isEmpty()) why_ = QStringLiteral("%1 did not get ready").arg(path_);
    return false;
}

std::optional<EngineAnswer> UciEngine::search(const QString& fen, int depth)
{
    QList<QByteArray> lines;
    if (!send("position fen " + fen.toLatin1()) || !send("go depth " + QByteArray::number(depth)) ||
        !readUntil("bestmove", &lines))
        return std::nullopt;
    EngineAnswer answer;
    answer.bestMove = QString::fromLatin1(lines.last().split(' ').value(1));
    // The last exact score of the deepest search is the engine's verdict.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (!it->startsWith("info ")) continue;
        const QList<QByteArray> words = it->split(' ');
        const qsizetype score = words.indexOf("score");
        if (score < 0 || score + 2 >= words.size()) continue;
        if (words.contains("lowerbound") || words.contains("upperbound")) continue;
        const qsizetype multipv = words.indexOf("multipv");
        if (multipv >= 0 && words.value(multipv + 1) != "1") continue;
        if (words[score + 1] == "mate") answer.mateIn = words[score + 2].toInt();
        const qsizetype pv = words.indexOf("pv");
        if (pv >= 0)
            for (qsizetype i = pv + 1; i < words.size(); ++i)
                answer.pv << QString::fromLatin1(words[i]);
        break;
    }
    return answer;
}

bool UciEngine::send(const QByteArray& command)
{
    if (pid_ <= 0) return false;
    const QByteArray line = command + '\n';
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t n =
            ::write(toEngine_, line.constData() + written, size_t(line.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why_ = QStringLiteral("%1 stopped: %2").arg(path_, systemError());
            return false;
        }
        written += n;
    }
    return true;
}

bool UciEngine::readLine(QByteArray* line)
{
    for (;;) {
        const qsizetype end = buffer_.indexOf('\n');
        if (end >= 0) {
            *line = buffer_.left(end).trimmed();
            buffer_.remove(0, end + 1);
            return true;
        }
        pollfd wait{fromEngine_, POLLIN, 0};
        const int ready = ::poll(&wait, 1, kAnswerMilliseconds);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            why_ = QStringLiteral("%1 stopped answering").arg(path_);
            return false;
        }
        char chunk[4096];
        const ssize_t n = ::read(fromEngine_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why_ = QStringLiteral("%1 ended unexpectedly").arg(path_);
            return false;
        }
        buffer_.append(chunk, n);
    }
}

bool UciEngine::readUntil(const QByteArray& prefix, QList<QByteArray>* lines)
{
    QByteArray line;
    while (readLine(&line)) {
        const bool last = line.startsWith(prefix);
        // Only the search's own reports are kept: an engine says a great
        // deal at start-up that nobody reads.
        if (last || line.startsWith("info depth")) lines->append(line);
        if (last) return true;
    }
    return false;
}

}  // namespace quorvane::import
