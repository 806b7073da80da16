// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window without a mouse: typed answers and the board cursor
// become board clicks, and a screen reader is given a name for every
// control and told what the panel and the status line say. The window
// hands it the session and its controls; a square typed comes back to the
// window as squareTyped().

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QWidget;

namespace quorvane {

class Announcer;
class KeyboardInput;
class Narrator;
class Trainer;

class AccessLayer : public QObject {
    Q_OBJECT
public:
    // Keys are read on `window`; what the play is told in is a child of
    // `client`; `panel` and `status` are the instructions and the status
    // line the announcer reads.
    AccessLayer(QWidget* window, QWidget* client, QLabel* panel, QLabel* status, Trainer& trainer);
    ~AccessLayer() override;

    // Answers typed on the keyboard, and what a screen reader is told.
    KeyboardInput* keyboard() const { return keyboard_; }
    Announcer* announcer() const { return announcer_.get(); }
    // What a screen reader is told of the play, a message per command.
    Narrator* narrator() const { return narrator_; }

    // Where the board cursor starts, as drawn: on the square of the last
    // move, or on e4.
    QPoint cursorStart() const;

    // The answer to a question asked of the board ("K", "e4", "l", "w": the
    // text after the slash).
    QString answerTo(const QString& question) const;
    // Asks: the answer is shown in the panel, above what it said, and said
    // to the screen reader once. No mark and no attempt changes.
    void ask(const QString& question);
    // How a piece letter moves the board's cursor (see KeyboardInput):
    // while `onBoard` says the cursor is on the board, `jump` moves it
    // to the next square holding the piece and says whether there was one.
    void setBoardJump(std::function<bool()> onBoard, std::function<bool(QChar piece)> jump)
    {
        onBoard_ = std::move(onBoard);
        jump_ = std::move(jump);
    }

    // What a screen reader is told of a cell of the score grid: a done test
    // shows as a blank cell, so each cell of a book's row is told by its
    // book, test and mark in words, and whether it is due for review.
    static QString cellSpeech(int row, int column, const QString& mark, bool due);
    // Gives the controls of the main window, found by their names, the
    // names and descriptions a screen reader tells.
    static void describeControls(QWidget* window);

signals:
    // A click from the keyboard on the centre of screen square (x, y) as
    // drawn.
    void squareTyped(int x, int y);
    // A move typed whole to screen square (x, y) that the position does not
    // allow, and why.
    void moveRefused(const QString& why, int x, int y);

private:
    bool jump(QChar piece);

    Trainer& trainer_;
    KeyboardInput* keyboard_ = nullptr;
    std::unique_ptr<Announcer> announcer_;
    Narrator* narrator_ = nullptr;
    std::function<bool()> onBoard_;
    std::function<bool(QChar)> jump_;
    // The answer the panel shows above its own text; empty: none.
    QString shownAnswer_;
};

}  // namespace quorvane
