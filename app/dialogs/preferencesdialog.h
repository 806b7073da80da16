// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Files > Preferences: the player's own choices of how the training goes,
// one control for each, shown as they stand and handed back on OK.

#include <QDialog>

#include "training/preferences.h"

class QCheckBox;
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
    QCheckBox* movePiece;
    QCheckBox* boardCoordinates;
    QSpinBox* retention;  // in percent

private:
    Preferences shown_;
};

}  // namespace quorvane
