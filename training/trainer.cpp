// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "training/trainer.h"

#include "store/builder.h"
#include "training/commandscope.h"

namespace quorvane {

Trainer::Trainer(Toolkit& toolkit, TrainerControls controls, const SpriteSet& sprites)
    : painter(toolkit, sprites),
      animator(painter, toolkit),
      toolkit_(toolkit),
      controls_(controls)
{
}

bool Trainer::busy() const { return CommandInProgress || animator.PieceInFlight || ResetInProgress; }

void Trainer::MakeDatabaseClick()
{
    if (busy()) return;
    CommandScope scope(CommandInProgress);
    const BuildReport report = BuildDatabase(QStringLiteral("cmate.dat"), adoGamesRS);
    if (!report.ok()) toolkit_.messageBox(report.error);
    toolkit_.endProgram();
}

}  // namespace quorvane
