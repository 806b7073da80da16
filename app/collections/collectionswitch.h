// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window's collections: the Open and New Collection dialogs, and
// the switch of the training to another database without a restart. The
// window hands it the session and a way to run a step as one of its own
// handlers; the switch tells the window through its signals.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "app/collections/collections.h"

class QTimer;
class QWidget;

namespace quorvane {

class MyGamesDialog;
class NewCollectionDialog;
class Toolkit;
class Trainer;

class CollectionSwitch : public QObject {
    Q_OBJECT
public:
    // Runs a step of the training as the window runs its handlers: a
    // failure the training does not handle itself ends the program.
    using Runner = std::function<void(const std::function<void()>&)>;

    // The dialogs are windows of `window`; messages go through `toolkit`.
    // The collection in training is the one in the working directory.
    CollectionSwitch(QWidget* window, Toolkit& toolkit, Trainer& trainer, Runner run);

    // Open Collection: the dialog, then the switch to the collection chosen.
    void chooseCollection();
    // New Collection, and New Collection from My Games: the dialog that
    // builds one, made anew unless it is up; its Open switches to the
    // collection made.
    void showNewCollection();
    void showNewFromGames();

    // Switches the training to another collection: the old connection and
    // record sets are closed, the new database set up as at start, and the
    // choice remembered for the launcher. A switch asked for while a
    // command is handled or a piece slides waits for it to end. A
    // collection that cannot be opened, or whose marks could not be saved,
    // is reported and the current one stays.
    void open(const CollectionInfo& collection);
    bool pending() const { return pending_.has_value(); }
    // The folder of the database in training.
    QString folder() const { return folder_; }
    // The main window's title: the program's, and the collection's.
    QString windowTitle() const;

    // The dialogs while they are up (they are not modal).
    NewCollectionDialog* newCollectionDialog() const;
    MyGamesDialog* myGamesDialog() const;

signals:
    // The training has switched to the collection titled `title`; it is
    // not yet remembered for the next start.
    void opened(const QString& title);
    // The switch is over: the window takes up the training again, as on a
    // return from a dialog.
    void settled();

private:
    template <typename Dialog>
    void showBuildDialog(QPointer<Dialog>& dialog);
    void switchCollection();

    QWidget* window_;
    Toolkit& toolkit_;
    Trainer& trainer_;
    Runner run_;
    QString folder_;
    std::optional<CollectionInfo> pending_;
    QTimer* retry_ = nullptr;
    QPointer<NewCollectionDialog> newCollection_;
    QPointer<MyGamesDialog> myGames_;
};

}  // namespace quorvane
