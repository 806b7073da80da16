// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The instruction panel and the status line. Panel lines are separated by a
// single carriage return.

#include "training/trainer.h"

namespace quorvane {

namespace {
constexpr QChar kLineEnd = u'\r';
}

// The texts are written of the stored board, white to move; the view names
// the side and the squares as the board shows them.
void Trainer::Say(const QString& text)
{
    controls_.lblTalk.setCaption(view_.named(text) + kLineEnd + kLineEnd);
}

void Trainer::Chat(const QString& text)
{
    controls_.lblTalk.setCaption(controls_.lblTalk.caption() + view_.named(text) + kLineEnd);
}

void Trainer::SetStatus()
{
    const QString status = adoGamesRS.field(QStringLiteral("Status"));
    CurrentStatus = status;
    // A drill stores no mark: whether its test was missed is known here
    // only, not from the mark the cycle gave it.
    if (drilling_) {
        CurrentStatus = PuzzleMissed ? QString::fromLatin1(kMarkMissed) : QString();
        showDrillStatus();
        return;
    }
    struct Shown {
        const char* mark;
        const char* text;
        int colour;
    };
    static constexpr Shown kShown[] = {
        {kMarkDone, "Done", 10},
        {kMarkNew, "new", 14},
        {kMarkMissed, "Miss", 12},
    };
    for (const Shown& shown : kShown) {
        if (status == QLatin1String(shown.mark)) {
            controls_.lblStatus.setCaption(QString::fromLatin1(shown.text));
            controls_.lblStatus.setForeColor(paletteColour(shown.colour));
            return;
        }
    }
}

void Trainer::StoreMark(const char* mark)
{
    // With the attempt of the test, in one transaction (attempts.cpp).
    writeAttempt(mark);
}

void Trainer::SetXStatus()
{
    PuzzleMissed = 1;
    StoreMark(kMarkMissed);
    Chat(QStringLiteral("Miss."));
    toolkit_.processEvents();
    SetStatus();
}

}  // namespace quorvane
