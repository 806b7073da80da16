// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/collections/collectionbuilddialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <algorithm>

#include "app/collections/collections.h"

namespace quorvane {

namespace {

// Runs an outside command that builds a collection, and shows its progress, its question and its
// outcome in a dialog. start() collects the arguments, finds the tool and launches it;
// readOutput() cuts its standard output into lines, and takeLine() turns them into bar positions,
// figures, the shortfall question or the note that it is done. finished() then picks the outcome
// from created_, cancelled_ and discarded_, which the earlier steps set. addBuildControls() must
// run before any of this, as it creates the widgets the other methods write to.
QString duration(qint64 seconds)
{
    if (seconds < 60) return QStringLiteral("%1 s").arg(seconds);
    // Minutes round to the nearest, so 90 s reads 2 min and 3599 s reads 60 min. From an hour on,
    // spare seconds are dropped: 7199 s reads 1 h 59 min.
    if (seconds < 3600) return QStringLiteral("%1 min").arg((seconds + 30) / 60);
    return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg((seconds % 3600) / 60);
}

}  // namespace

// Looks in a fixed order: the environment variable, the program's own folder, tools/import below
// it, then the search path. The variable's value is returned unchecked, so a wrong one shows up
// only when start() launches it. Empty means not found.
QString commandPath(const QString& name, const char* variable)
{
    const QString chosen = qEnvironmentVariable(variable);
    if (!chosen.isEmpty()) return chosen;
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString& path : {here + u'/' + name, here + QStringLiteral("/tools/import/") + name})
        if (QFileInfo(path).isExecutable()) return path;
    return QStandardPaths::findExecutable(name);
}

// Creates no widgets: they come with addBuildControls(), which takes the layout of choices to put
// above them.
CollectionBuildDialog::CollectionBuildDialog(const Command& command, QWidget* parent)
    : QDialog(parent), command_(command)
{
}

CollectionBuildDialog::~CollectionBuildDialog()
{
    if (!running()) return;
    // The dialog's own part is gone by now: the command's end must not
    // reach the handlers that would show it.
    process_->disconnect(this);
    // Stopping the command here gives it time to tidy up; a QProcess destroyed while running kills
    // its process outright.
    cancel();
}

void CollectionBuildDialog::addBuildControls(QLayout* choices, const QString& fileBarCaption,
                                             const QString& fileBarName)
{
    fileProgress = new QProgressBar(this);
    fileProgress->setObjectName(QStringLiteral("barFile"));
    fileProgress->setAccessibleName(fileBarName);
    fileProgress->setRange(0, 1);
    fileProgress->setValue(0);
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("barBooks"));
    progress->setAccessibleName(QStringLiteral("Books filled"));
    progress->setRange(0, 1);
    progress->setValue(0);
    figures = new QLabel(this);
    figures->setObjectName(QStringLiteral("lblFigures"));
    figures->setTextFormat(Qt::PlainText);
    message = new QLabel(this);
    message->setObjectName(QStringLiteral("lblMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);

    createButton = new QPushButton(QStringLiteral("&Create"), this);
    createButton->setDefault(true);
    keepButton = new QPushButton(QStringLiteral("&Keep"), this);
    discardButton = new QPushButton(QStringLiteral("&Discard"), this);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    openButton = new QPushButton(QStringLiteral("&Open"), this);
    keepButton->hide();
    discardButton->hide();
    openButton->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {keepButton, discardButton, openButton, createButton, cancelButton})
        buttons->addWidget(b);
    auto* bars = new QFormLayout;
    bars->addRow(fileBarCaption, fileProgress);
    bars->addRow(QStringLiteral("Books filled:"), progress);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addLayout(bars);
    layout->addWidget(figures);
    layout->addWidget(message);
    // Room the window has beyond its contents goes above the buttons.
    layout->addStretch();
    layout->addLayout(buttons);

    // A text field whose cursor was never placed tells the screen reader
    // that its caret moved just before it says it has the focus, and Orca
    // then takes the field as presented and says nothing on the first Tab
    // to it. Setting each field's text places its cursor now.
    for (QLineEdit* field : findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        field->setText(field->text());

    connect(createButton, &QPushButton::clicked, this, &CollectionBuildDialog::start);
    connect(cancelButton, &QPushButton::clicked, this, &CollectionBuildDialog::reject);
    connect(keepButton, &QPushButton::clicked, this, [this] { answerShortfall(true); });
    connect(discardButton, &QPushButton::clicked, this, [this] { answerShortfall(false); });
    connect(openButton, &QPushButton::clicked, this, &QDialog::accept);
}

bool CollectionBuildDialog::running() const
{
    return process_ && process_->state() != QProcess::NotRunning;
}

bool CollectionBuildDialog::ready() const
{
    // Asks whether the button was hidden explicitly, not whether it is on screen, so the answer
    // holds while the dialog itself is hidden.
    return !openButton->isHidden();
}

void CollectionBuildDialog::say(const QString& text)
{
    message->setText(text);
    // A window does not grow by itself for the lines a wrapped text takes:
    // it would squeeze the choices above instead.
    layout()->activate();
    const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                     : layout()->totalMinimumSize().height();
    if (height() < needed) resize(width(), needed);
}

QLabel* CollectionBuildDialog::caption(const QString& text, QWidget* field)
{
    auto* label = new QLabel(text, this);
    label->setBuddy(field);
    return label;
}

// The empty list is what start() takes as nothing to run, so arguments() can show its reason and
// decline in one statement.
QStringList CollectionBuildDialog::refuse(const QString& why)
{
    say(why);
    return {};
}

// An empty result means the name can be used. The form of the name is checked first, before a
// folder path is made from it.
QString CollectionBuildDialog::nameProblem(const QString& name) const
{
    if (const QString problem = collectionNameProblem(name); !problem.isEmpty()) return problem;
    if (QFileInfo::exists(collectionFolder(name)))
        return QStringLiteral("A collection named %1 exists already.").arg(name);
    return {};
}

void CollectionBuildDialog::start()
{
    if (running()) return;
    const QStringList args = arguments();
    if (args.isEmpty()) return;
    const QString tool = commandPath(command_.name, command_.variable);
    if (tool.isEmpty()) {
        say(QStringLiteral("%1 is not installed.").arg(command_.name));
        return;
    }
    // The first argument must be the collection's name: finished() looks for the result in that
    // collection's folder.
    name_ = args.first();
    created_.clear();
    cancelled_ = discarded_ = false;
    pending_.clear();
    errors_.clear();
    message->clear();
    figures->setText(QStringLiteral("Starting..."));
    // A range of 0 to 0 makes a bar show activity without an amount, until takeLine() has totals
    // to set.
    fileProgress->setRange(0, 0);
    progress->setRange(0, 0);
    delete process_;
    process_ = new QProcess(this);
    // Connected before the start, so that early output and a quick end are both noticed.
    connect(process_, &QProcess::readyReadStandardOutput, this, &CollectionBuildDialog::readOutput);
    connect(process_, &QProcess::readyReadStandardError, this,
            [this] { errors_ += process_->readAllStandardError(); });
    connect(process_, &QProcess::finished, this, &CollectionBuildDialog::finished);
    process_->start(tool, args);
    if (!process_->waitForStarted(5000)) {
        say(QStringLiteral("%1 cannot be started: %2").arg(tool, process_->errorString()));
        fileProgress->setRange(0, 1);
        progress->setRange(0, 1);
        figures->clear();
        return;
    }
    // Kept because QProcess no longer gives the id once the process has ended, and
    // removeLeftovers() needs it then. The choices are locked only from here on, so a failed start
    // leaves them usable.
    pid_ = process_->processId();
    setRunning(true);
    emit started();
}

void CollectionBuildDialog::setRunning(bool on)
{
    setChoicesEnabled(!on);
    createButton->setEnabled(!on);
    // Keep and Discard go away with the process, as nobody is left to answer. Starting does not
    // show them; only a "short" line does.
    if (!on) {
        keepButton->hide();
        discardButton->hide();
    }
}

void CollectionBuildDialog::readOutput()
{
    // Output arrives in arbitrary pieces, so an unfinished line stays in pending_ for the next
    // call. Decoding whole lines also keeps a UTF-8 character from being split between two reads.
    pending_ += process_->readAllStandardOutput();
    int end;
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pending_.left(end));
        pending_.remove(0, end + 1);
        takeLine(line);
    }
}

void CollectionBuildDialog::takeLine(const QString& line)
{
    // Fields are separated by tabs and the first names the kind of line. An unknown kind, or a
    // progress line that readProgress() rejects, changes nothing.
    const QStringList fields = line.split(u'\t');
    Progress p;
    if (fields.first() == QLatin1String("progress") && readProgress(fields, &p)) {
        qint64 taken = 0, wanted = 0;
        QStringList depths;
        // Each item is depth:taken/wanted, and the bar shows the sums: "2:30/50 3:10/50" gives 40
        // of 100. Items of another form are skipped.
        for (const QString& d : p.depths.split(u' ', Qt::SkipEmptyParts)) {
            static const QRegularExpression form(QStringLiteral("^(\\d+):(\\d+)/(\\d+)$"));
            const auto m = form.match(d);
            if (!m.hasMatch()) continue;
            taken += m.captured(2).toLongLong();
            wanted += m.captured(3).toLongLong();
            depths << QStringLiteral("mate in %1: %2/%3")
                          .arg(m.captured(1), m.captured(2), m.captured(3));
        }
        if (wanted > 0) {
            progress->setRange(0, int(wanted));
            progress->setValue(int(std::min(taken, wanted)));
        }
        // Per mille of the input: a bar's range is an int, the input may not be.
        if (p.bytesTotal > 0) {
            fileProgress->setRange(0, 1000);
            // For example, 2,500,000 of 10,000,000 bytes gives 250. The product is 64-bit, and the
            // cap holds the bar at its end if more is read than was announced.
            fileProgress->setValue(int(std::min<qint64>(1000, p.bytesRead * 1000 / p.bytesTotal)));
        }
        QString text = p.counts;
        if (p.secondsLeft > 0)
            text += QStringLiteral(", about %1 left").arg(duration(p.secondsLeft));
        if (!depths.isEmpty()) text += u'\n' + depths.join(QStringLiteral(", "));
        figures->setText(text);
    } else if (fields.first() == QLatin1String("short")) {
        say(QStringLiteral("Not enough %1 were found for every book (%2). "
                           "Keep what was found, or discard it?")
                .arg(command_.found, fields.mid(1).join(QStringLiteral("; "))));
        keepButton->show();
        discardButton->show();
    } else if (fields.first() == QLatin1String("done")) {
        // Only noted here; finished() still checks that the database exists before calling the
        // collection ready.
        created_ = name_;
    }
}

void CollectionBuildDialog::answerShortfall(bool keep)
{
    if (!running()) return;
    keepButton->hide();
    discardButton->hide();
    // Remembered so that finished() can tell a chosen discard from a failed build.
    discarded_ = !keep;
    process_->write(keep ? "keep\n" : "discard\n");
    // One answer is all the command gets; closing the channel after it lets the command see the
    // end of its input.
    process_->closeWriteChannel();
}

void CollectionBuildDialog::finished(int exitCode, QProcess::ExitStatus status)
{
    // Must come first: the last lines, "done" among them, may still be unread when the process
    // ends, and created_ is tested below.
    readOutput();
    setRunning(false);
    for (QProgressBar* bar : {fileProgress, progress}) {
        bar->setRange(0, 1);
        bar->setValue(0);
    }
    // Made is made: the command says "done" once the collection is in
    // place, and a Cancel that came later cannot undo it.
    if (!created_.isEmpty() && created_ == name_ &&
        QFileInfo::exists(collectionFolder(created_) + QStringLiteral("/Quorbase.mdb"))) {
        showReady(cancelled_);
        return;
    }
    // Without the database file, a "done" does not count, and the run is reported like any other
    // that made nothing.
    created_.clear();
    if (cancelled_) {
        removeLeftovers();
        say(QStringLiteral("Cancelled; no collection was made."));
        figures->clear();
        return;
    }
    removeLeftovers();
    if (discarded_) {
        say(QStringLiteral("Discarded; no collection was made."));
        return;
    }
    // The command's own reasons, without its summary of counts.
    QStringList reasons;
    const QString prefix = command_.name + QStringLiteral(": ");
    for (const QString& line : QString::fromUtf8(errors_).split(u'\n', Qt::SkipEmptyParts)) {
        // Indented lines and those holding the counts text are left out. The test for an empty
        // text is needed because every string contains the empty one, which would drop every
        // reason.
        if (line.startsWith(u' ') ||
            (!command_.countsOnStderr.isEmpty() && line.contains(command_.countsOnStderr)))
            continue;
        reasons << line.trimmed().remove(prefix);
    }
    // With no reason on standard error, the exit code is given, but only after a normal exit,
    // since it means nothing after a crash or kill.
    if (reasons.isEmpty())
        reasons << (status == QProcess::NormalExit
                        ? QStringLiteral("the build stopped (exit %1)").arg(exitCode)
                        : QStringLiteral("the build was stopped"));
    say(QStringLiteral("No collection was made: %1").arg(reasons.join(u'\n')));
}

void CollectionBuildDialog::showReady(bool afterCancel)
{
    figures->clear();
    say((afterCancel ? QStringLiteral("%1 was made before Cancel reached it, and is ready. ")
                     : QStringLiteral("%1 is ready. "))
            .arg(created_) +
        QStringLiteral("Open switches the training to it; it is also in Open Collection."));
    // With Create gone, the dialog offers Open, which accepts it, and Close, which is still the
    // Cancel button and reaches reject() with nothing running.
    createButton->hide();
    openButton->show();
    openButton->setDefault(true);
    cancelButton->setText(QStringLiteral("Close"));
    // Said where the player is training: the dialog comes up, without
    // taking the keys from the board.
    if (isMinimized()) showNormal();
    show();
    raise();
    QApplication::alert(this);
}

void CollectionBuildDialog::cancel()
{
    if (!running()) return;
    // Set before the process is stopped, because waitForFinished() emits finished(), whose handler
    // reads this flag while cancel() is still waiting.
    cancelled_ = true;
    keepButton->hide();
    discardButton->hide();
    // The command removes its half-made folder when it is told to stop;
    // one that does not stop is killed and its folder removed here.
    process_->terminate();
    if (!process_->waitForFinished(3000)) {
        process_->kill();
        process_->waitForFinished(3000);
    }
    // Needed even though finished() does the same: the destructor has cut that connection. A
    // folder already gone does no harm.
    removeLeftovers();
}

void CollectionBuildDialog::removeLeftovers()
{
    // The folder is named after the command's process id, so process 4321 leaves .partial-4321.
    // Without an id there is no folder to name.
    if (pid_ > 0)
        QDir(collectionsFolder() + QStringLiteral("/.partial-%1").arg(pid_)).removeRecursively();
}

// Escape and the window's close button come here too. During a build they only stop it and leave
// the dialog open to show the outcome; the next one closes it.
void CollectionBuildDialog::reject()
{
    if (running()) {
        cancel();
        return;
    }
    QDialog::reject();
}

}  // namespace quorvane
