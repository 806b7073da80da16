// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

namespace quorvane::import {

namespace {

// Fixed storage, so the signal handler only reads plain memory.
constexpr int kMaxPaths = 16;
constexpr int kMaxPath = 4096;
char g_paths[kMaxPaths][kMaxPath];
volatile sig_atomic_t g_used[kMaxPaths];
std::mutex g_lock;

extern "C" void onSignal(int signal)
{
    for (int i = kMaxPaths - 1; i >= 0; --i) {
        if (!g_used[i]) continue;
        ::unlink(g_paths[i]);
        ::rmdir(g_paths[i]);
    }
    _exit(128 + signal);
}

}  // namespace

void removeTemporariesOnSignals()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigfillset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
}

void registerTemporary(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.size() >= kMaxPath) return;
    std::lock_guard lock(g_lock);
    for (int i = 0; i < kMaxPaths; ++i) {
        if (g_used[i]) continue;
        std::memcpy(g_paths[i], name.constData(), size_t(name.size()) + 1);
        g_used[i] = 1;
        return;
    }
}

void unregisterTemporary(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    std::lock_guard lock(g_lock);
    for (int i = kMaxPaths - 1; i >= 0; --i)
        if (g_used[i] && name == g_paths[i]) {
            g_used[i] = 0;
            return;
        }
}

void removeLeftovers(const QString& folder, const QString& prefix)
{
    QDir dir(folder);
    const QStringList names = dir.entryList(
        {prefix + u'*'}, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool ok = false;
        const qint64 pid = QStringView(name).mid(prefix.size()).toLongLong(&ok);
        if (!ok || pid <= 0 || pid == ::getpid()) continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;  // still running
        const QString path = dir.filePath(name);
        if (QFileInfo(path).isDir())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

}  // namespace quorvane::import
