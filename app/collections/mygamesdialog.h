// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// New Collection from My Games: the player's own game files, a name and
// the player's name as the games spell it, then the collection of the mates
// found in those games built by quorvane-mygames, with the progress, Cancel
// and shortfall question every collection build has. The player's name is
// remembered for the next time.

#include "app/collections/collectionbuilddialog.h"

class QLineEdit;
class QListWidget;

namespace quorvane {

class MyGamesDialog : public CollectionBuildDialog {
    Q_OBJECT
public:
    explicit MyGamesDialog(QWidget* parent = nullptr);

    QListWidget* gamesList;
    QPushButton* addButton;
    QPushButton* removeButton;
    QLineEdit* nameEdit;
    QLineEdit* playerEdit;

    // Adds game files to the list, each once.
    void addGames(const QStringList& files);
    QStringList games() const;

    // The arguments for quorvane-mygames, or empty with the reason in the
    // dialog when the choices cannot be used.
    QStringList arguments() override;

protected:
    bool readProgress(const QStringList& fields, Progress* figures) const override;
    void setChoicesEnabled(bool enabled) override;

private:
    void removeSelected();
    void rememberPlayer();
};

}  // namespace quorvane
