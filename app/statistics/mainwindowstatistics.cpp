// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The main window's Statistics command: the statistics window, made by its
// library the first time it is asked for and brought forward after.

#include "app/mainwindow.h"
#include "app/statistics/statisticsloader.h"
#include "store/historyreader.h"
#include "store/testsources.h"
#include "toolkit/toolkit.h"
#include "training/trainer.h"

namespace quorvane {

void MainWindow::mnuStatistics_Click()
{
    route([this] {
        if (!statistics_) {
            StatisticsHooks hooks{
                [this] {
                    History history = readHistory(trainer_->adoGamesDB);
                    history.sources = readTestSources(currentFolder_);
                    return history;
                },
                [this](int book, int puzzle) {
                    route([this, book, puzzle] { trainer_->ChooseTest(book, puzzle); });
                }};
            QString why;
            QWidget* made = StatisticsLoader::make(std::move(hooks), this, &why);
            if (!made) {
                toolkit_.messageBox(
                    QStringLiteral("The statistics window cannot be opened: %1").arg(why));
                return;
            }
            statistics_ = made;
            statistics_->setAttribute(Qt::WA_DeleteOnClose);
        } else {
            StatisticsLoader::refresh(statistics_);
        }
        statistics_->show();
        statistics_->raise();
        statistics_->activateWindow();
    });
}

}  // namespace quorvane
