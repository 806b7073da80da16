// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// The board grows with the main window: square, by whole pixels a square,
// drawn at the device pixels of the larger board, with the columns beside
// it; clicks and the accessible squares follow it. Also the coordinates
// along its edges. Run at 100 % and at QT_SCALE_FACTOR.

#include <QAccessible>
#include <QGroupBox>
#include <QMenuBar>
#include <QSignalSpy>
#include <QtTest>

#include "app/boardview.h"
#include "app/classicbutton.h"
#include "app/mainwindow.h"
#include "support/testdb.h"
#include "support/window.h"
#include "training/preferences.h"
#include "training/trainer.h"

using namespace quorvane;
using quorvane::test::WindowFixture;

namespace {

// Gives the window a client area (below the menu bar) of `size`.
bool resizeClient(MainWindow& window, QSize size)
{
    window.resize(size + QSize(0, window.menuBar()->height()));
    return QTest::qWaitFor([&] { return window.centralWidget()->size() == size; });
}

// The board drawn again at its new scale, once shown.
bool drawnAtViewScale(MainWindow& window)
{
    return QTest::qWaitFor([&] {
        return window.trainer().boardPainter().PicBoard.scale() == window.PicBoard->deviceScale();
    });
}

// The device pixels of a picture, whatever scale it is marked with.
QImage pixelsOf(QImage image)
{
    image = image.convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1.0);
    return image;
}

QImage shownBoard(BoardView* view)
{
    return pixelsOf(view->grab().toImage());
}

QImage boardPicture(MainWindow& window)
{
    return pixelsOf(window.trainer().boardPainter().PicBoard.image());
}

}  // namespace

class TestBoardGrowth : public QObject {
    Q_OBJECT

private slots:
    void growsWithTheWindow_data();
    void growsWithTheWindow();
    void clicksFollowTheGrownBoard_data();
    void clicksFollowTheGrownBoard();
    void accessibleSquaresFollowTheGrownBoard();
    void cursorFollowsTheGrownBoard();
    void resizedWhileAPieceSlides();
    void coordinatesAlongTheEdges();
};

void TestBoardGrowth::growsWithTheWindow_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<int>("square");
    // The design needs 629 x 414; the columns take 215 pixels of the width.
    QTest::newRow("designed") << QSize(629, 414) << 46;
    QTest::newRow("a little larger") << QSize(637, 422) << 46;
    QTest::newRow("one pixel a square more") << QSize(638, 423) << 47;
    QTest::newRow("maximised on 1024 x 768") << QSize(1024, 746) << 82;
    QTest::newRow("wide and low") << QSize(1600, 500) << 55;
    QTest::newRow("narrow and tall") << QSize(700, 1000) << 53;
}

void TestBoardGrowth::growsWithTheWindow()
{
    QFETCH(QSize, client);
    QFETCH(int, square);
    WindowFixture w(test::fullBooks(1, QStringLiteral("x")));
    MainWindow& window = *w.window;
    QVERIFY(w.exposed());
    const QRect designedBoard = window.PicBoard->geometry();
    const QRect designedShow = window.cmdShowMe->geometry();
    const QRect designedGrid = window.MSFlexGrid1->geometry();
    const QRect designedPanel = window.Frame3->geometry();

    QVERIFY(resizeClient(window, client));
    const QRect board = window.PicBoard->geometry();
    const int grown = 9 * (square - 46);
    QCOMPARE(board.size(), QSize(9 * square, 9 * square));
    QCOMPARE(board.top(), 0);
    QVERIFY(board.bottom() < client.height());
    // The columns keep their distance from the board's edges, and the whole
    // is inside the window.
    const int shift = board.left() - designedBoard.left();
    QVERIFY(shift >= 0);
    if (grown == 0) QCOMPARE(shift, 0);
    QCOMPARE(window.Frame1->pos(), QPoint(8 + shift, 24));
    QCOMPARE(window.cmdShowMe->geometry(), designedShow.translated(shift, grown));
    QCOMPARE(window.MSFlexGrid1->geometry(), designedGrid.translated(shift + grown, 0));
    QCOMPARE(window.Frame3->geometry(),
             designedPanel.translated(shift + grown, 0).adjusted(0, 0, 0, grown));
    QCOMPARE(window.lblTalk->height(), 141 + grown);
    QVERIFY(window.Frame5->geometry().right() < client.width());

    // Drawn at the larger board's device pixels, and shown one for one.
    QVERIFY(drawnAtViewScale(window));
    const Surface& surface = window.trainer().boardPainter().PicBoard;
    QCOMPARE(surface.image().size(), board.size() * window.PicBoard->devicePixelRatioF());
    QCOMPARE(shownBoard(window.PicBoard), boardPicture(window));

    // Back to the designed size, everything is where it was.
    QVERIFY(resizeClient(window, QSize(629, 414)));
    QCOMPARE(window.PicBoard->geometry(), designedBoard);
    QCOMPARE(window.cmdShowMe->geometry(), designedShow);
    QCOMPARE(window.MSFlexGrid1->geometry(), designedGrid);
    QCOMPARE(window.Frame3->geometry(), designedPanel);
    QVERIFY(drawnAtViewScale(window));
    QCOMPARE(surface.scale(), window.devicePixelRatioF());
    QVERIFY(w.toolkit.fatalErrors.isEmpty());
}

void TestBoardGrowth::clicksFollowTheGrownBoard_data()
{
    QTest::addColumn<QPoint>("pixel");
    // Which of the device pixels that show it is clicked: -1 the first, 1
    // the last, 0 the one in the middle.
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("storedMark");
    QTest::addColumn<bool>("played");
    // Board pixels, as at the designed size: the fixture's answer goes to
    // screen square (3, 8), pixels 114 to 158 across and 344 to 388 down.
    QTest::newRow("answer square") << QPoint(136, 366) << 0 << "x" << true;
    QTest::newRow("answer square's first pixel") << QPoint(114, 344) << -1 << "x" << true;
    QTest::newRow("answer square's last pixel") << QPoint(158, 388) << 1 << "x" << true;
    QTest::newRow("seam after it") << QPoint(159, 366) << -1 << "x" << false;
    QTest::newRow("next column's first pixel") << QPoint(160, 366) << -1 << "X" << true;
    QTest::newRow("row above's last pixel") << QPoint(136, 342) << 1 << "X" << true;
    QTest::newRow("frame band") << QPoint(5, 5) << 0 << "x" << false;
}

// A press on a device pixel of the grown board reports the board pixel the
// surface drew there, and judges the square it lies on. The pointer stands
// on whole device pixels, as a mouse reports them.
void TestBoardGrowth::clicksFollowTheGrownBoard()
{
    QFETCH(QPoint, pixel);
    QFETCH(int, end);
    QFETCH(QString, storedMark);
    QFETCH(bool, played);
    WindowFixture w(test::fullBooks(1, QStringLiteral("x")));
    MainWindow& window = *w.window;
    QVERIFY(w.exposed());
    QVERIFY(resizeClient(window, QSize(1024, 746)));
    QVERIFY(drawnAtViewScale(window));

    const Surface& surface = window.trainer().boardPainter().PicBoard;
    const qreal ratio = window.PicBoard->devicePixelRatioF();
    const auto device = [&](int b) {
        const int first = surface.toDevice(b), last = surface.toDevice(b + 1) - 1;
        return (end < 0 ? first : end > 0 ? last : (first + last) / 2) / ratio;
    };
    const QPointF at(device(pixel.x()), device(pixel.y()));
    QSignalSpy reported(window.PicBoard, &BoardView::mouseDown);
    QMouseEvent press(QEvent::MouseButtonPress, at, window.PicBoard->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(window.PicBoard, &press);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(QPoint(reported[0][0].toInt(), reported[0][1].toInt()), pixel);
    QCOMPARE(test::storedStatus(w.file(), 1, 1), storedMark);
    QCOMPARE(window.trainer().boardGrid()(1, 2) == kEmptySquare, played);
    QVERIFY(w.toolkit.fatalErrors.isEmpty());
}

// The screen reader's squares lie where the grown board shows them, and
// the square found under a point is the one drawn there.
void TestBoardGrowth::accessibleSquaresFollowTheGrownBoard()
{
    WindowFixture w(test::fullBooks(1, QStringLiteral("x")));
    MainWindow& window = *w.window;
    QVERIFY(w.exposed());
    QVERIFY(resizeClient(window, QSize(1024, 746)));
    QAccessibleInterface* board = QAccessible::queryAccessibleInterface(window.PicBoard);
    QVERIFY(board);
    QCOMPARE(board->childCount(), 64);
    const QPoint origin = window.PicBoard->mapToGlobal(QPoint(0, 0));
    // Squares of 82 pixels; the first starts 20 board pixels in, at 35.6.
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{8, 8}, std::pair{3, 6}}) {
        QAccessibleInterface* square = board->child(BoardView::squareIndex(x, y));
        const QRect rect = square->rect().translated(-origin);
        QVERIFY2(qAbs(rect.left() - (35.6 + 82 * (x - 1))) <= 1, qPrintable(QString::number(x)));
        QVERIFY(qAbs(rect.top() - (35.6 + 82 * (y - 1))) <= 1);
        QVERIFY(qAbs(rect.width() - 84) <= 1 && qAbs(rect.height() - 84) <= 1);
        const QPoint centre = origin + QPoint(36 + 82 * (x - 1) + 41, 36 + 82 * (y - 1) + 41);
        QCOMPARE(board->childAt(centre.x(), centre.y()), square);
    }
}

// The keyboard's square cursor is drawn on the square it stands on, in the
// grown board's pixels, and nowhere else.
void TestBoardGrowth::cursorFollowsTheGrownBoard()
{
    WindowFixture w(test::fullBooks(1, QStringLiteral("x")));
    MainWindow& window = *w.window;
    QVERIFY(w.exposed());
    QVERIFY(resizeClient(window, QSize(1024, 746)));
    QVERIFY(drawnAtViewScale(window));
    BoardView* view = window.PicBoard;
    const QImage before = shownBoard(view);
    QTest::keyClick(view, Qt::Key_Left);
    QVERIFY(view->cursorShown());
    const QPoint at = view->cursorSquare();
    const QImage shown = shownBoard(view);
    const qreal ratio = view->devicePixelRatioF();
    const QRect frame = view->toView(BoardView::cursorFrame(at.x(), at.y()));
    const QRect area = QRectF(QPointF(frame.topLeft()) * ratio, QSizeF(frame.size()) * ratio)
                           .toAlignedRect()
                           .adjusted(-1, -1, 1, 1);
    int changed = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) == before.pixel(x, y)) continue;
            ++changed;
            QVERIFY2(area.contains(x, y), qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
    }
    // Two frames of a board pixel each, all round.
    QVERIFY(changed > 4 * (frame.width() - 4) * ratio * ratio);
}

// The window changes size while the answer slides: the move ends on a board
// drawn at the new scale, the same as the position drawn there afresh.
void TestBoardGrowth::resizedWhileAPieceSlides()
{
    WindowFixture w(test::fullBooks(1, QStringLiteral("x")));
    MainWindow& window = *w.window;
    QVERIFY(w.exposed());
    bool resized = false;
    w.toolkit.onProcessEvents = [&] {
        if (resized || !w.trainer().pieceInFlight()) return;
        resized = true;
        window.resize(QSize(1024, 746 + window.menuBar()->height()));
    };
    test::clickSquare(window, 3, 8);
    w.toolkit.onProcessEvents = {};
    QVERIFY(resized);
    QVERIFY(drawnAtViewScale(window));
    QCOMPARE(window.PicBoard->width(), 9 * 82);
    const QImage after = boardPicture(window);
    window.applyDeviceScale(1.0);
    window.applyDeviceScale(window.PicBoard->deviceScale());
    QCOMPARE(boardPicture(window), after);
    QCOMPARE(shownBoard(window.PicBoard), after);
    QVERIFY(w.toolkit.fatalErrors.isEmpty());
}

// Files and ranks in the frame around the squares, as the preference asks:
// drawn over the board's picture, never into it, and turned with the board.
void TestBoardGrowth::coordinatesAlongTheEdges()
{
    WindowFixture w(test::fullBooks(1, QStringLiteral("x")), test::Start::Later);
    Preferences preferences;
    preferences.boardCoordinates = Preferences::Coordinates::Always;
    QVERIFY(preferences.save());
    MainWindow& window = w.make();
    QVERIFY(w.exposed());
    BoardView* view = window.PicBoard;
    QVERIFY(view->coordinatesShown());
    const QImage board = boardPicture(window);
    const QImage withCoordinates = shownBoard(view);
    const qreal ratio = view->devicePixelRatioF();
    const auto device = [&](const QRect& r) {
        return QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio).toAlignedRect();
    };
    const QRect squares = device(QRect(20, 20, 368, 368));
    // Each label's place: the frame's grey between the band, the shadow
    // and the squares.
    const QRect fileA = device(QRect(20, 397, 46, 17)), fileH = device(QRect(342, 397, 46, 17));
    const QRect rank8 = device(QRect(9, 20, 11, 46)), rank1 = device(QRect(9, 342, 11, 46));
    // The squares as the board draws them; the labels where the frame is.
    QCOMPARE(withCoordinates.copy(squares), board.copy(squares));
    for (const QRect& label : {fileA, fileH, rank8, rank1})
        QVERIFY(withCoordinates.copy(label) != board.copy(label));
    QVERIFY(withCoordinates.copy(fileA) != withCoordinates.copy(fileH));

    // Turned: file a under the last column, rank 8 at the bottom. Letter
    // for letter alike where both places start on a whole device pixel.
    view->setCoordinates(true, true);
    const QImage turned = shownBoard(view);
    if (ratio == std::floor(ratio)) {
        QCOMPARE(turned.copy(fileH), withCoordinates.copy(fileA));
        QCOMPARE(turned.copy(rank1), withCoordinates.copy(rank8));
    }
    QVERIFY(turned.copy(fileH) != withCoordinates.copy(fileH));
    QVERIFY(turned.copy(rank1) != withCoordinates.copy(rank1));

    view->setCoordinates(false);
    QCOMPARE(shownBoard(view), board);
    QVERIFY(w.toolkit.fatalErrors.isEmpty());
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestBoardGrowth test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_boardgrowth.moc"
