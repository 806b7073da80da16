// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/flexgrid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <algorithm>

#include "app/layout/layout.h"

namespace quorvane {

namespace {

// Sixteen rows (the header and fifteen books) fit the control's 224 pixels.
constexpr int kRowHeight = 13;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;

// Draws a cell's text the way a flex grid does: close to the cell's edge and
// cut off at the next cell, never shortened with an ellipsis. The columns of
// the score grid are only twelve pixels wide.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // The option passed in is const, so a copy is filled by initStyleOption() with the item's
        // text, font, alignment and background; everything below reads that copy.
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);

        // A cell is a flat box: the selection colour, the cell's own
        // background, or none; the current cell is framed while the grid
        // has the focus.
        const bool selected = cell.state & QStyle::State_Selected;
        if (selected) {
            painter->fillRect(cell.rect, cell.palette.brush(QPalette::Highlight));
        } else if (cell.backgroundBrush.style() != Qt::NoBrush) {
            painter->fillRect(cell.rect, cell.backgroundBrush);
        }
        if (cell.state & QStyle::State_HasFocus) {
            const QWidget* view = cell.widget;
            QStyle* style = view ? view->style() : QApplication::style();
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(cell);
            // Some styles draw the focus frame only when the focus was moved by keyboard. Setting
            // this state asks for the frame after a mouse click too.
            focus.state |= QStyle::State_KeyboardFocusChange;
            focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &cell, view);
            focus.backgroundColor = cell.palette.color(selected ? QPalette::Highlight : QPalette::Base);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, view);
        }

        QColor ink = cell.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        const QVariant foreground = index.data(Qt::ForegroundRole);
        // An item's own text colour counts only while the cell is not selected; on the highlight
        // it could be unreadable. The ButtonText brush that FlexGrid::cell() gives to fixed cells
        // arrives here.
        if (!selected && foreground.canConvert<QBrush>()) ink = foreground.value<QBrush>().color();
        // An empty cell still needs its background and focus frame, so the return comes after
        // them. It stands before save(), which keeps save() and restore() paired, and it keeps
        // empty strings out of texts_, where an empty text marks a new entry.
        if (cell.text.isEmpty()) return;
        painter->save();
        painter->setClipRect(cell.rect);
        painter->setFont(cell.font);
        painter->setPen(ink);
        // The grid shows a handful of different texts (marks and numbers)
        // over and over; each is laid out once and kept.
        QStaticText& text = texts_[cell.text];
        if (text.text().isEmpty()) {
            text.setText(cell.text);
            text.setTextFormat(Qt::PlainText);
            text.prepare(QTransform(), cell.font);
        }
        // The margin is taken from the left side alone. In a cell 12 pixels wide starting at 0,
        // the box starts at 1 and is 11 wide, so a centred text 5 pixels wide is drawn at 1 + (11
        // - 5) / 2 = 4. A text wider than the box runs over its edge, to both sides when centred
        // and to the left when right-aligned, and the clip set above cuts it at the cell.
        const QRect box = cell.rect.adjusted(kTextMargin, 0, 0, 0);
        const QSizeF size = text.size();
        const Qt::Alignment align = cell.displayAlignment;
        qreal x = box.left();
        if (align & Qt::AlignHCenter) x += (box.width() - size.width()) / 2;
        else if (align & Qt::AlignRight) x = box.left() + box.width() - size.width();
        const qreal y = box.top() + (box.height() - size.height()) / 2;
        painter->drawStaticText(QPointF(x, y), text);
        painter->restore();
    }

private:
    static constexpr int kTextMargin = 1;
    // Mutable because paint() is const yet adds entries. The key is the text alone, and entries
    // stay for the life of the delegate, which suits a grid with few different texts.
    mutable QHash<QString, QStaticText> texts_;
};

// The grid as a screen reader sees it: a table of the books and their
// tests, without the fixed header row and book column, which are its row
// and column headers instead ("Book 2", "Test 4"). Cell (r, c) of this table
// is row r + 1, column c + 1 of the grid.
class GridAccessible;

// One "Test n" or "Book n" heading for the screen reader. It is a leaf without a QObject of its
// own, handed out by GridAccessible::header() and not counted among the table's children. The
// QPointer turns null when the grid is destroyed, and isValid() then says so.
class GridHeaderAccessible : public QAccessibleInterface {
public:
    GridHeaderAccessible(FlexGrid* grid, Qt::Orientation orientation, int section)
        : grid_(grid), orientation_(orientation), section_(section)
    {
    }
    bool isValid() const override { return grid_; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(grid_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessible::Role role() const override
    {
        return orientation_ == Qt::Horizontal ? QAccessible::ColumnHeader : QAccessible::RowHeader;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name) return QString();
        return (orientation_ == Qt::Horizontal ? QStringLiteral("Test %1")
                                               : QStringLiteral("Book %1"))
            .arg(section_ + 1);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return QRect(); }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        // The real header cells are left out of the accessible table, and rect() is empty, so
        // there is no place on the screen to report for this object.
        state.invisible = true;
        return state;
    }

private:
    QPointer<FlexGrid> grid_;
    Qt::Orientation orientation_;
    int section_;
};

class GridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    GridCellAccessible(FlexGrid* grid, int row, int column)
        : grid_(grid), row_(row), column_(column)
    {
    }

    // The grid's own row and column.
    QModelIndex index() const
    {
        return grid_ ? grid_->model()->index(row_ + 1, column_ + 1) : QModelIndex();
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }
    bool isValid() const override { return index().isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(grid_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QString text(QAccessible::Text t) const override
    {
        const QModelIndex at = index();
        if (!at.isValid()) return QString();
        if (t == QAccessible::Name) {
            const QString shown = at.data(Qt::DisplayRole).toString();
            const QString spoken = grid_->cellSpeech(at.row(), at.column(), shown,
                                                     at.data(FlexGrid::kDueRole).toBool());
            return spoken.isEmpty() ? shown : spoken;
        }
        if (t == QAccessible::Value) return at.data(Qt::DisplayRole).toString();
        return QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const QModelIndex at = index();
        if (!at.isValid()) return QRect();
        const QRect area = grid_->visualRect(at);
        return QRect(grid_->viewport()->mapToGlobal(area.topLeft()), area.size());
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const QModelIndex at = index();
        if (!at.isValid() || !grid_->isVisible()) {
            state.invisible = true;
            return state;
        }
        state.focusable = true;
        state.selectable = true;
        const bool current = grid_->currentIndex() == at;
        state.focused = current && grid_->hasFocus();
        state.selected = grid_->selectionModel() && grid_->selectionModel()->isSelected(at);
        return state;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return state().selected; }
    // The bodies of these two follow after GridAccessible, because they call its header() and the
    // class is merely declared at this point.
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    QPointer<FlexGrid> grid_;
    int row_;
    int column_;
};

// The grid's own accessible object. Its children are the book-and-test cells, numbered row by row,
// in place of the child widgets QAccessibleWidget would report. Cells and headings are made when
// first asked for and kept in ids_, so repeated questions about a position get the same object.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridAccessible(FlexGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    ~GridAccessible() override
    {
        // The cells and headings have no QObject whose destruction would take them out of Qt's
        // registry, so the table that registered them has to delete them.
        for (QAccessible::Id id : std::as_const(ids_)) QAccessible::deleteAccessibleInterface(id);
    }

    FlexGrid* grid() const { return static_cast<FlexGrid*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return rowCount() * columnCount(); }
    QAccessibleInterface* child(int index) const override
    {
        const int columns = columnCount();
        // With 4 test columns, index 9 is row 9 / 4 = 2, column 9 % 4 = 1, which is cell (3, 2) of
        // the grid. The checks come before the division, so a table without columns does not
        // divide by zero. FlexGrid::currentChanged() counts children in the same way; the two must
        // agree.
        if (index < 0 || columns == 0 || index >= childCount()) return nullptr;
        return cellAt(index / columns, index % columns);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // The role is checked before the cast because headings come as a different class. The cast
        // relies on every child with the Cell role being a GridCellAccessible. The number returned
        // is the inverse of child().
        if (!child || child->role() != QAccessible::Cell) return -1;
        auto* cell = static_cast<const GridCellAccessible*>(child);
        return cell->rowIndex() * columnCount() + cell->columnIndex();
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QModelIndex at = grid()->indexAt(grid()->viewport()->mapFromGlobal(QPoint(x, y)));
        // A point on the header row or the book column has no cell in this table, nor does a point
        // beside the cells.
        if (!at.isValid() || at.row() < 1 || at.column() < 1) return nullptr;
        return cellAt(at.row() - 1, at.column() - 1);
    }
    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = grid()->currentIndex();
        if (!grid()->hasFocus() || !current.isValid() || current.row() < 1 || current.column() < 1)
            return nullptr;
        return cellAt(current.row() - 1, current.column() - 1);
    }

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        // Positions outside the table are turned away before registered() is reached, so no object
        // is created for them.
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return nullptr;
        return registered(QAccessible::Cell, row, column, [this, row, column] {
            return new GridCellAccessible(grid(), row, column);
        });
    }
    QAccessibleInterface* header(Qt::Orientation orientation, int section) const
    {
        const QAccessible::Role role =
            orientation == Qt::Horizontal ? QAccessible::ColumnHeader : QAccessible::RowHeader;
        // The section goes in as the first number and 0 as the second. The role is part of the
        // key, which keeps the heading of test 3 apart from the heading of book 3.
        return registered(role, section, 0, [this, orientation, section] {
            return new GridHeaderAccessible(grid(), orientation, section);
        });
    }
    // The book column is not counted, nor the header row in rowCount(): 16 grid rows make 15
    // books. The lower limit keeps a grid with no rows or columns from giving -1.
    int columnCount() const override { return std::max(grid()->columnCount() - 1, 0); }
    int rowCount() const override { return std::max(grid()->rowCount() - 1, 0); }
    QString columnDescription(int column) const override
    {
        return QStringLiteral("Test %1").arg(column + 1);
    }
    QString rowDescription(int row) const override
    {
        return QStringLiteral("Book %1").arg(row + 1);
    }
    int selectedCellCount() const override { return static_cast<int>(selectedCells().size()); }
    // The grid selects single items, so whole rows and columns are reported as unselected here and
    // in the functions below, and requests to select them are refused.
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        if (!grid()->selectionModel()) return cells;
        for (const QModelIndex& at : grid()->selectionModel()->selectedIndexes()) {
            // A fixed cell would become row or column -1, for which cellAt() returns null; the
            // test keeps such null entries out of the list.
            if (at.row() >= 1 && at.column() >= 1) cells << cellAt(at.row() - 1, at.column() - 1);
        }
        return cells;
    }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Nothing to do: counts and cell contents are read from the grid at each call, so no copy can
    // go stale.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    // Returns the object for a role and position, calling make() just the first time. The key
    // packs the role above bit 40, a into bits 20 to 39 and b into bits 0 to 19, so a and b must
    // stay below 1048576 and must not be negative, or keys would collide. Cell (2, 1) gives 2 *
    // 1048576 + 1 plus the role's part.
    template <typename Make>
    QAccessibleInterface* registered(QAccessible::Role role, int a, int b, Make make) const
    {
        const quint64 key = (quint64(role) << 40) | (quint64(a) << 20) | quint64(b);
        auto found = ids_.constFind(key);
        if (found == ids_.cend())
            found = ids_.insert(key, QAccessible::registerAccessibleInterface(make()));
        return QAccessible::accessibleInterface(*found);
    }

    mutable QHash<quint64, QAccessible::Id> ids_;
};

QList<QAccessibleInterface*> GridCellAccessible::columnHeaderCells() const
{
    // The cast relies on gridFactory() having made the grid's accessible object. Once the grid is
    // gone, parent() is null and the list stays empty.
    auto* table = static_cast<GridAccessible*>(parent());
    return table ? QList<QAccessibleInterface*>{table->header(Qt::Horizontal, column_)}
                 : QList<QAccessibleInterface*>{};
}

QList<QAccessibleInterface*> GridCellAccessible::rowHeaderCells() const
{
    auto* table = static_cast<GridAccessible*>(parent());
    return table ? QList<QAccessibleInterface*>{table->header(Qt::Vertical, row_)}
                 : QList<QAccessibleInterface*>{};
}

// Qt asks with the object's class name and then with those of its base classes. Null means "not
// mine", which leaves other widgets to Qt's own factories. The name is compared with FlexGrid's
// exactly, so a subclass is served when Qt reaches its base.
QAccessibleInterface* gridFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(FlexGrid::staticMetaObject.className()) &&
        object->isWidgetType())
        return new GridAccessible(static_cast<FlexGrid*>(object));
    return nullptr;
}

}  // namespace

FlexGrid::FlexGrid(QWidget* parent) : QTableWidget(2, 2, parent), alignments_(2, kLeft)
{
    // The static variable is initialised once per process, so a second grid does not install the
    // factory again.
    static const bool factoryInstalled = (QAccessible::installFactory(&gridFactory), true);
    Q_UNUSED(factoryInstalled);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // A style's smallest section size can be larger than the 13-pixel rows and 12-pixel columns
    // used here, so both headers lower it to 1.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The grid's own font was "Small Fonts" at 6.75 points.
    setFont(classicFont(6.75));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Tab leaves the grid for the next control; the arrow keys still move between cells.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTextElideMode(Qt::ElideNone);
    // setItemDelegate() does not take ownership; the delegate is freed because the grid is its
    // parent.
    setItemDelegate(new CellDelegate(this));
    // A single black line around the cells.
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    // The designed columns take 141 of the 140 pixels inside the border; the
    // last pixel is not worth a scroll bar.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Moving the current cell does not scroll the table: the book column
    // and the header row stay in view, as fixed cells do.
    setAutoScroll(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QTableWidgetItem* FlexGrid::cell(int row, int column)
{
    QTableWidgetItem* it = item(row, column);
    if (it) return it;
    it = new QTableWidgetItem;
    // An item takes the column's alignment when it is made. Later changes reach it through
    // setColumnAlignment(), since an existing item is returned above untouched.
    it->setTextAlignment(columnAlignment(column));
    if (row == 0 || column == 0) {
        // Fixed cells look like buttons and cannot be selected.
        it->setFlags(Qt::ItemIsEnabled);
        it->setBackground(palette().brush(QPalette::Button));
        it->setForeground(palette().brush(QPalette::ButtonText));
    } else {
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    // From here the table owns the item. The row and column must already exist, which is why
    // addItem() and setFormatString() set the counts before they ask for cells.
    setItem(row, column, it);
    return it;
}

void FlexGrid::setColumnAlignment(int column, Qt::Alignment alignment)
{
    // Columns skipped over get the default: with two entries, setting column 4 grows the list to
    // five, and columns 2 and 3 become left-aligned. The list serves items made later, the loop
    // below those already there. The column must not be negative.
    if (column >= alignments_.size()) alignments_.resize(column + 1, kLeft);
    alignments_[column] = alignment;
    for (int r = 0; r < rowCount(); ++r) {
        if (QTableWidgetItem* it = item(r, column)) it->setTextAlignment(alignment);
    }
}

Qt::Alignment FlexGrid::columnAlignment(int column) const
{
    return column < alignments_.size() ? alignments_[column] : kLeft;
}

// Handles the press without the base class, so its own selecting and dragging do not start. Any
// mouse button counts, and pressing on the book that is already current emits mouseDown() again.
void FlexGrid::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const QModelIndex index = indexAt(event->position().toPoint());
    // The header row and the space below the last row choose nothing.
    if (!index.isValid() || index.row() < 1) return;
    // A click on a book number chooses that book as well; the column stays.
    const int column = index.column() >= 1 ? index.column() : std::max(currentColumn(), 1);
    // With column 3 current, a press on the book number in row 5 makes (5, 3) current; with no
    // current column it is (5, 1). This has to precede the signal: FlexGridAdapter learns the new
    // row from currentCellChanged, and the handler of mouseDown() reads it from there.
    setCurrentCell(index.row(), column);
    setFocus(Qt::MouseFocusReason);
    emit mouseDown();
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void FlexGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The table view would name the cell by its own count of children,
    // which takes the header row and column in; this grid's table has the
    // books and tests only. A refill moves the current cell many times:
    // the screen reader hears of the cell it ends on, once.
    QAbstractItemView::currentChanged(current, previous);
    // focusTold_ is set while an announcement is waiting in the event queue, so further moves
    // until then add no second one.
    if (!QAccessible::isActive() || focusTold_) return;
    focusTold_ = true;
    // The grid is the context object of the queued call, so the call is dropped if the grid is
    // destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the checks, so that a return without an announcement does not silence
            // later ones. The cell is read here and not when the call was queued, which gives the
            // one the moves ended on.
            focusTold_ = false;
            const QModelIndex at = currentIndex();
            if (!hasFocus() || !at.isValid() || at.row() < 1 || at.column() < 1) return;
            QAccessibleEvent focus(this, QAccessible::Focus);
            // The child number GridAccessible::child() understands: in a grid of 5 columns, cell
            // (3, 2) gives 2 * 4 + 1 = 9.
            focus.setChild((at.row() - 1) * (columnCount() - 1) + at.column() - 1);
            QAccessible::updateAccessibility(&focus);
        },
        Qt::QueuedConnection);
}

void FlexGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // As above: no selection events counted the table view's way.
    QAbstractItemView::selectionChanged(selected, deselected);
}

void FlexGrid::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries the keypad modifier and must still count as plain Enter.
    // With Shift, Ctrl or Alt the key goes to the table like any other.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier)) {
        QTableWidget::keyPressEvent(event);
        return;
    }
    // Accepted even when no book is current, so that Enter does not pass on to the parent, where a
    // dialog would press its default button.
    event->accept();
    if (currentRow() < 1) return;
    // The book column can be current, for instance after an arrow key; the choice is moved to the
    // first test, so the handler finds a test column.
    if (currentColumn() < 1) setCurrentCell(currentRow(), 1);
    emit mouseDown();
}

FlexGridAdapter::FlexGridAdapter(FlexGrid* grid) : grid_(grid)
{
    // The user moves the current cell too, by clicking or with the keys.
    followsCurrentCell_ = QObject::connect(grid_, &QTableWidget::currentCellChanged, grid_,
                                           [this](int row, int column, int, int) {
                                               // The signal gives -1 when there is no current cell,
                                               // as when the rows are removed. The last position is
                                               // then kept.
                                               if (row >= 0) row_ = row;
                                               if (column >= 0) col_ = column;
                                           });
}

FlexGridAdapter::~FlexGridAdapter()
{
    // The connection belongs to the grid, which may outlive the adapter; left in place, the
    // function would write into a destroyed object.
    QObject::disconnect(followsCurrentCell_);
}

void FlexGridAdapter::clear()
{
    // Empties the texts, header row included, but keeps the rows, columns, colours and current
    // cell. item() is used and not cell(), so no items are made for cells without one.
    for (int r = 0; r < grid_->rowCount(); ++r) {
        for (int c = 0; c < grid_->columnCount(); ++c) {
            if (QTableWidgetItem* it = grid_->item(r, c)) it->setText(QString());
        }
    }
}

void FlexGridAdapter::refresh()
{
    grid_->viewport()->update();
}

void FlexGridAdapter::setRows(int rows)
{
    // A negative count is taken as 0. New rows have no items yet; text() reads them as empty.
    grid_->setRowCount(std::max(rows, 0));
}

int FlexGridAdapter::rows() const
{
    return grid_->rowCount();
}

void FlexGridAdapter::addItem(const QString& tabSeparatedCells)
{
    const int row = grid_->rowCount();
    grid_->setRowCount(row + 1);
    const QStringList cells = tabSeparatedCells.split(u'\t');
    for (int c = 0; c < grid_->columnCount(); ++c) {
        // value() gives an empty string past the end of the list: "3", tab, "7" in a grid of four
        // columns fills two cells and empties the other two. Texts beyond the last column are
        // dropped.
        grid_->cell(row, c)->setText(cells.value(c));
    }
    // The new row may be the one setRow() asked for before it existed.
    showCurrentCell();
}

// One column per part between bars, with an optional leading mark for its alignment. "^No|>1|2"
// makes three columns: "No" centred, "1" to the right, "2" to the left. Just the first mark is
// removed from a part.
void FlexGridAdapter::setFormatString(const QString& format)
{
    const QStringList columns = format.split(u'|');
    grid_->setColumnCount(static_cast<int>(columns.size()));
    if (grid_->rowCount() < 1) grid_->setRowCount(1);
    // Widths already recorded are kept; new columns start at 0, which colWidth() reads as not set.
    widthsInTwips_.resize(grid_->columnCount());
    for (int c = 0; c < columns.size(); ++c) {
        QString header = columns[c];
        Qt::Alignment alignment = Qt::AlignLeft;
        if (header.startsWith(u'<')) {
            header.remove(0, 1);
        } else if (header.startsWith(u'^')) {
            alignment = Qt::AlignHCenter;
            header.remove(0, 1);
        } else if (header.startsWith(u'>')) {
            alignment = Qt::AlignRight;
            header.remove(0, 1);
        }
        grid_->setColumnAlignment(c, alignment | Qt::AlignVCenter);
        grid_->cell(0, c)->setText(header);
    }
}

int FlexGridAdapter::headerWidth(int column) const
{
    const QTableWidgetItem* header = grid_->item(0, column);
    const QString caption = header ? header->text().trimmed() : QString();
    // Without a caption there is no lower limit, and setColWidth() uses the width asked for.
    if (caption.isEmpty()) return 0;
    // The text starts one pixel into its cell, and the cell's last pixel
    // is the grid line.
    return QFontMetrics(grid_->font()).horizontalAdvance(caption) + 2;
}

void FlexGridAdapter::setColWidth(int column, int twipsWidth)
{
    if (column < 0 || column >= grid_->columnCount()) return;
    if (column >= widthsInTwips_.size()) widthsInTwips_.resize(column + 1);
    // Records the width asked for, not the one shown. 180 twips are 12 pixels; if the caption
    // needs 16, the column is 16 wide while colWidth() still answers 180. The caption has to be
    // there first, so setFormatString() comes before this call.
    widthsInTwips_[column] = twipsWidth;
    // The desktop's sans is wider than the face the grid was drawn for: a
    // column is never narrower than its header's caption.
    grid_->setColumnWidth(column, std::max(twips(twipsWidth), headerWidth(column)));
}

int FlexGridAdapter::colWidth(int column) const
{
    if (column >= 0 && column < widthsInTwips_.size() && widthsInTwips_[column] > 0)
        return widthsInTwips_[column];
    return grid_->columnWidth(column) * kTwipsPerPixel;
}

void FlexGridAdapter::setWidth(int pixels)
{
    // A column that grew to its header takes the grid wider with it, so the
    // border does not cut the header off again.
    int designed = 0, shown = 0;
    for (int column = 0; column < grid_->columnCount(); ++column) {
        designed += column < widthsInTwips_.size() ? twips(widthsInTwips_[column])
                                                   : grid_->columnWidth(column);
        shown += grid_->columnWidth(column);
    }
    // With columns designed for 36 pixels in all and shown at 40, a call for 50 makes the grid 54
    // wide. Columns need their widths before this call, as later growth is not added. The grid
    // does not get narrower than asked.
    grid_->resize(pixels + std::max(0, shown - designed), grid_->height());
}

void FlexGridAdapter::setHeight(int pixels)
{
    grid_->resize(grid_->width(), pixels);
}

void FlexGridAdapter::setRow(int row)
{
    // Kept even if no such row exists yet; showCurrentCell() marks it once it does.
    row_ = row;
    showCurrentCell();
}

int FlexGridAdapter::row() const
{
    return row_;
}

void FlexGridAdapter::setCol(int column)
{
    col_ = column;
    showCurrentCell();
}

int FlexGridAdapter::col() const
{
    return col_;
}

void FlexGridAdapter::setFocus()
{
    // A request made while the focus is held is dropped, not carried out later.
    if (focusHeld_) return;
    grid_->setFocus(Qt::OtherFocusReason);
}

QString FlexGridAdapter::text(int row, int column) const
{
    const QTableWidgetItem* it = grid_->item(row, column);
    return it ? it->text() : QString();
}

void FlexGridAdapter::setDue(int row, int column, bool due)
{
    if (row < 1 || column < 1 || row >= grid_->rowCount() || column >= grid_->columnCount()) return;
    QTableWidgetItem* it = grid_->cell(row, column);
    it->setData(FlexGrid::kDueRole, due);
    // Amber, under the text's black, apart from the current cell's blue.
    it->setBackground(due ? QBrush(QColor(255, 200, 90)) : QBrush());
}

bool FlexGridAdapter::due(int row, int column) const
{
    const QTableWidgetItem* it = grid_->item(row, column);
    return it && it->data(FlexGrid::kDueRole).toBool();
}

void FlexGridAdapter::showCurrentCell()
{
    // The control marks its current cell; it can only mark one that exists.
    const int row = row_, col = col_;
    // Does nothing when the cell is already current, which avoids a needless change signal. After
    // setRow(5) in a grid of one row nothing is marked yet; row_ stays 5, and the addItem() call
    // that makes the sixth row marks it.
    if (row >= 0 && row < grid_->rowCount() && col >= 0 && col < grid_->columnCount() &&
        (grid_->currentRow() != row || grid_->currentColumn() != col))
        grid_->setCurrentCell(row, col);
    // setCurrentCell() sends currentCellChanged, whose handlers can write row_ and col_ during the
    // call. The position asked for is put back from the local copies.
    row_ = row;
    col_ = col;
}

}  // namespace quorvane
