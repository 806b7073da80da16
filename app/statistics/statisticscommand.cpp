// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/statistics/statisticscommand.h"

#include "toolkit/toolkit.h"

namespace quorvane {

StatisticsCommand::StatisticsCommand(QWidget* owner, Toolkit& toolkit, StatisticsHooks hooks)
    : owner_(owner), toolkit_(toolkit), hooks_(std::move(hooks))
{
}

void StatisticsCommand::show()
{
    if (!window_) {
        QString why;
        QWidget* made = StatisticsLoader::make(hooks_, owner_, &why);
        if (!made) {
            toolkit_.messageBox(
                QStringLiteral("The statistics window cannot be opened: %1").arg(why));
            return;
        }
        window_ = made;
        window_->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        StatisticsLoader::refresh(window_);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void StatisticsCommand::refresh()
{
    if (window_) StatisticsLoader::refresh(window_);
}

}  // namespace quorvane
