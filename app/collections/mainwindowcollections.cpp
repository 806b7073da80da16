// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The main window's collections: the Open and New Collection dialogs, and
// the switch of the training to another database without a restart.

#include <QDir>
#include <QTimer>

#include "app/access/narrator.h"
#include "app/collections/collectiondialog.h"
#include "app/collections/mygamesdialog.h"
#include "app/collections/newcollectiondialog.h"
#include "app/mainwindow.h"
#include "app/statistics/statisticsloader.h"
#include "store/database.h"
#include "store/writecheck.h"
#include "toolkit/toolkit.h"
#include "training/trainer.h"

namespace quorvane {

void MainWindow::mnuOpenCollection_Click()
{
    CollectionDialog dialog(currentFolder_, this);
    if (dialog.exec() == QDialog::Accepted) openCollection(dialog.chosen());
}

template <typename Dialog>
void MainWindow::showBuildDialog(QPointer<Dialog>& dialog)
{
    // Not modal: the build may take minutes, and the player trains on
    // meanwhile. One dialog of a kind at a time; the menu brings it back up.
    if (!dialog) {
        Dialog* made = new Dialog(this);
        dialog = made;
        made->setAttribute(Qt::WA_DeleteOnClose);
        connect(made, &QDialog::accepted, this, [this, made] {
            CollectionInfo collection;
            collection.name = made->createdName();
            collection.folder = quorvane::collectionFolder(collection.name);
            // After the dialog has closed: the switch handles events, among
            // them the dialog's own deletion.
            QMetaObject::invokeMethod(
                this, [this, collection] { openCollection(collection); }, Qt::QueuedConnection);
        });
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void MainWindow::mnuNewCollection_Click()
{
    showBuildDialog(newCollection_);
}

void MainWindow::mnuNewFromGames_Click()
{
    showBuildDialog(myGames_);
}

NewCollectionDialog* MainWindow::newCollectionDialog() const
{
    return newCollection_;
}

MyGamesDialog* MainWindow::myGamesDialog() const
{
    return myGames_;
}

void MainWindow::openCollection(const CollectionInfo& collection)
{
    pendingSwitch_ = collection;
    switchCollection();
}

void MainWindow::switchCollection()
{
    if (!pendingSwitch_) return;
    // A command or a sliding piece is not cut short: the switch comes when
    // it has ended.
    if (trainer_->busy()) {
        switchRetry_->start();
        return;
    }
    const CollectionInfo collection = *pendingSwitch_;
    pendingSwitch_.reset();
    // A collection whose marks cannot be saved is not opened at all: the
    // first mark would end the program. The probe stays open until the
    // trainer has its own connection, so that the engine's files beside the
    // database (its log and shared index) are made once, not twice.
    Connection probe;
    try {
        probe.openPath(collection.database(), Access::Shared);
        if (const QString why = whyNotWritable(probe); !why.isEmpty()) {
            toolkit_.messageBox(
                QStringLiteral("%1 cannot be opened: its marks cannot be saved in %2, since %3. "
                               "The training stays where it is.")
                    .arg(collection.title(), QDir::toNativeSeparators(collection.folder), why));
            return;
        }
    } catch (const DatabaseError&) {
        // Reported below, where the switch tries it and keeps the current
        // collection.
    }
    const QString previous = trainer_->ConnectionString;
    // The test on the board is left, in the file it came from, and a drill
    // of that collection ends with it. The file is closed right after.
    try {
        trainer_->TestLeft();
    } catch (const DatabaseError& error) {
        toolkit_.messageBox(error.message());
    }
    trainer_->LeaveDrill();
    auto closeAll = [this] {
        trainer_->adoGamesRS.close();
        trainer_->adoScoresRS.close();
        trainer_->adoGamesDB.close();
    };
    trainer_->adoGamesRS.close();
    trainer_->adoScoresRS.close();
    trainer_->adoGamesDB.close();
    trainer_->ConnectionString = connectionStringFor(collection.database());
    try {
        trainer_->SetGame();
    } catch (const DatabaseError& error) {
        // The current collection stays open.
        probe.close();
        closeAll();
        trainer_->ConnectionString = previous;
        toolkit_.messageBox(
            QStringLiteral("%1 cannot be opened: %2").arg(collection.title(), error.message()));
        route([this] {
            trainer_->SetGame();
            trainer_->ActivateGame();
        });
        return;
    }
    probe.close();
    currentFolder_ = collection.folder;
    showCollectionTitle();
    if (narrator_) narrator_->collectionOpened(collection.title());
    QString why;
    if (!rememberCollection(collection.name, &why))
        toolkit_.messageBox(
            QStringLiteral("The collection opened, but cannot be remembered for the next start: %1")
                .arg(why));
    // The focus stays where it was, as on a return from the dialog.
    gridAdapter_->holdFocus(focusWidget() != nullptr);
    route([this] { trainer_->ActivateGame(); });
    gridAdapter_->holdFocus(false);
    if (statistics_) StatisticsLoader::refresh(statistics_);
}

void MainWindow::showCollectionTitle()
{
    CollectionInfo collection;
    if (collectionInFolder(currentFolder_, &collection))
        setWindowTitle(
            QStringLiteral("%1 - %2").arg(QString::fromLatin1(kAppTitle), collection.title()));
    else
        setWindowTitle(QString::fromLatin1(kAppTitle));
}

}  // namespace quorvane
