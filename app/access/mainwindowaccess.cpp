// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The main window without a mouse: typed answers and the board cursor
// become board clicks, and a screen reader is given a name for every
// control and told what the panel and the status line say.

#include <QLabel>

#include "app/access/announcer.h"
#include "app/access/boardspeech.h"
#include "app/access/keyboardinput.h"
#include "app/access/narrator.h"
#include "app/boardview.h"
#include "app/classicbutton.h"
#include "app/mainwindow.h"
#include "training/trainer.h"

namespace quorvane {

void MainWindow::setUpKeyboardAndReader()
{
    Trainer& t = *trainer_;
    keyboard_ = new KeyboardInput(
        this, KeyboardInput::Session{[&t] { return t.LineFinished; },
                                     [&t]() -> const Position& { return t.BoardGrid; },
                                     [this](int x, int y) { keyboardClick(x, y); }});

    PicBoard->setPosition(&t.BoardGrid);
    // The cursor starts on the square of the last move, or on e4.
    PicBoard->setCursorStart([&t] {
        return t.line.MoveIndex > 0 && t.DestX > 0 ? QPoint(t.DestX, t.DestY) : QPoint(5, 5);
    });
    connect(PicBoard, &BoardView::squareChosen, this, &MainWindow::keyboardClick);

    narrator_ = new Narrator(centralWidget(), t);
    t.observer = narrator_;

    announcer_ = std::make_unique<Announcer>(lblTalk, lblStatus, [&t]() -> QString {
        const MoveEntry reply = t.line.entry(t.line.MoveIndex);
        if (!reply.isMove() || !t.BoardGrid(reply.r1, reply.c1).isUpper()) return QString();
        return moveText(t.BoardGrid, reply);
    });
    lblTalkLabel_->setChangedCallback([this](const QString& before, const QString& after) {
        if (announcer_) announcer_->panelChanged(before, after);
    });
    lblStatusLabel_->setChangedCallback([this](const QString& before, const QString& after) {
        if (announcer_) announcer_->statusChanged(before, after);
    });

    // A done test shows as a blank cell: each cell of a book's row is told
    // by its book, test and mark in words.
    MSFlexGrid1->setCellSpeech([](int row, int column, const QString& mark) -> QString {
        if (row < 1 || column < 1) return QString();
        const QString word = mark == QLatin1String(" ")   ? QStringLiteral("done")
                             : mark == QLatin1String("x") ? QStringLiteral("new")
                             : mark == QLatin1String("X") ? QStringLiteral("missed")
                             : mark == QLatin1String("0") ? QStringLiteral("no test")
                                                          : mark;
        return QStringLiteral("Book %1, test %2: %3").arg(row).arg(column).arg(word);
    });

    struct Described {
        QWidget* widget;
        const char* name;  // empty: the caption is the name
        const char* description;
    };
    const Described described[] = {
        {cmdShowMe, "Show",
         "Frames the square white should move to, and counts the test as missed."},
        {lblTalk, "", "Instructions"},
        {lblStatus, "", "Score of the test on the board"},
        {lblBook, "", "Book"},
        {lblPuzzle, "", "Test"},
        {MSFlexGrid1, "Score grid",
         "One row for each book, one column for each test: x new, X missed, blank done. Enter "
         "chooses the book of the current row."},
        {cmdOrder[3], "", "Says which books there are."},
        {cmdOrder[0], "", "Not available."},
        {cmdOrder[1], "", "Not available."},
        {cmdOrder[2], "", "Not available."},
    };
    for (const Described& d : described) {
        if (*d.name) d.widget->setAccessibleName(QString::fromLatin1(d.name));
        d.widget->setAccessibleDescription(QString::fromLatin1(d.description));
    }
}

void MainWindow::keyboardClick(int x, int y)
{
    // Leaving a test gives the grid the focus; a player at the board stays
    // there for the next test, without the focus going away and back.
    const bool fromBoard = PicBoard->hasFocus();
    if (fromBoard) gridAdapter_->holdFocus(true);
    PicBoard_MouseDown(46 * x - 3, 46 * y - 3);
    if (fromBoard) gridAdapter_->holdFocus(false);
    if (fromBoard && isActiveWindow() && !PicBoard->hasFocus())
        PicBoard->setFocus(Qt::OtherFocusReason);
}

}  // namespace quorvane
