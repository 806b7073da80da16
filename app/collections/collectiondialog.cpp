// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/collections/collectiondialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/layout/layout.h"

namespace quorvane {

namespace {

// Shows the collections as table rows and lets the user open, rename or remove the selected one.
// reload() fills collections_ and the table in the same order, so a row number indexes both, and
// selected() turns the table's selection back into an entry. Each change of selection passes
// through selectionChanged(), which decides which buttons work. Renaming and removing go through
// the functions of collections.h and then reload the list, while opening only stores a copy in
// chosen_ and accepts, leaving the switch to the caller. Folders are compared by canonical path,
// and a folder that does not exist equals nothing.
bool sameFolder(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

}  // namespace

// Builds the widgets and connections first and calls reload() last, because reload() writes to the
// list and sets the state of the buttons.
CollectionDialog::CollectionDialog(const QString& currentFolder, QWidget* parent)
    : QDialog(parent), currentFolder_(currentFolder)
{
    setObjectName(QStringLiteral("frmCollections"));
    setWindowTitle(QStringLiteral("Open Collection"));

    list = new QTableWidget(0, 5, this);
    list->setObjectName(QStringLiteral("lstCollections"));
    list->setAccessibleName(QStringLiteral("Collections"));
    list->setHorizontalHeaderLabels({QStringLiteral("Collection"), QStringLiteral("Solved"),
                                     QStringLiteral("Missed"), QStringLiteral("New"),
                                     QStringLiteral("Last trained")});
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    // The arrows move in the list; Tab goes on to the buttons.
    list->setTabKeyNavigation(false);
    // The last column takes the spare width, since it also carries the error text of a collection
    // whose marks could not be read.
    list->horizontalHeader()->setStretchLastSection(true);

    message = new QLabel(this);
    message->setObjectName(QStringLiteral("lblMessage"));
    message->setWordWrap(true);
    // Names and error texts are shown literally, so a character such as < in them is not taken for
    // markup.
    message->setTextFormat(Qt::PlainText);

    auto* buttons = new QDialogButtonBox(this);
    openButton = buttons->addButton(QStringLiteral("&Open"), QDialogButtonBox::AcceptRole);
    renameButton = buttons->addButton(QStringLiteral("Re&name..."), QDialogButtonBox::ActionRole);
    removeButton = buttons->addButton(QStringLiteral("&Remove..."), QDialogButtonBox::ActionRole);
    closeButton = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    openButton->setDefault(true);
    // The buttons do their own work; the box must not end the dialog.
    disconnect(buttons, nullptr, this, nullptr);
    connect(openButton, &QPushButton::clicked, this, &CollectionDialog::openSelected);
    connect(renameButton, &QPushButton::clicked, this, &CollectionDialog::renameSelected);
    connect(removeButton, &QPushButton::clicked, this, &CollectionDialog::removeSelected);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(list, &QTableWidget::itemSelectionChanged, this, &CollectionDialog::selectionChanged);
    connect(list, &QTableWidget::cellDoubleClicked, this, &CollectionDialog::openSelected);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addWidget(message);
    layout->addWidget(buttons);
    resize(560, 320);

    reload();
}

// Keeps the selection by name rather than by row, because the order may change between two
// readings. The name is copied before collections_ is replaced, which ends the life of the entry
// that selected() points to.
void CollectionDialog::reload()
{
    const QString keep = selected() ? selected()->name : QString();
    collections_ = listCollections();
    // Going through zero rows drops the old items and the old selection before the new rows are
    // made.
    list->setRowCount(0);
    list->setRowCount(static_cast<int>(collections_.size()));
    const QLocale locale;
    for (int row = 0; row < collections_.size(); ++row) {
        const CollectionInfo& info = collections_[row];
        QString title = info.title();
        if (sameFolder(info.folder, currentFolder_)) title += QStringLiteral(" (open)");
        // With an error the three counts stay blank, as they may be partial, and the error takes
        // the place of the date.
        const QStringList cells = {
            title, info.error.isEmpty() ? QString::number(info.solved) : QString(),
            info.error.isEmpty() ? QString::number(info.missed) : QString(),
            info.error.isEmpty() ? QString::number(info.fresh) : QString(),
            info.error.isEmpty() ? locale.toString(info.lastTrained, QLocale::ShortFormat)
                                 : info.error};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // Columns 1 to 3 hold the counts and are aligned as numbers; the title and the last
            // column keep the default alignment.
            if (column > 0 && column < 4) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            list->setItem(row, column, item);
        }
    }
    list->resizeColumnsToContents();
    // An empty keep is also the name of the bundled puzzles, so a first load selects their row
    // when it is listed. Row 0 is the fallback when the kept name is no longer there.
    if (!select(keep) && !collections_.isEmpty()) list->selectRow(0);
    // Called directly as well, so that the buttons are also right when the list is empty and no
    // row can be selected.
    selectionChanged();
}

bool CollectionDialog::select(const QString& name)
{
    for (int row = 0; row < collections_.size(); ++row) {
        if (collections_[row].name == name) {
            list->selectRow(row);
            return true;
        }
    }
    return false;
}

// The pointer leads into collections_ and holds only until the next reload(); callers copy what
// they need beyond that. Null means that no row is selected.
const CollectionInfo* CollectionDialog::selected() const
{
    const QList<QTableWidgetSelectionRange> ranges = list->selectedRanges();
    if (ranges.isEmpty()) return nullptr;
    const int row = ranges.first().topRow();
    // The range is checked because reload() replaces collections_ while the table still has its
    // old rows.
    return row >= 0 && row < collections_.size() ? &collections_[row] : nullptr;
}

// An unreadable collection cannot be opened but can still be renamed or removed. The bundled
// puzzles and the collection open in the window can only be opened.
void CollectionDialog::selectionChanged()
{
    const CollectionInfo* info = selected();
    const bool isOpen = info && sameFolder(info->folder, currentFolder_);
    openButton->setEnabled(info && info->error.isEmpty());
    renameButton->setEnabled(info && !info->bundled() && !isOpen);
    removeButton->setEnabled(info && !info->bundled() && !isOpen);
}

void CollectionDialog::openSelected()
{
    const CollectionInfo* info = selected();
    if (!info) return;
    // A double click gets here even when the Open button is disabled, so the error is checked
    // again and shown.
    if (!info->error.isEmpty()) {
        message->setText(info->error);
        return;
    }
    chosen_ = *info;
    accept();
}

void CollectionDialog::renameSelected()
{
    const CollectionInfo* info = selected();
    if (!info || info->bundled() || sameFolder(info->folder, currentFolder_)) return;
    // A copy, since the name is still needed after the input dialog has run.
    const QString from = info->name;
    bool ok = false;
    const QString to = QInputDialog::getText(this, QStringLiteral("Rename Collection"),
                                             QStringLiteral("New name for %1:").arg(from),
                                             QLineEdit::Normal, from, &ok)
                           .trimmed();
    if (!ok || to == from) return;
    QString why;
    if (!renameCollection(from, to, &why)) {
        message->setText(why);
        return;
    }
    message->setText(QStringLiteral("%1 is now %2.").arg(from, to));
    reload();
    // reload() looked for the old name, did not find it and fell back to the first row; this moves
    // the selection to the renamed collection.
    select(to);
}

void CollectionDialog::removeSelected()
{
    const CollectionInfo* info = selected();
    if (!info || info->bundled() || sameFolder(info->folder, currentFolder_)) return;
    const QString name = info->name;
    QMessageBox confirm(
        QMessageBox::Question, QStringLiteral("Remove Collection"),
        QStringLiteral("Remove the collection %1 and all progress in it?").arg(name),
        QMessageBox::Yes | QMessageBox::No, this);
    // Enter alone answers No, so the progress is not deleted by a hasty key press.
    confirm.setDefaultButton(QMessageBox::No);
    if (confirm.exec() != QMessageBox::Yes) return;
    QString why;
    if (!removeCollection(name, &why)) {
        message->setText(why);
        return;
    }
    message->setText(QStringLiteral("%1 was removed.").arg(name));
    // The removed name is not found again, so the selection falls back as in a first load without
    // the bundled puzzles: to row 0.
    reload();
}

}  // namespace quorvane
