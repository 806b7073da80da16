// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One way for a test to run a command to its end, as a user runs it from a
// shell: arguments, environment, working folder and standard input set up
// front, a bound on the time it may take, and what it wrote collected.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace quorvane::test {

// How a command is started, set up in a chain:
// ProcessSetup().inFolder(dir).withInput(text).within(60000). The input is
// written to its standard input, which is then closed, so a command that
// reads it sees its end.
struct ProcessSetup {
    QString workingDirectory;  // empty: the test's own
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QByteArray input;
    int timeoutMs = 120000;

    ProcessSetup& inFolder(const QString& folder)
    {
        workingDirectory = folder;
        return *this;
    }
    ProcessSetup& withEnvironment(const QProcessEnvironment& variables)
    {
        environment = variables;
        return *this;
    }
    ProcessSetup& withInput(const QByteArray& bytes)
    {
        input = bytes;
        return *this;
    }
    ProcessSetup& within(int milliseconds)
    {
        timeoutMs = milliseconds;
        return *this;
    }
};

// What a command left when it ended, or when its time ran out (it is then
// killed).
struct ProcessRun {
    // It ended on its own within the time.
    bool finished = false;
    // Its exit code; -1 when it did not finish, could not start or crashed.
    int exitCode = -1;
    // Its standard output as written, and as text.
    QByteArray output;
    QString out;
    // Its standard error as text; says why when it did not finish.
    QString err;
};

ProcessRun runProcess(const QString& program, const QStringList& arguments,
                      const ProcessSetup& setup = ProcessSetup());

// This process's environment with one variable set.
QProcessEnvironment environmentWith(const QString& name, const QString& value);

}  // namespace quorvane::test
