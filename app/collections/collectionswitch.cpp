// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/collections/collectionswitch.h"

#include <QDir>
#include <QTimer>
#include <QWidget>

#include "app/collections/collectiondialog.h"
#include "app/collections/mygamesdialog.h"
#include "app/collections/newcollectiondialog.h"
#include "store/database.h"
#include "store/writecheck.h"
#include "toolkit/toolkit.h"
#include "training/trainer.h"

namespace quorvane {

CollectionSwitch::CollectionSwitch(QWidget* window, Toolkit& toolkit, Trainer& trainer, Runner run)
    : QObject(window),
      window_(window),
      toolkit_(toolkit),
      trainer_(trainer),
      run_(std::move(run)),
      folder_(QDir::currentPath())
{
    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    retry_->setInterval(20);
    connect(retry_, &QTimer::timeout, this, &CollectionSwitch::switchCollection);
}

void CollectionSwitch::chooseCollection()
{
    CollectionDialog dialog(folder_, window_);
    if (dialog.exec() == QDialog::Accepted) open(dialog.chosen());
}

template <typename Dialog>
void CollectionSwitch::showBuildDialog(QPointer<Dialog>& dialog)
{
    // Not modal: the build may take minutes, and the player trains on
    // meanwhile. One dialog of a kind at a time; the menu brings it back up.
    if (!dialog) {
        Dialog* made = new Dialog(window_);
        dialog = made;
        made->setAttribute(Qt::WA_DeleteOnClose);
        connect(made, &QDialog::accepted, this, [this, made] {
            CollectionInfo collection;
            collection.name = made->createdName();
            collection.folder = quorvane::collectionFolder(collection.name);
            // After the dialog has closed: the switch handles events, among
            // them the dialog's own deletion.
            QMetaObject::invokeMethod(
                this, [this, collection] { open(collection); }, Qt::QueuedConnection);
        });
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void CollectionSwitch::showNewCollection()
{
    showBuildDialog(newCollection_);
}

void CollectionSwitch::showNewFromGames()
{
    showBuildDialog(myGames_);
}

NewCollectionDialog* CollectionSwitch::newCollectionDialog() const
{
    return newCollection_;
}

MyGamesDialog* CollectionSwitch::myGamesDialog() const
{
    return myGames_;
}

void CollectionSwitch::open(const CollectionInfo& collection)
{
    pending_ = collection;
    switchCollection();
}

void CollectionSwitch::switchCollection()
{
    if (!pending_) return;
    // A command or a sliding piece is not cut short: the switch comes when
    // it has ended.
    if (trainer_.busy()) {
        retry_->start();
        return;
    }
    const CollectionInfo collection = *pending_;
    pending_.reset();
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
    const QString previous = trainer_.connectionString();
    // The test on the board is left, in the file it came from, and a drill
    // of that collection ends with it. The file is closed right after.
    try {
        trainer_.TestLeft();
    } catch (const DatabaseError& error) {
        toolkit_.messageBox(error.message());
    }
    trainer_.LeaveDrill();
    trainer_.closeDatabase();
    trainer_.setConnectionString(connectionStringFor(collection.database()));
    try {
        trainer_.SetGame();
    } catch (const DatabaseError& error) {
        // The current collection stays open.
        probe.close();
        trainer_.closeDatabase();
        trainer_.setConnectionString(previous);
        toolkit_.messageBox(
            QStringLiteral("%1 cannot be opened: %2").arg(collection.title(), error.message()));
        run_([this] {
            trainer_.SetGame();
            trainer_.ActivateGame();
        });
        return;
    }
    probe.close();
    folder_ = collection.folder;
    emit opened(collection.title());
    QString why;
    if (!rememberCollection(collection.name, &why))
        toolkit_.messageBox(
            QStringLiteral("The collection opened, but cannot be remembered for the next start: %1")
                .arg(why));
    emit settled();
}

QString CollectionSwitch::windowTitle() const
{
    CollectionInfo collection;
    if (collectionInFolder(folder_, &collection))
        return QStringLiteral("%1 - %2").arg(QString::fromLatin1(kAppTitle), collection.title());
    return QString::fromLatin1(kAppTitle);
}

}  // namespace quorvane
