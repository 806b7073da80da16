// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Every attempt of a test, timed and recorded. An attempt starts when its
// test is on the board and ends at check mate (or when the user goes
// elsewhere first). Thinking time is read from the toolkit's clock and
// counts only while the main window is active and no piece slides. A mark
// reaches Games in the same transaction as the attempt that earned it.

#include <QDateTime>
#include <cmath>

#include "training/trainer.h"

namespace quorvane {

void Trainer::tickClock()
{
    const double now = toolkit_.timer();
    if (countingSince_ >= 0) thinking_ += std::max(0.0, now - countingSince_);
    const bool counts = attemptRunning_ && !attempt_.ended && windowActive_ && !movesPlaying_;
    countingSince_ = counts ? now : -1;
}

double Trainer::thinkingSeconds()
{
    tickClock();
    return thinking_;
}

void Trainer::TestStarted()
{
    const QString key = puzzleKey(adoGamesRS.field(QStringLiteral("Board")),
                                  adoGamesRS.field(QStringLiteral("Moves")));
    // Loaded again before anything happened (Reset loads its first test
    // twice): the attempt goes on.
    // A drill attempt does not go on as a training one, nor the other way.
    if (attemptRunning_ && !attempt_.ended && attempt_.id == 0 && attempt_.wrong == 0 &&
        !attemptShown_ && !attemptHinted_ && attempt_.book == CurrentBook &&
        attempt_.puzzle == CurrentPuzzle && attempt_.key == key && attempt_.drill == drilling_)
        return;
    if (attemptRunning_ && !attempt_.ended) TestLeft();

    attempt_ = Attempt{};
    attempt_.book = CurrentBook;
    attempt_.puzzle = CurrentPuzzle;
    attempt_.key = key;
    attempt_.started = QDateTime::currentDateTimeUtc();
    attempt_.result = QString::fromLatin1(kResultClean);
    attempt_.drill = drilling_;
    attemptRunning_ = true;
    attemptShown_ = false;
    attemptHinted_ = false;
    movesPlaying_ = false;
    thinking_ = 0;
    countingSince_ = -1;
    tickClock();
}

void Trainer::writing(const std::function<void()>& write)
{
    const bool outer = !writing_;
    writing_ = true;
    struct Done {
        Trainer& t;
        bool outer;
        ~Done()
        {
            if (!outer) return;
            t.writing_ = false;
            // The wait is over: the panel says again what it said.
            if (t.writeWaitShown_) t.controls_.lblTalk.setCaption(t.panelBeforeWait_);
            t.writeWaitShown_ = false;
        }
    } done{*this, outer};
    write();
}

void Trainer::writeAttempt(const char* mark)
{
    const auto storeMark = [this, mark] {
        adoGamesRS.setField(QStringLiteral("Status"), QString::fromLatin1(mark));
        adoGamesRS.update();
    };
    if (!attemptRunning_) {
        if (mark) writing(storeMark);
        return;
    }
    tickClock();
    attempt_.tenths = static_cast<int>(std::lround(thinking_ * 10));
    if (attempt_.result != QLatin1String(kResultLeft)) {
        // The help taken is told before the squares missed: Wrong counts them.
        attempt_.result = QString::fromLatin1(attemptShown_        ? kResultShown
                                              : attemptHinted_     ? kResultHinted
                                              : attempt_.wrong > 0 ? kResultMissed
                                                                   : kResultClean);
    }
    // A drill attempt changes no mark of the cycle.
    writing([&] {
        history.writeWithMarks(attempt_, mark && !attempt_.drill ? std::function<void()>(storeMark)
                                                                 : std::function<void()>());
    });
    // Written with its history (a damaged history writes the marks alone).
    if (attempt_.id != 0) {
        cycle_.attemptWritten(attempt_);
        memories_.record(attempt_);
    }
}

void Trainer::TestEnded(const char* mark)
{
    if (!attemptRunning_ || attempt_.ended) {
        if (mark) writeAttempt(mark);
        return;
    }
    tickClock();
    attempt_.ended = true;
    writeAttempt(mark);
    tickClock();
    if (onAttemptWritten) onAttemptWritten();
}

void Trainer::TestLeft()
{
    if (!attemptRunning_ || attempt_.ended) return;
    tickClock();
    attempt_.ended = true;
    attempt_.result = QString::fromLatin1(kResultLeft);
    writeAttempt(nullptr);
    attemptRunning_ = false;
    tickClock();
    if (onAttemptWritten) onAttemptWritten();
}

void Trainer::AttemptWrongSquare()
{
    ++attempt_.wrong;
}

void Trainer::AttemptShown()
{
    attemptShown_ = true;
}

void Trainer::AttemptHinted()
{
    attemptHinted_ = true;
}

void Trainer::MovesPlaying(bool playing)
{
    tickClock();
    movesPlaying_ = playing;
    tickClock();
}

void Trainer::WindowActive(bool active)
{
    tickClock();
    windowActive_ = active;
    tickClock();
}

void Trainer::ResetMarksAndCycle()
{
    TestLeft();
    LeaveDrill();
    writing([this] {
        history.startNextCycle(QDateTime::currentDateTimeUtc(), [this] {
            adoGamesRS.close();
            adoGamesRS.open(QString::fromLatin1(kResetStatement), adoGamesDB);
        });
    });
    // The new cycle is there to be shown.
    if (onAttemptWritten) onAttemptWritten();
}

}  // namespace quorvane
