// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/access/narrator.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTimer>
#include <QWidget>

#include "app/access/boardspeech.h"

namespace quorvane {

namespace {

const QString kNoticeName = QStringLiteral("spokenNotice");

// How often to look again whether a command has ended.
constexpr int kIdleRetryMs = 40;
// How long a message waits for the window to be active: three seconds.
constexpr int kInactiveWaitsAtMost = 3000 / kIdleRetryMs;

class NoticeAccessible : public QAccessibleWidget {
public:
    explicit NoticeAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Notification)
    {
    }
};

QAccessibleInterface* noticeFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("QWidget") && object && object->isWidgetType() &&
        object->objectName() == kNoticeName)
        return new NoticeAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

Narrator::Narrator(QWidget* parent, const Trainer& trainer) : QObject(parent), trainer_(trainer)
{
    static const bool factoryInstalled = (QAccessible::installFactory(&noticeFactory), true);
    Q_UNUSED(factoryInstalled);
    // A pixel at the corner, drawn by nobody and in nobody's way: it exists
    // to be shown to the screen reader.
    notice_ = new QWidget(parent);
    notice_->setObjectName(kNoticeName);
    notice_->setAttribute(Qt::WA_TransparentForMouseEvents);
    notice_->setFocusPolicy(Qt::NoFocus);
    notice_->setGeometry(0, 0, 1, 1);
    notice_->hide();
    idle_ = new QTimer(this);
    idle_->setSingleShot(true);
    connect(idle_, &QTimer::timeout, this, &Narrator::idleCheck);
}

QString Narrator::pending() const
{
    QStringList all = sentences_;
    if (!test_.isEmpty()) all << test_;
    // The drill's count goes with the test it brings.
    if (!test_.isEmpty() && !drill_.isEmpty()) all << drill_;
    if (!position_.isEmpty()) all << position_;
    if (!moveBefore_.isEmpty()) all << moveBefore_;
    return all.join(u' ');
}

void Narrator::add(const QString& sentence)
{
    sentences_ << sentence;
    speakWhenIdle();
}

void Narrator::say(const QString& sentence)
{
    // Written of the stored board; said as the board shows the test.
    add(trainer_.sideView().named(sentence));
}

void Narrator::speakWhenIdle()
{
    if (!idle_->isActive()) idle_->start(0);
}

void Narrator::idleCheck()
{
    // A command lets events through while it works (the slides, the waits
    // of Reset): the message waits for its end. It waits for the window to
    // be active too, a while at most: at start-up, what is shown before
    // that may reach no screen reader yet.
    const bool waitForWindow =
        !notice_->window()->isActiveWindow() && inactiveWaits_ < kInactiveWaitsAtMost;
    // A test is told with the move before it, which the window plays as
    // soon as the command that loaded the test is over.
    const bool waitForMove = trainer_.moveBeforeDue() && inactiveWaits_ < kInactiveWaitsAtMost;
    if (trainer_.busy() || waitForWindow || waitForMove) {
        if (waitForWindow || waitForMove) ++inactiveWaits_;
        idle_->start(kIdleRetryMs);
        return;
    }
    inactiveWaits_ = 0;
    flush();
}

void Narrator::flush()
{
    const QString message = pending();
    sentences_.clear();
    test_.clear();
    position_.clear();
    drill_.clear();
    moveBefore_.clear();
    missed_ = false;
    whiteMoved_ = false;
    idle_->stop();
    if (message.isEmpty()) return;
    // A window that is not shown has nobody to tell.
    if (!notice_->window()->isVisible()) return;
    lastSpoken_ = message;
    // Shown anew, so the same words said twice are spoken twice.
    notice_->hide();
    notice_->setAccessibleName(message);
    notice_->show();
    emit spoken(message);
}

void Narrator::collectionOpened(const QString& title)
{
    add(QStringLiteral("Opened %1.").arg(title));
}

void Narrator::piecePicked(int x, int y)
{
    say(QStringLiteral("Picked up the %1 on %2.")
            .arg(pieceText(trainer_.boardGrid(), x, y), squareName(x, y)));
}

void Narrator::answer(const QString& text)
{
    // Answered of the board as the player sees it already.
    add(text);
}

void Narrator::wrongSquare(int x, int y)
{
    missed_ = true;
    say(QStringLiteral("%1: wrong square, missed.").arg(squareName(x, y)));
}

void Narrator::wrongPiece(int x, int y)
{
    missed_ = true;
    say(QStringLiteral("%1: another piece moves there, missed.").arg(squareName(x, y)));
}

void Narrator::tryAgain()
{
    add(QStringLiteral("Try again."));
}

void Narrator::movePlayed(const Position& before, const MoveEntry& move)
{
    const QChar piece = before(move.r1, move.c1);
    const QString text = moveText(before, move);
    const bool rookOfCastling = castled_ && piece.toLower() == u'r';
    castled_ = text.startsWith(QLatin1String("O-O"));
    if (!rookOfCastling)
        lastMove_ = (piece.isUpper() ? QStringLiteral("Black played %1.")
                                     : QStringLiteral("White played %1."))
                        .arg(text);
    if (piece.isUpper()) {
        say(QStringLiteral("Black plays %1.").arg(text));
        return;
    }
    // The rook's move of white's castling belongs to the king's.
    if (whiteMoved_) return;
    whiteMoved_ = true;
    say(missed_ ? QStringLiteral("White plays %1.").arg(text) : QStringLiteral("Good!"));
}

void Narrator::missExplained(const QString& text)
{
    say(text);
}

void Narrator::checkMate()
{
    // "White plays Ra8, check mate." after a miss; "Good! Check mate." else.
    if (!sentences_.isEmpty() &&
        sentences_.last().startsWith(trainer_.sideView().named(QStringLiteral("White plays ")))) {
        QString& last = sentences_.last();
        last.chop(1);
        last += QStringLiteral(", check mate.");
    } else {
        sentences_ << QStringLiteral("Check mate.");
    }
    add(QStringLiteral("Space for the next test."));
}

void Narrator::answerShown(int x, int y)
{
    say(QStringLiteral("White moves to %1; counted as missed.").arg(squareName(x, y)));
}

void Narrator::pieceHinted(int x, int y)
{
    say(QStringLiteral("Hint: the %1 on %2 moves.")
            .arg(pieceText(trainer_.boardGrid(), x, y), squareName(x, y)));
}

void Narrator::moveRefused(const QString& why)
{
    say(why);
}

void Narrator::testLoaded()
{
    lastMove_.clear();
    castled_ = false;
    // Only the test the command ends on is told.
    test_ = QStringLiteral("Book %1, test %2.")
                .arg(trainer_.currentBook())
                .arg(trainer_.currentPuzzle());
    moveBefore_.clear();
    position_ = describePosition(trainer_.sideView().realPosition(trainer_.boardGrid()));
    speakWhenIdle();
}

void Narrator::moveBeforePlayed(const Position& before, const MoveEntry& move)
{
    lastMove_ = QStringLiteral("Black played %1.").arg(moveText(before, move));
    moveBefore_ = trainer_.sideView().named(lastMove_);
    speakWhenIdle();
}

void Narrator::bookDone(int book)
{
    add(QStringLiteral("Book %1 done.").arg(book));
}

void Narrator::allBooksDone()
{
    add(QStringLiteral("All books done."));
}

void Narrator::resetDone()
{
    add(QStringLiteral("Reset: every test is new."));
}

void Narrator::drillProgress(int left)
{
    drill_ = QStringLiteral("%1: %2 left.")
                 .arg(trainer_.reviewingDue() ? QStringLiteral("Review") : QStringLiteral("Drill"))
                 .arg(left);
    speakWhenIdle();
}

}  // namespace quorvane
