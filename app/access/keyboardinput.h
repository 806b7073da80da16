// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Answers from the keyboard while the main window is active, whatever
// control has the focus: a typed square or move (TypedMoves) becomes a click
// on that square's centre, and after check mate Space or Enter is the click
// that leaves the test. Escape drops what was typed, Backspace its last
// character. A slash starts a question instead (BoardQuestions), ended with
// Enter: nothing typed after it is an answer. With the board's cursor shown,
// a piece letter also jumps the cursor to the next such piece. F2 asks for
// the whole position. Keys with Ctrl, Alt or Meta are left to the access
// keys.

#include <QObject>
#include <QPoint>
#include <functional>

#include "app/access/typedmoves.h"

class QKeyEvent;
class QWidget;

namespace quorvane {

class KeyboardInput : public QObject {
    Q_OBJECT
public:
    struct Session {
        // The line ended with the user's move: the next click leaves the test.
        std::function<bool()> lineFinished;
        // The position on the board, for castling.
        std::function<const Position&()> position;
        // A click on the centre of screen square (x, y) of the stored board.
        std::function<void(int x, int y)> click;
        // A question typed after the slash, without it ("e4", "K", "w").
        std::function<void(const QString& question)> ask;
        // A piece letter of the board text ('k' white knight, 'K' black)
        // moves the board's cursor to the next square holding one; false
        // when the cursor is not shown on the board.
        std::function<bool(QChar piece)> jump;
        // A move typed whole that the position does not allow, to screen
        // square (x, y), and why.
        std::function<void(const QString& why, int x, int y)> refuse;
        // Input is dropped now (a command plays, or a test just appeared):
        // what is typed meanwhile is dropped too, not kept for later.
        std::function<bool()> dropping;
        // The test is stored as the mirror of the board the player sees:
        // the ranks typed are reversed on the stored board.
        std::function<bool()> ranksReversed;
    };

    KeyboardInput(QWidget* window, Session session);

    const TypedMoves& typed() const { return typed_; }
    // A question is being typed; its text so far.
    bool asking() const { return asking_; }
    QString question() const { return question_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keyPressed(QKeyEvent* key);
    bool questionKey(QKeyEvent* key);

    QWidget* window_;
    Session session_;
    TypedMoves typed_;
    bool asking_ = false;
    QString question_;
};

}  // namespace quorvane
