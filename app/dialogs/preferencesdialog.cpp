// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialogs/preferencesdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace quorvane {

PreferencesDialog::PreferencesDialog(const Preferences& current, QWidget* owner)
    : QDialog(owner), shown_(current)
{
    setObjectName(QStringLiteral("frmPreferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);

    findMoveAfterMiss =
        new QCheckBox(QStringLiteral("&Let me find the right move after a miss"), this);
    findMoveAfterMiss->setObjectName(QStringLiteral("chkFindMoveAfterMiss"));
    findMoveAfterMiss->setChecked(current.findMoveAfterMiss);
    layout->addWidget(findMoveAfterMiss);

    movePiece = new QCheckBox(
        QStringLiteral("&Move the piece myself: click it, then its square, or drag it"), this);
    movePiece->setObjectName(QStringLiteral("chkMovePiece"));
    movePiece->setChecked(current.movePiece);
    layout->addWidget(movePiece);
    auto* form = new QFormLayout;
    boardSide = new QComboBox(this);
    boardSide->setObjectName(QStringLiteral("cboBoardSide"));
    boardSide->addItems({QStringLiteral("The side to move"), QStringLiteral("Always white"),
                         QStringLiteral("Always black")});
    boardSide->setCurrentIndex(static_cast<int>(current.boardSide));
    form->addRow(QStringLiteral("&Side at the bottom of the board:"), boardSide);
    moveBeforePause = new QSpinBox(this);
    moveBeforePause->setObjectName(QStringLiteral("spnMoveBeforePause"));
    moveBeforePause->setRange(0, 1000);
    moveBeforePause->setSingleStep(100);
    moveBeforePause->setSuffix(QStringLiteral(" ms"));
    moveBeforePause->setValue(current.moveBeforePause);
    form->addRow(QStringLiteral("&Pause before the opponent's move:"), moveBeforePause);
    layout->addLayout(form);
    auto* edges = new QFormLayout;
    boardCoordinates = new QComboBox(this);
    boardCoordinates->setObjectName(QStringLiteral("cboBoardCoordinates"));
    // In the order of Preferences::Coordinates.
    boardCoordinates->addItems({QStringLiteral("When the board is turned for black"),
                                QStringLiteral("Always"), QStringLiteral("Never")});
    boardCoordinates->setCurrentIndex(static_cast<int>(current.boardCoordinates));
    edges->addRow(QStringLiteral("Files and ranks along the &board's edges:"), boardCoordinates);
    layout->addLayout(edges);

    auto* reviews = new QFormLayout;
    retention = new QSpinBox(this);
    retention->setObjectName(QStringLiteral("spnRetention"));
    retention->setRange(int(std::lround(kLeastRetention * 100)),
                        int(std::lround(kMostRetention * 100)));
    retention->setSuffix(QStringLiteral(" %"));
    retention->setValue(int(std::lround(current.retention * 100)));
    retention->setAccessibleDescription(
        QStringLiteral("Higher brings the reviews of due tests sooner."));
    reviews->addRow(QStringLiteral("&Review a test when the chance of remembering it falls to"),
                    retention);
    layout->addLayout(reviews);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

Preferences PreferencesDialog::chosen() const
{
    // Starts from what was shown, so a preference without a control here
    // keeps its value.
    Preferences preferences = shown_;
    preferences.findMoveAfterMiss = findMoveAfterMiss->isChecked();
    preferences.movePiece = movePiece->isChecked();
    preferences.boardSide = static_cast<BoardSide>(boardSide->currentIndex());
    preferences.moveBeforePause = moveBeforePause->value();
    preferences.boardCoordinates =
        static_cast<Preferences::Coordinates>(boardCoordinates->currentIndex());
    // A retention the spin box cannot show stays as it was until changed.
    if (retention->value() != int(std::lround(shown_.retention * 100)))
        preferences.retention = retention->value() / 100.0;
    return preferences;
}

}  // namespace quorvane
