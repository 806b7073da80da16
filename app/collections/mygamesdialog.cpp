// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/collections/mygamesdialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QVBoxLayout>

#include "app/collections/collections.h"
#include "training/preferences.h"

namespace quorvane {

namespace {

// Collects games files, a collection name and an optional player, and turns them into the command
// line of a tool that searches the games for mates. The base class runs the tool: it asks
// arguments() for the choices, where an empty list means refused, hands progress lines to
// readProgress(), and locks the choices through setChoicesEnabled(). The list widget is the only
// store of the chosen files, each row's text being a path. The player's name outlives the dialog
// in a settings file, read in the constructor and written when the command has started.
const QString kPlayerKey = QStringLiteral("mygames/player");

// With the preferences, in the user's configuration folder.
QSettings choices()
{
    return QSettings(configurationFile(), QSettings::IniFormat);
}

}  // namespace

// The two texts at the end are for the base class: what a depth that falls short is lacking, and a
// part by which the tool's closing line of counts is recognised.
MyGamesDialog::MyGamesDialog(QWidget* parent)
    : CollectionBuildDialog({QStringLiteral("quorvane-mygames"), "QUORVANE_MYGAMES_TOOL",
                             QStringLiteral("mates"), QStringLiteral(" games read, ")},
                            parent)
{
    setObjectName(QStringLiteral("frmNewFromGames"));
    setWindowTitle(QStringLiteral("New Collection from My Games"));

    gamesList = new QListWidget(this);
    gamesList->setObjectName(QStringLiteral("lstGames"));
    gamesList->setAccessibleName(QStringLiteral("Games files"));
    gamesList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Room for a few files with their folders; the list scrolls beyond.
    gamesList->setMinimumWidth(gamesList->fontMetrics().averageCharWidth() * 48);
    // Four lines of text, the frame above and below, and 4 pixels more: with a line height of 16
    // and a frame of 1 that is 64 + 2 + 4 = 70.
    gamesList->setFixedHeight(gamesList->fontMetrics().height() * 4 + 2 * gamesList->frameWidth() +
                              4);
    // The access keys of these controls are A, M, F, N and P, each used once; a new choice needs
    // another letter.
    addButton = new QPushButton(QStringLiteral("&Add..."), this);
    removeButton = new QPushButton(QStringLiteral("Re&move"), this);
    removeButton->setEnabled(false);
    nameEdit = new QLineEdit(this);
    playerEdit = new QLineEdit(this);
    playerEdit->setPlaceholderText(QStringLiteral("your name in the games; empty: both sides"));
    playerEdit->setToolTip(
        QStringLiteral("Only the positions where this player was to move are searched: the name as "
                       "the games' White and Black tags spell it, in any case. Left empty, every "
                       "position of both sides is."));
    playerEdit->setText(choices().value(kPlayerKey).toString());

    auto* form = new QFormLayout;
    auto* fileButtons = new QVBoxLayout;
    fileButtons->addWidget(addButton);
    fileButtons->addWidget(removeButton);
    fileButtons->addStretch();
    auto* filesRow = new QHBoxLayout;
    filesRow->addWidget(gamesList, 0, Qt::AlignTop);
    filesRow->addLayout(fileButtons);
    // The row holds a layout, not a single widget, so the caption is told which widget its access
    // key goes to.
    form->addRow(caption(QStringLiteral("Games &files:"), gamesList), filesRow);
    form->addRow(caption(QStringLiteral("&Name:"), nameEdit), nameEdit);
    form->addRow(caption(QStringLiteral("&Player:"), playerEdit), playerEdit);
    addBuildControls(form, QStringLiteral("Files read:"), QStringLiteral("Games files read"));

    connect(addButton, &QPushButton::clicked, this, [this] {
        // A cancelled file dialog returns an empty list, and addGames() then changes nothing.
        addGames(QFileDialog::getOpenFileNames(
            this, QStringLiteral("Games Files"), QDir::homePath(),
            QStringLiteral("Games files (*.pgn *.pgn.zst);;All files (*)")));
    });
    connect(removeButton, &QPushButton::clicked, this, &MyGamesDialog::removeSelected);
    connect(gamesList, &QListWidget::itemSelectionChanged, this, [this] {
        // The list is disabled while the command runs, and asking for that here keeps a change of
        // selection from enabling Remove in the meantime.
        removeButton->setEnabled(gamesList->isEnabled() && !gamesList->selectedItems().isEmpty());
    });
    // Tied to the start and not to the button, so a name from refused choices is not stored.
    connect(this, &CollectionBuildDialog::started, this, &MyGamesDialog::rememberPlayer);
}

void MyGamesDialog::addGames(const QStringList& files)
{
    // Paths are compared as exact text with the rows present before this call.
    const QStringList listed = games();
    for (const QString& file : files)
        if (!listed.contains(file)) gamesList->addItem(file);
}

QStringList MyGamesDialog::games() const
{
    QStringList files;
    for (int row = 0; row < gamesList->count(); ++row) files << gamesList->item(row)->text();
    return files;
}

void MyGamesDialog::removeSelected()
{
    // Deleting an item also takes it out of its list widget, and selectedItems() returns a
    // separate list, so the loop is not disturbed. No selection remains afterwards, hence the
    // disabled button.
    qDeleteAll(gamesList->selectedItems());
    removeButton->setEnabled(false);
}

// Checks the files first and the name last, and stops at the first problem, so the dialog shows
// one reason at a time.
QStringList MyGamesDialog::arguments()
{
    const QStringList files = games();
    const QString name = nameEdit->text().trimmed();
    if (files.isEmpty()) return refuse(QStringLiteral("Add the files of your games."));
    // Matches the end of the path in any case: Club.PGN and club.pgn.zst pass, club.zst and
    // club.pgn.gz do not. Static, so the pattern is built only once.
    static const QRegularExpression gamesFile(QStringLiteral("\\.pgn(\\.zst)?$"),
                                              QRegularExpression::CaseInsensitiveOption);
    for (const QString& file : files) {
        if (!gamesFile.match(file).hasMatch())
            return refuse(QStringLiteral("%1 is not a games file: choose .pgn files, also "
                                         "compressed as .zst.")
                              .arg(QFileInfo(file).fileName()));
        // A file may have been moved or deleted since it was added to the list, so it is looked up
        // again at each attempt.
        const QFileInfo info(file);
        if (!info.exists() || info.isDir() || !info.isReadable())
            return refuse(QStringLiteral("%1 cannot be read.").arg(file));
    }
    if (const QString problem = nameProblem(name); !problem.isEmpty()) return refuse(problem);

    // The base class expects the name first. For a collection Club from /g/a.pgn and the player
    // Ann the result is Club /g/a.pgn --machine --if-short ask --player Ann.
    QStringList args = QStringList{name} + files;
    args << QStringLiteral("--machine") << QStringLiteral("--if-short") << QStringLiteral("ask");
    const QString player = playerEdit->text().trimmed();
    // Without the option the positions of both sides are searched, as the tooltip promises.
    if (!player.isEmpty()) args << QStringLiteral("--player") << player;
    return args;
}

// Field 0 is the word progress, and fields 1 to 8 are required. The text takes them out of order:
// progress, 120, 9000, 14, 10, 4, 300, 25, 2:6/10 reads as 120 games, 9000 positions, 300 per
// second, then 14 found, 10 taken, 4 refused, with 25 seconds left.
bool MyGamesDialog::readProgress(const QStringList& fields, Progress* p) const
{
    if (fields.size() < 9) return false;
    // The search on one line, what it found on the next.
    p->counts = QStringLiteral(
                    "%1 games read, %2 positions searched, %3 positions/s\n"
                    "%4 mates found, %5 taken, %6 refused")
                    .arg(fields[1].toLongLong())
                    .arg(fields[2].toLongLong())
                    .arg(fields[6].toLongLong())
                    .arg(fields[3].toLongLong())
                    .arg(fields[4].toLongLong())
                    .arg(fields[5].toLongLong());
    p->secondsLeft = fields[7].toLongLong();
    p->depths = fields[8];
    // The byte figures are optional: value() gives an empty string for a missing field, which
    // converts to 0.
    p->bytesRead = fields.value(9).toLongLong();
    p->bytesTotal = fields.value(10).toLongLong();
    return true;
}

void MyGamesDialog::setChoicesEnabled(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{gamesList, addButton, nameEdit, playerEdit})
        w->setEnabled(on);
    // Handled apart from the others, because it also needs a selected row when the choices come
    // back.
    removeButton->setEnabled(on && !gamesList->selectedItems().isEmpty());
}

void MyGamesDialog::rememberPlayer()
{
    QSettings settings = choices();
    // Trimmed as in arguments(). An empty name is stored too and replaces the earlier one, so the
    // next dialog starts with an empty field.
    settings.setValue(kPlayerKey, playerEdit->text().trimmed());
}

}  // namespace quorvane
