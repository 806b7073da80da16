// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "training/trainer.h"

#include "store/builder.h"
#include "store/historyreader.h"
#include "training/commandscope.h"
#include "training/solverjudge.h"

namespace quorvane {

Trainer::Trainer(Toolkit& toolkit, TrainerControls controls, const SpriteSet& sprites)
    : painter(toolkit, sprites), animator(painter, toolkit), toolkit_(toolkit), controls_(controls)
{
    // A write that another program holds up is waited out, with the window
    // drawn and the player told why; the answer is stored when it can be.
    adoGamesDB.setWaiting([this](const QString& why) {
        if (!writeWaitShown_) {
            writeWaitShown_ = true;
            panelBeforeWait_ = controls_.lblTalk.caption();
            // The file's name is said as it is: naming the board is its own
            // inverse, so Say undoes it on the name.
            Say(view_.named(why) + QStringLiteral(" Waiting to store your answer..."));
        }
        toolkit_.processEvents();
    });
    history.onDamaged = [this](const QString& message) { toolkit_.messageBox(message); };
}

Trainer::~Trainer() = default;

SolverJudge& Trainer::solverJudge()
{
    if (!solverJudge_) solverJudge_ = std::make_unique<SolverJudge>();
    return *solverJudge_;
}

bool Trainer::busy() const
{
    return CommandInProgress || animator.PieceInFlight || ResetInProgress || writing_;
}

bool Trainer::dropsInput()
{
    return busy() || toolkit_.timer() - testShownAt_ < toolkit_.inputSettleSeconds();
}

History Trainer::storedHistory()
{
    return readHistory(adoGamesDB);
}

void Trainer::closeDatabase()
{
    adoGamesRS.close();
    adoScoresRS.close();
    adoGamesDB.close();
}

void Trainer::MakeDatabaseClick()
{
    if (busy()) return;
    CommandScope scope(CommandInProgress);
    const BuildReport report = BuildDatabase(QStringLiteral("cmate.dat"), adoGamesRS);
    if (!report.ok()) toolkit_.messageBox(report.error);
    toolkit_.endProgram();
}

}  // namespace quorvane
