// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a screen reader says of the play: the steps of one command (a square
// judged, the moves played, check mate, the next test, Show, Reset) are put
// into one message, spoken once the command is over and the program is idle
// again, through an object of the notification role that is shown anew for
// each message. Orca speaks such an object whatever has the focus; it speaks
// only the last of several shown at once, hence one message per command.
// Passing words ("Black moves...", "Ready.") are not spoken.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "training/trainer.h"

class QTimer;
class QWidget;

namespace quorvane {

class Narrator : public QObject, public TrainingObserver {
    Q_OBJECT
public:
    // The notice object is made a child of `parent`; `trainer` is read for
    // the test and the position when a test is loaded, and asked whether a
    // command still runs.
    Narrator(QWidget* parent, const Trainer& trainer);

    // A collection was opened: said before its first test.
    void collectionOpened(const QString& title);
    // The player picked up the piece on screen square (x, y) of the stored
    // board, to move it.
    void piecePicked(int x, int y);
    // The answer to a question asked of the board, said as soon as the
    // program is idle.
    void answer(const QString& text);
    // The last move played on the board since the test appeared, with its
    // side ("Black played Kh8."), written of the stored board; empty before
    // any.
    QString lastMove() const { return lastMove_; }

    // The message being put together, and the last one spoken.
    QString pending() const;
    QString lastSpoken() const { return lastSpoken_; }
    // The notice object a screen reader finds.
    QWidget* notice() const { return notice_; }

    // Speaks what has been put together now, without waiting for the
    // program to be idle; nothing when there is nothing to say.
    void flush();

    // TrainingObserver
    void wrongSquare(int x, int y) override;
    void wrongPiece(int x, int y) override;
    void tryAgain() override;
    void movePlayed(const Position& before, const MoveEntry& move) override;
    void missExplained(const QString& text) override;
    void checkMate() override;
    void answerShown(int x, int y) override;
    void pieceHinted(int x, int y) override;
    void moveRefused(const QString& why) override;
    void testLoaded() override;
    void moveBeforePlayed(const Position& before, const MoveEntry& move) override;
    void bookDone(int book) override;
    void allBooksDone() override;
    void resetDone() override;
    void drillProgress(int left) override;

signals:
    // A message was handed to the screen reader.
    void spoken(const QString& message);

private:
    void add(const QString& sentence);
    // A sentence of the play, written of the stored board.
    void say(const QString& sentence);
    void speakWhenIdle();
    void idleCheck();

    const Trainer& trainer_;
    QWidget* notice_;
    QTimer* idle_;
    QStringList sentences_;
    // The test loaded last in this command, with its position, and the
    // drill's count after it.
    QString test_;
    QString position_;
    QString drill_;
    // The opponent's move before the test, told after its position.
    QString moveBefore_;
    bool missed_ = false;
    bool whiteMoved_ = false;
    int inactiveWaits_ = 0;
    QString lastSpoken_;
    QString lastMove_;
    // The last move was a king's castling: the rook's move that follows it
    // is part of it.
    bool castled_ = false;
};

}  // namespace quorvane
