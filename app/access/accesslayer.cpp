// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/access/accesslayer.h"

#include <QLabel>
#include <QWidget>
#include <cstdlib>

#include "app/access/announcer.h"
#include "app/access/boardquestions.h"
#include "app/access/boardspeech.h"
#include "app/access/keyboardinput.h"
#include "app/access/narrator.h"
#include "training/cycletext.h"
#include "training/trainer.h"

namespace quorvane {

namespace {

constexpr QChar kLineEnd = u'\r';

// White's moves left on the line from the entry after MoveIndex: the rook's
// move of a castling is part of the king's.
int whiteMovesLeft(Position grid, const Line& line)
{
    int moves = 0;
    bool castled = false;
    for (int i = line.MoveIndex + 1;; ++i) {
        const MoveEntry move = line.entry(i);
        if (!move.isMove()) break;
        const QChar piece = grid(move.r1, move.c1);
        if (piece.isLower() && !(castled && piece == u'r')) ++moves;
        castled = piece.toLower() == u'c' && std::abs(move.c2 - move.c1) == 2;
        grid(move.r2, move.c2) = piece;
        grid(move.r1, move.c1) = kEmptySquare;
    }
    return moves;
}

}  // namespace

AccessLayer::AccessLayer(QWidget* window, QWidget* client, QLabel* panel, QLabel* status,
                         Trainer& trainer)
    : trainer_(trainer)
{
    Trainer& t = trainer_;
    // Squares are typed by their real names and clicked where they are drawn.
    keyboard_ = new KeyboardInput(
        window,
        KeyboardInput::Session{
            [&t] { return t.lineFinished(); }, [&t]() -> const Position& { return t.boardGrid(); },
            [this](int x, int y) {
                const QPoint drawn = trainer_.sideView().drawnSquare(QPoint(x, y));
                emit squareTyped(drawn.x(), drawn.y());
            },
            [this](const QString& question) { ask(question); },
            [this](QChar piece) { return jump(piece); },
            [this](const QString& why, int x, int y) { emit moveRefused(why, x, y); },
            [&t] { return t.dropsInput(); }, [&t] { return t.sideView().trueColours(); }});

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

QString AccessLayer::answerTo(const QString& question) const
{
    // The running cycle is no fact of the board: the label at the right of
    // the menu bar says it, in the same words.
    if (question.trimmed() == u't') return cycleProgressWords(trainer_.cycleProgress());
    const Trainer& t = trainer_;
    // Asked and answered of the board as the player sees it.
    const SideView& view = t.sideView();
    BoardFacts facts;
    facts.position = view.realPosition(t.boardGrid());
    facts.blackToMove = view.trueColours();
    facts.mateIn = t.lineFinished() ? 0 : whiteMovesLeft(t.boardGrid(), t.currentLine());
    facts.lastMove = view.named(narrator_->lastMove());
    return answerQuestion(question, facts);
}

bool AccessLayer::jump(QChar piece)
{
    if (!onBoard_ || !jump_ || !onBoard_()) return false;
    if (!jump_(piece))
        narrator_->answer(QStringLiteral("No %1 %2.")
                              .arg(piece.isLower() ? QStringLiteral("white") : QStringLiteral("black"),
                                   pieceKindName(piece)));
    return true;
}

void AccessLayer::ask(const QString& question)
{
    const QString answer = answerTo(question);
    // The panel keeps what it said below the answer; an answer shown before
    // gives way to this one.
    Label& panel = trainer_.controls().lblTalk;
    QString said = panel.caption();
    const QString before = shownAnswer_ + kLineEnd + kLineEnd;
    if (!shownAnswer_.isEmpty() && said.startsWith(before)) said = said.mid(before.size());
    shownAnswer_ = answer;
    panel.setCaption(answer + kLineEnd + kLineEnd + said);
    narrator_->answer(answer);
}

QString AccessLayer::cellSpeech(int row, int column, const QString& mark, bool due)
{
    if (row < 1 || column < 1) return QString();
    const QString word = mark == QLatin1String(" ")   ? QStringLiteral("done")
                         : mark == QLatin1String("x") ? QStringLiteral("new")
                         : mark == QLatin1String("X") ? QStringLiteral("missed")
                         : mark == QLatin1String("0") ? QStringLiteral("no test")
                                                      : mark;
    return QStringLiteral("Book %1, test %2: %3%4")
        .arg(row)
        .arg(column)
        .arg(word, due ? QStringLiteral(", due for review") : QString());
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
        {"cmdHint", "Hint",
         "Frames the piece white should move; pressed again, its square, as Show does."},
        {"cmdMoveBefore", "", "Plays the opponent's move before the test again."},
        {"lblTalk", "", "Instructions"},
        {"lblStatus", "", "Score of the test on the board"},
        {"lblBook", "", "Book"},
        {"lblPuzzle", "", "Test"},
        {"MSFlexGrid1", "Score grid",
         "One row for each book, one column for each test: x new, X missed, blank done; "
         "tests due for review are shaded. Enter chooses the book of the current row."},
        {"lblCycle", "", "The running cycle: tests done, time so far and the target"},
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
