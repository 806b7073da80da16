// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Files > Preferences: the player's own choices of how the training goes,
// one control for each, shown as they stand and handed back on OK.

#include <QDialog>

#include "training/preferences.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace quorvane {

class PreferencesDialog : public QDialog {
    Q_OBJECT
public:
    // Modal over `owner`, showing `current`.
    explicit PreferencesDialog(const Preferences& current, QWidget* owner = nullptr);

    // The preferences as the controls show them.
    Preferences chosen() const;

    QCheckBox* findMoveAfterMiss;
    // Which side is at the bottom of the board: the side to move, white or
    // black, in that order.
    QComboBox* boardSide;
    // The pause before the move before a test, in milliseconds.
    QSpinBox* moveBeforePause;
    QCheckBox* movePiece;
    QComboBox* boardCoordinates;
    QSpinBox* retention;  // in percent

private:
    Preferences shown_;
};

}  // namespace quorvane
