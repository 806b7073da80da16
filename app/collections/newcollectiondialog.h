// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// New Collection: a puzzle file, a name and the choice of puzzles, then the
// collection built by quorvane-collection in a process of its own while
// the player goes on training: the dialog is not modal. It shows the
// progress (how much of the file is read and how full the books are, rows
// read, puzzles taken per depth, refusals, the rate and the time left),
// can cancel the build at any moment leaving nothing behind, asks whether
// to keep what was found when a depth falls short, and comes to the front
// to say when the collection is ready; Open then switches to it.

#include <QDialog>
#include <QProcess>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace quorvane {

// The quorvane-collection program: beside this program (or in the build
// tree's tools), else on the PATH; QUORVANE_COLLECTION_TOOL overrides.
QString collectionTool();

class NewCollectionDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewCollectionDialog(QWidget* parent = nullptr);
    ~NewCollectionDialog() override;

    // The name of the collection made, once the dialog is accepted.
    QString createdName() const { return created_; }
    bool running() const;
    // The collection is made and waits for Open.
    bool ready() const;

    QLineEdit* fileEdit;
    QPushButton* browseButton;
    QLineEdit* nameEdit;
    QSpinBox* minRating;
    QSpinBox* maxRating;
    QLineEdit* themesEdit;
    QComboBox* themesMode;  // all of, any of
    QSpinBox* minPopularity;
    QComboBox* layoutMode;  // bundled, chosen
    QLineEdit* layoutEdit;
    QCheckBox* proveCheck;
    // How much of the puzzle file is read, and how full the books are.
    QProgressBar* fileProgress;
    QProgressBar* progress;
    QLabel* figures;
    QLabel* message;
    QPushButton* createButton;
    QPushButton* keepButton;
    QPushButton* discardButton;
    QPushButton* cancelButton;
    QPushButton* openButton;

    // Takes one line of the tool's machine output: progress figures, a
    // shortfall, the collection done.
    void takeLine(const QString& line);

    // The arguments for quorvane-collection, or empty with the reason in
    // the dialog when the choices cannot be used.
    QStringList arguments();

protected:
    void reject() override;

private:
    void start();
    void cancel();
    void readOutput();
    void finished(int exitCode, QProcess::ExitStatus status);
    void answerShortfall(bool keep);
    void setRunning(bool running);
    void showReady(bool afterCancel);
    void removeLeftovers();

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
