// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// The board on a scaled display: every figure stays in board pixels, each of
// which is scale device pixels wide, and the board drawn at another scale
// shows what it showed before.

#include <QTest>
#include <cmath>

#include "display/animation.h"
#include "support/fakes.h"
#include "support/sprites.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kDarkGrey = Surface::kDarkGrey;

// The board pixel that device pixel d of a surface at scale belongs to.
int boardPixelOf(int d, qreal scale)
{
    int x = int(std::floor(d / scale));
    while (qRound((x + 1) * scale) <= d) ++x;
    while (qRound(x * scale) > d) --x;
    return x;
}

Position emptyPosition()
{
    Position position;
    position.fill(kEmptySquare);
    return position;
}

// Every piece letter once, in the first two rows and the last two.
Position allPieces()
{
    Position position = emptyPosition();
    int cell = 0;
    for (char16_t letter : SpriteSet::kLetters) {
        const int row = cell < 6 ? 1 + cell / 3 : 7 + (cell - 6) / 3;
        position(row, 1 + (cell % 3) * 3) = QChar(letter);
        ++cell;
    }
    return position;
}

// The device rectangle that a piece on (row, column) may cover.
QRect pieceArea(const Surface& surface, int row, int column)
{
    const int x = 22 + 46 * (column - 1);
    const int y = 344 - 46 * (row - 1);
    const int left = surface.toDevice(x), top = surface.toDevice(y);
    return QRect(left, top, surface.toDevice(x + 46) - left, surface.toDevice(y + 46) - top);
}

// Checks that the last frame of a slide at scale 2 differs from `expected`
// only where the sprite of the slide's last frame stands, and in enough of
// it to be a piece.
void checkLastFrameAtTwice(const PieceAnimator& animator, const QImage& frame,
                           const QImage& expected)
{
    const int last = (animator.PathCount - 1) / 10 * 10;
    const QRect sprite(2 * animator.PathX[last], 2 * animator.PathY[last], 92, 92);
    QCOMPARE(frame.size(), QSize(828, 828));
    QCOMPARE(expected.size(), frame.size());
    int changed = 0;
    for (int v = 0; v < frame.height(); ++v) {
        for (int u = 0; u < frame.width(); ++u) {
            if (frame.pixel(u, v) == expected.pixel(u, v)) continue;
            QVERIFY2(sprite.contains(u, v), qPrintable(QStringLiteral("(%1, %2)").arg(u).arg(v)));
            ++changed;
        }
    }
    QVERIFY(changed > 800);
}

// A painter with sprites at its own scale.
struct ScaledBoard {
    explicit ScaledBoard(qreal scale) : sprites(SpriteSet::fromResources(scale))
    {
        painter.setDeviceScale(scale);
    }
    FakeToolkit toolkit;
    SpriteSet sprites;
    BoardPainter painter{toolkit, sprites};
};

}  // namespace

class TestScale : public QObject {
    Q_OBJECT

private slots:
    void scales_data()
    {
        QTest::addColumn<qreal>("scale");
        for (qreal scale : {1.25, 1.5, 2.0, 3.0})
            QTest::newRow(qPrintable(QString::number(scale))) << scale;
    }

    // Bands, shadow and squares cover the same board pixels as at scale 1,
    // each of them as the device pixels it stands for.
    void emptyBoardAtScale_data() { scales_data(); }
    void emptyBoardAtScale()
    {
        QFETCH(qreal, scale);
        ScaledBoard plain(1.0);
        ScaledBoard board(scale);
        plain.painter.DrawRollUpBoard();
        board.painter.DrawRollUpBoard();

        const QImage& picture = board.painter.picBack.image();
        QCOMPARE(picture.size(), QSize(qRound(414 * scale), qRound(414 * scale)));
        QCOMPARE(picture.devicePixelRatio(), scale);
        QCOMPARE(board.painter.picBack.width(), 414);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb expected =
                    plain.painter.picBack.pixel(boardPixelOf(x, scale), boardPixelOf(y, scale));
                if ((picture.pixel(x, y) | 0xff000000u) != expected)
                    QFAIL(qPrintable(QStringLiteral("device pixel (%1, %2)").arg(x).arg(y)));
            }
        }
        for (const Surface* surface :
             {&board.painter.PicBoard, &board.painter.picWork, &board.painter.picWorkBoard})
            QCOMPARE(surface->image(), picture);
    }

    // At scale 2, the figures of the board at twice their pixels.
    void emptyBoardAtTwice_data()
    {
        QTest::addColumn<QPoint>("device");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("left band's last column") << QPoint(17, 400) << kBlack;
        QTest::newRow("right of the left band") << QPoint(18, 400) << kDarkGrey;
        QTest::newRow("top band's last row") << QPoint(400, 17) << kBlack;
        QTest::newRow("gap before the squares") << QPoint(39, 39) << kDarkGrey;
        QTest::newRow("first square's corner") << QPoint(40, 40) << kWhite;
        QTest::newRow("first square's last pixel") << QPoint(131, 131) << kWhite;
        QTest::newRow("second square") << QPoint(132, 40) << 0xffc0c0c0;
        QTest::newRow("shadow's last pixel") << QPoint(793, 793) << kBlack;
        QTest::newRow("past the shadow") << QPoint(794, 794) << kDarkGrey;
        QTest::newRow("last device pixel") << QPoint(827, 827) << kDarkGrey;
    }

    void emptyBoardAtTwice()
    {
        QFETCH(QPoint, device);
        QFETCH(QRgb, colour);
        ScaledBoard board(2.0);
        board.painter.DrawRollUpBoard();
        QCOMPARE(board.painter.PicBoard.image().pixel(device) | 0xff000000u, colour);
    }

    // A one-pixel line is as wide as a board pixel: the answer frame's three
    // outlines make a band six device pixels wide at scale 2, and a point is
    // a 2 x 2 block.
    void linesAreBoardPixelsWide()
    {
        Surface board(414, 414, kDarkGrey, 2.0);
        board.outlineBox(19, 19, 67, 67, kRed);
        board.outlineBox(20, 20, 66, 66, kRed);
        board.outlineBox(21, 21, 65, 65, kRed);
        const QImage& picture = board.image();
        const auto at = [&](int x, int y) { return picture.pixel(x, y) | 0xff000000u; };
        QCOMPARE(at(37, 100), kDarkGrey);
        for (int x = 38; x <= 43; ++x) QCOMPARE(at(x, 100), kRed);
        QCOMPARE(at(44, 100), kDarkGrey);
        QCOMPARE(at(135, 135), kRed);  // far corner: pixel 67 is device 134 and 135
        QCOMPARE(at(136, 135), kDarkGrey);

        board.point(120, 120, kWhite);
        QCOMPARE(at(240, 240), kWhite);
        QCOMPARE(at(241, 241), kWhite);
        QCOMPARE(at(242, 241), kDarkGrey);
        QCOMPARE(at(239, 240), kDarkGrey);
    }

    // Pieces drawn at scale stay inside the device pixels of their squares,
    // and every piece shows.
    void piecesStayInTheirSquares_data() { scales_data(); }
    void piecesStayInTheirSquares()
    {
        QFETCH(qreal, scale);
        ScaledBoard board(scale);
        board.painter.DrawRollUpBoard();
        const Position position = allPieces();
        board.painter.ShowCBoard(position);

        const QImage& shown = board.painter.PicBoard.image();
        const QImage& empty = board.painter.picBack.image();
        QList<QRect> areas;
        for (int row = 1; row <= 8; ++row) {
            for (int column = 1; column <= 8; ++column) {
                if (position(row, column) == kEmptySquare) continue;
                const QRect area = pieceArea(board.painter.PicBoard, row, column);
                int changed = 0;
                for (int y = area.top(); y <= area.bottom(); ++y)
                    for (int x = area.left(); x <= area.right(); ++x)
                        changed += shown.pixel(x, y) != empty.pixel(x, y);
                // A white piece's body on a white square changes nothing.
                QVERIFY2(changed > 100 * scale * scale,
                         qPrintable(QStringLiteral("%1 changed").arg(changed)));
                areas << area;
            }
        }
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (shown.pixel(x, y) == empty.pixel(x, y)) continue;
                const bool inside = std::any_of(areas.cbegin(), areas.cend(),
                                                [&](const QRect& r) { return r.contains(x, y); });
                if (!inside) QFAIL(qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
            }
        }
    }

    // Moved to a screen of another scale, the board shows the same position
    // and the frames drawn on it since, as a board drawn at that scale from
    // the start would; back at scale 1, every pixel is as it was.
    void rescaleShowsWhatWasShown_data() { scales_data(); }
    void rescaleShowsWhatWasShown()
    {
        QFETCH(qreal, scale);
        const auto frameAnswer = [](Surface& board) {
            board.outlineBox(65, 157, 113, 205, kRed);
            board.fillBox(100, 100, 300, 160, 0xff00ffff);
            board.point(120, 120, kWhite);
        };
        ScaledBoard board(1.0);
        board.painter.DrawRollUpBoard();
        board.painter.PicBoard.outlineBox(10, 10, 30, 30, kRed);  // gone with the next position
        board.painter.ShowCBoard(allPieces());
        frameAnswer(board.painter.PicBoard);
        const QImage atOne = board.painter.PicBoard.image().copy();

        ScaledBoard fresh(scale);
        fresh.painter.DrawRollUpBoard();
        fresh.painter.ShowCBoard(allPieces());
        frameAnswer(fresh.painter.PicBoard);

        board.sprites = SpriteSet::fromResources(scale);
        board.painter.setDeviceScale(scale);
        QCOMPARE(board.painter.PicBoard.image(), fresh.painter.PicBoard.image());
        QCOMPARE(board.painter.picBack.image(), fresh.painter.picBack.image());

        board.sprites = SpriteSet::fromResources(1.0);
        board.painter.setDeviceScale(1.0);
        QCOMPARE(board.painter.PicBoard.image(), atOne);
    }

    // Moved to a screen of another scale while a piece slides over other
    // pieces, or to another and back again between two frames (the board is
    // then made anew twice at the scale it had): the frames after it show
    // the position drawn at the last scale with only the sliding piece
    // added, every piece it passes over, and no trail.
    void rescaleDuringASlide_data()
    {
        QTest::addColumn<qreal>("start");
        QTest::addColumn<QList<qreal>>("scales");
        QTest::newRow("to scale 2") << 1.0 << QList<qreal>{2.0};
        QTest::newRow("to scale 1 and back") << 2.0 << QList<qreal>{1.0, 2.0};
    }

    void rescaleDuringASlide()
    {
        QFETCH(qreal, start);
        QFETCH(QList<qreal>, scales);
        ScaledBoard board(start);
        PieceAnimator animator(board.painter, board.toolkit);
        board.painter.DrawRollUpBoard();
        board.painter.ShowCBoard(allPieces());
        bool moved = false;
        board.toolkit.onProcessEvents = [&] {
            if (moved || animator.FrameIndex < 20) return;
            for (const qreal scale : scales) {
                board.sprites = SpriteSet::fromResources(scale);
                board.painter.setDeviceScale(scale);
            }
            moved = true;
        };
        animator.MovePiece(1, 8, 8, 1, u'q');
        QVERIFY(moved);

        ScaledBoard fresh(2.0);
        fresh.painter.DrawRollUpBoard();
        fresh.painter.ShowCBoard(allPieces());
        checkLastFrameAtTwice(animator, board.painter.PicBoard.image(),
                              fresh.painter.PicBoard.image());
    }

    // A copy of a rectangle as wide, in device pixels, as the surface is in
    // board pixels changes that rectangle only: the rows beside it stay.
    void partRowCopyAtScale_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<int>("width");
        QTest::newRow("1.5") << 1.5 << 276;
        QTest::newRow("2") << 2.0 << 207;
    }
    void partRowCopyAtScale()
    {
        QFETCH(qreal, scale);
        QFETCH(int, width);
        Surface target(414, 414, kBlack, scale);
        const Surface source(414, 414, kRed, scale);
        QCOMPARE(target.toDevice(width), 414);
        target.rasterCopy(0, 10, width, 20, source, 0, 10, RasterMode::Copy);
        QCOMPARE(target.pixel(0, 10), kRed);
        QCOMPARE(target.pixel(width - 1, 29), kRed);
        QCOMPARE(target.pixel(width, 10), kBlack);
        QCOMPARE(target.pixel(413, 29), kBlack);
        QCOMPARE(target.pixel(0, 9), kBlack);
        QCOMPARE(target.pixel(0, 30), kBlack);
    }

    // A sliding piece at scale 2 follows the path in board pixels: the last
    // frame differs from the snapshot only where the sprite stands.
    void animationFramesAtTwice()
    {
        ScaledBoard board(2.0);
        PieceAnimator animator(board.painter, board.toolkit);
        board.painter.DrawRollUpBoard();
        board.painter.ShowCBoard(emptyPosition());
        animator.MovePiece(1, 8, 3, 6, u'c');
        checkLastFrameAtTwice(animator, board.painter.PicBoard.image(),
                              board.painter.picWorkBoard.image());
    }
};

QTEST_MAIN(TestScale)
#include "tst_scale.moc"
