// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A folder made read-only for real for as long as the object lives. For an
// ordinary user the permission bits do it (the folder and the files in it);
// root writes through those, so for root the folder is bind-mounted over
// itself read-only, as a read-only disk would be. Where neither can be had
// (root without the right to mount), ready() is false and why() says so,
// for the test to skip with.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QString>

#include "support/process.h"

namespace quorvane::test {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : path_(QDir(path).absolutePath())
    {
        if (::geteuid() != 0) {
            for (const QString& name : QDir(path_).entryList(QDir::Files | QDir::Hidden))
                ::chmod(QFile::encodeName(path_ + u'/' + name).constData(), 0444);
            ::chmod(QFile::encodeName(path_).constData(), 0555);
            mode_ = Mode::Permissions;
            return;
        }
        QString output;
        if (!mount({QStringLiteral("--bind"), path_, path_}, &output)) {
            why_ = QStringLiteral("root cannot bind-mount here (%1)").arg(output.trimmed());
            return;
        }
        mode_ = Mode::Mount;
        if (!mount({QStringLiteral("-o"), QStringLiteral("remount,ro,bind"), path_}, &output)) {
            why_ = QStringLiteral("root cannot remount read-only here (%1)").arg(output.trimmed());
            return;
        }
    }
    ~ReadOnlyFolder()
    {
        if (mode_ == Mode::Mount) {
            runProcess(QStringLiteral("umount"), {QStringLiteral("-l"), path_});
        } else if (mode_ == Mode::Permissions) {
            ::chmod(QFile::encodeName(path_).constData(), 0755);
            for (const QString& name : QDir(path_).entryList(QDir::Files | QDir::Hidden))
                ::chmod(QFile::encodeName(path_ + u'/' + name).constData(), 0644);
        }
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool ready() const { return why_.isEmpty(); }
    QString why() const { return why_; }

private:
    enum class Mode { None, Permissions, Mount };

    static bool mount(const QStringList& arguments, QString* output)
    {
        const ProcessRun run =
            runProcess(QStringLiteral("mount"), arguments, ProcessSetup().within(10000));
        *output = run.out + run.err;
        return run.exitCode == 0;
    }

    QString path_;
    Mode mode_ = Mode::None;
    QString why_;
};

}  // namespace quorvane::test
