// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the dialogs that build a collection share: the command that builds
// it runs in a process of its own while the player goes on training (the
// dialog is not modal); its machine output shows as two bars (how much of
// the input is read, how full the books are) and a line of figures; Cancel
// stops it at any moment leaving nothing behind; a depth that falls short
// asks whether to keep what was found; and the dialog comes to the front
// to say when the collection is ready, where Open then switches to it.
// Each dialog adds its own choices and says how its progress line reads.

#include <QDialog>
#include <QProcess>

class QLabel;
class QLayout;
class QProgressBar;
class QPushButton;

namespace quorvane {

// A command of Quorvane's: beside this program (or in the build tree's
// tools), else on the PATH; the environment variable, when set, names it.
QString commandPath(const QString& name, const char* variable);

class CollectionBuildDialog : public QDialog {
    Q_OBJECT
public:
    ~CollectionBuildDialog() override;

    // The name of the collection made, once the dialog is accepted.
    QString createdName() const { return created_; }
    bool running() const;
    // The collection is made and waits for Open.
    bool ready() const;

    // How much of the input is read, and how full the books are.
    QProgressBar* fileProgress = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* figures = nullptr;
    QLabel* message = nullptr;
    QPushButton* createButton = nullptr;
    QPushButton* keepButton = nullptr;
    QPushButton* discardButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* openButton = nullptr;

    // Takes one line of the command's machine output: progress figures, a
    // shortfall, the collection done.
    void takeLine(const QString& line);

    // The command's arguments, the collection's name first, or empty with
    // the reason in the dialog when the choices cannot be used.
    virtual QStringList arguments() = 0;

signals:
    // The command is running with the choices made.
    void started();

protected:
    // The command a dialog runs, and the words its output is read with.
    struct Command {
        QString name;            // quorvane-collection
        const char* variable;    // the environment variable that names it instead
        QString found;           // what a depth lacks when it falls short: "puzzles"
        QString countsOnStderr;  // a part of the line of counts the command ends with
    };
    // The figures of one progress line.
    struct Progress {
        QString counts;  // rows read, refused, the rate...
        QString depths;  // D:taken/wanted, space-separated
        qint64 secondsLeft = 0, bytesRead = 0, bytesTotal = 0;
    };

    CollectionBuildDialog(const Command& command, QWidget* parent);

    // Puts the dialog's own choices above the bars, figures and buttons;
    // called at the end of the dialog's constructor, so that the keys tab
    // from the choices to the buttons.
    void addBuildControls(QLayout* choices, const QString& fileBarCaption,
                          const QString& fileBarName);
    // Reads a progress line's fields (the first is "progress"); false when
    // the line is not one.
    virtual bool readProgress(const QStringList& fields, Progress* figures) const = 0;
    // The choices are fixed while the command runs.
    virtual void setChoicesEnabled(bool enabled) = 0;

    // A choice's caption, whose access key goes to `field` (the first of
    // its row).
    QLabel* caption(const QString& text, QWidget* field);
    // Says why the choices cannot be used; for arguments().
    QStringList refuse(const QString& why);
    // Why `name` cannot name a new collection; empty when it can.
    QString nameProblem(const QString& name) const;

    void reject() override;

private:
    void start();
    void cancel();
    void readOutput();
    void finished(int exitCode, QProcess::ExitStatus status);
    void answerShortfall(bool keep);
    void setRunning(bool running);
    void showReady(bool afterCancel);
    // Shows `text` under the figures.
    void say(const QString& text);
    void removeLeftovers();

    Command command_;
    QProcess* process_ = nullptr;
    qint64 pid_ = 0;
    QString name_;
    QString created_;
    QByteArray pending_;
    QByteArray errors_;
    bool cancelled_ = false;
    bool discarded_ = false;
};

}  // namespace quorvane
