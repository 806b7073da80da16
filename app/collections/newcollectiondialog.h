// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// New Collection: a puzzle file, a name and the choice of puzzles, then the
// collection built by quorvane-collection in a process of its own while
// the player goes on training: the dialog is not modal. It shows the
// progress (how much of the file is read and how full the books are, rows
// read, puzzles taken per depth, refusals, the rate and the time left),
// can cancel the build at any moment leaving nothing behind, asks whether
// to keep what was found when a depth falls short, and comes to the front
// to say when the collection is ready; Open then switches to it.

#include "app/collections/collectionbuilddialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace quorvane {

class NewCollectionDialog : public CollectionBuildDialog {
    Q_OBJECT
public:
    explicit NewCollectionDialog(QWidget* parent = nullptr);

    QLineEdit* fileEdit;
    QPushButton* browseButton;
    QLineEdit* nameEdit;
    QSpinBox* minRating;
    QSpinBox* maxRating;
    QLineEdit* themesEdit;
    QComboBox* themesMode;  // all of, any of
    QSpinBox* minPopularity;
    QComboBox* layoutMode;  // bundled, chosen
    QLineEdit* layoutEdit;
    QCheckBox* proveCheck;

    // The arguments for quorvane-collection, or empty with the reason in
    // the dialog when the choices cannot be used.
    QStringList arguments() override;

protected:
    bool readProgress(const QStringList& fields, Progress* figures) const override;
    void setChoicesEnabled(bool enabled) override;
};

}  // namespace quorvane
