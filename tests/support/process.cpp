// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/process.h"

#include <QProcess>

namespace quorvane::test {

ProcessRun runProcess(const QString& program, const QStringList& arguments,
                      const ProcessSetup& setup)
{
    QProcess process;
    if (!setup.workingDirectory.isEmpty()) process.setWorkingDirectory(setup.workingDirectory);
    process.setProcessEnvironment(setup.environment);
    process.start(program, arguments);
    ProcessRun run;
    if (!process.waitForStarted(setup.timeoutMs)) {
        run.err = QStringLiteral("%1 did not start: %2").arg(program, process.errorString());
        return run;
    }
    process.write(setup.input);
    process.closeWriteChannel();
    run.finished = process.waitForFinished(setup.timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.output = process.readAllStandardOutput();
    run.out = QString::fromUtf8(run.output);
    run.err = QString::fromUtf8(process.readAllStandardError());
    if (!run.finished)
        run.err += QStringLiteral("\n%1 did not finish within %2 s")
                       .arg(program)
                       .arg(setup.timeoutMs / 1000.0);
    else if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    return run;
}

QProcessEnvironment environmentWith(const QString& name, const QString& value)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(name, value);
    return environment;
}

}  // namespace quorvane::test
