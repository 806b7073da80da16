// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/access/accesslayer.h"

#include <QLabel>
#include <QWidget>

#include "app/access/announcer.h"
#include "app/access/boardspeech.h"
#include "app/access/keyboardinput.h"
#include "app/access/narrator.h"
#include "training/trainer.h"

namespace quorvane {

AccessLayer::AccessLayer(QWidget* window, QWidget* client, QLabel* panel, QLabel* status,
                         Trainer& trainer)
    : trainer_(trainer)
{
    Trainer& t = trainer_;
    // Squares are typed by their real names and clicked where they are drawn.
    keyboard_ = new KeyboardInput(
        window, KeyboardInput::Session{[&t] { return t.lineFinished(); },
                                       [&t]() -> const Position& { return t.boardGrid(); },
                                       [this](int x, int y) {
                                           const QPoint drawn =
                                               trainer_.sideView().drawnSquare(QPoint(x, y));
                                           emit squareTyped(drawn.x(), drawn.y());
                                       },
                                       [&t] { return t.sideView().trueColours(); }});

    narrator_ = new Narrator(client, t);
    t.setObserver(narrator_);

    announcer_ = std::make_unique<Announcer>(panel, status, [&t]() -> QString {
        const MoveEntry reply = t.currentLine().entry(t.currentLine().MoveIndex);
        if (!reply.isMove() || !t.boardGrid()(reply.r1, reply.c1).isUpper()) return QString();
        return t.sideView().named(moveText(t.boardGrid(), reply));
    });
}

AccessLayer::~AccessLayer() = default;

QPoint AccessLayer::cursorStart() const
{
    const Trainer& t = trainer_;
    const SideView& view = t.sideView();
    return t.currentLine().MoveIndex > 0 && t.destX() > 0
               ? view.drawnSquare(QPoint(t.destX(), t.destY()))
               : view.drawnOfReal(QPoint(5, 5));
}

QString AccessLayer::cellSpeech(int row, int column, const QString& mark)
{
    if (row < 1 || column < 1) return QString();
    const QString word = mark == QLatin1String(" ")   ? QStringLiteral("done")
                         : mark == QLatin1String("x") ? QStringLiteral("new")
                         : mark == QLatin1String("X") ? QStringLiteral("missed")
                         : mark == QLatin1String("0") ? QStringLiteral("no test")
                                                      : mark;
    return QStringLiteral("Book %1, test %2: %3").arg(row).arg(column).arg(word);
}

void AccessLayer::describeControls(QWidget* window)
{
    struct Described {
        const char* control;
        const char* name;  // empty: the caption is the name
        const char* description;
    };
    const Described described[] = {
        {"cmdShowMe", "Show",
         "Frames the square white should move to, and counts the test as missed."},
        {"cmdMoveBefore", "", "Plays the opponent's move before the test again."},
        {"lblTalk", "", "Instructions"},
        {"lblStatus", "", "Score of the test on the board"},
        {"lblBook", "", "Book"},
        {"lblPuzzle", "", "Test"},
        {"MSFlexGrid1", "Score grid",
         "One row for each book, one column for each test: x new, X missed, blank done. Enter "
         "chooses the book of the current row."},
        {"cmdOrder_3", "", "Says which books there are."},
        {"cmdOrder_0", "", "Not available."},
        {"cmdOrder_1", "", "Not available."},
        {"cmdOrder_2", "", "Not available."},
    };
    for (const Described& d : described) {
        QWidget* widget = window->findChild<QWidget*>(QString::fromLatin1(d.control));
        Q_ASSERT(widget);
        if (!widget) continue;
        if (*d.name) widget->setAccessibleName(QString::fromLatin1(d.name));
        widget->setAccessibleDescription(QString::fromLatin1(d.description));
    }
}

}  // namespace quorvane
