// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Open Collection: the bundled puzzles and every collection in the data
// folder with its solved / missed / new counts and when it was last
// trained, last trained first. Open chooses one; Rename and Remove (after a
// confirmation) act on the collection chosen in the list, never on the
// bundled puzzles nor on the collection open in the window.

#include <QDialog>
#include <QList>

#include "app/collections/collections.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace quorvane {

class CollectionDialog : public QDialog {
    Q_OBJECT
public:
    // `current` is the collection open in the window: its folder, or empty
    // when the window's database is none of the collections.
    CollectionDialog(const QString& currentFolder, QWidget* parent = nullptr);

    // The collection chosen when the dialog was accepted.
    const CollectionInfo& chosen() const { return chosen_; }
    // Selects the row of a collection by name (empty: the bundled puzzles).
    bool select(const QString& name);
    // Reads the list again from the data folder.
    void reload();

    QTableWidget* list;
    QPushButton* openButton;
    QPushButton* renameButton;
    QPushButton* removeButton;
    QPushButton* closeButton;
    // What went wrong last, in the dialog itself.
    QLabel* message;

private:
    const CollectionInfo* selected() const;
    void selectionChanged();
    void openSelected();
    void renameSelected();
    void removeSelected();

    QString currentFolder_;
    QList<CollectionInfo> collections_;
    CollectionInfo chosen_;
};

}  // namespace quorvane
