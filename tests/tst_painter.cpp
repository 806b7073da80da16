// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>

#include "support/sprites.h"

#include "display/boardpainter.h"
#include "support/fakes.h"
#include "support/testdb.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

// The top byte is the alpha value. Comparisons take in all 32 bits, so an expected colour must be
// opaque to match.
constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kLightGrey = 0xffc0c0c0;
constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kDarkGrey = Surface::kDarkGrey;

// A colour of its own for each piece letter, none of them a board colour.
Position emptyPosition()
{
    // Every cell gets the empty mark, so a test sets only the squares it is about.
    Position position;
    position.fill(kEmptySquare);
    return position;
}

}  // namespace

class TestPainter : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row, so event counts, callbacks and drawn pixels do not
    // carry over. The sprites are made once for the whole class, so a test that needs altered ones
    // builds its own set.
    void init()
    {
        toolkit = std::make_unique<test::FakeToolkit>();
        painter = std::make_unique<BoardPainter>(*toolkit, sprites);
    }

    void surfacesStartDarkGrey()
    {
        for (const Surface* surface :
             {&painter->PicBoard, &painter->picWorkBoard, &painter->picWork, &painter->picBack}) {
            QCOMPARE(surface->width(), 414);
            QCOMPARE(surface->height(), 414);
            QCOMPARE(surface->pixel(200, 200), kDarkGrey);
        }
    }

    void emptyBoardPixels_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("left band top") << 0 << 0 << kBlack;
        // The bands are 9 pixels thick, 0 to 8. This row and the one for x = 9 pin the edge from
        // both sides.
        QTest::newRow("left band inner edge") << 8 << 200 << kBlack;
        QTest::newRow("left band foot") << 8 << 413 << kBlack;
        QTest::newRow("right of left band") << 9 << 200 << kDarkGrey;
        QTest::newRow("top band far end") << 413 << 8 << kBlack;
        QTest::newRow("below top band") << 200 << 9 << kDarkGrey;
        QTest::newRow("gap before squares") << 19 << 19 << kDarkGrey;
        // Column 8 starts at 342 and its 46 pixels end at 387, yet 388 is still white: the last
        // square reaches one pixel further.
        QTest::newRow("squares' last pixel") << 388 << 388 << kWhite;
        QTest::newRow("shadow right of squares") << 392 << 30 << kBlack;
        QTest::newRow("shadow below squares") << 30 << 392 << kBlack;
        QTest::newRow("shadow corner") << 392 << 392 << kBlack;
        QTest::newRow("shadow last pixel") << 396 << 396 << kBlack;
        QTest::newRow("past the shadow") << 397 << 397 << kDarkGrey;
        // The shadow starts lower than the squares do: at x = 392 it is black at y = 30 but not at
        // 27, while the top row of squares begins at 20.
        QTest::newRow("above the shadow") << 392 << 27 << kDarkGrey;
        QTest::newRow("outside everything") << 400 << 400 << kDarkGrey;
    }

    void emptyBoardPixels()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QRgb, colour);
        painter->DrawRollUpBoard();
        for (const Surface* surface :
             {&painter->PicBoard, &painter->picWorkBoard, &painter->picWork, &painter->picBack})
            QCOMPARE(surface->pixel(x, y), colour);
    }

    // Every square at both ends of its 46 pixels: bright white where
    // row + column is odd, light grey where it is even.
    void chequer()
    {
        painter->DrawRollUpBoard();
        // Drawing the board lets the toolkit process events exactly once.
        QCOMPARE(toolkit->processEventsCalls, 1);
        for (int row = 1; row <= 8; ++row) {
            for (int column = 1; column <= 8; ++column) {
                const QRgb expected = (row + column) % 2 ? kWhite : kLightGrey;
                const int left = 20 + 46 * (column - 1);
                // Rows count upwards while pixels count downwards: row 8 gives 20 and row 1 gives
                // 20 + 46 * 7 = 342.
                const int top = 20 + 46 * (8 - row);
                // Only two surfaces are sampled here. The whole-image comparisons after the loops
                // carry the result over to the other two.
                for (const Surface* surface : {&painter->PicBoard, &painter->picBack}) {
                    QCOMPARE(surface->pixel(left, top), expected);
                    QCOMPARE(surface->pixel(left + 45, top + 45), expected);
                }
            }
        }
        // The squares named in the board's description.
        QCOMPARE(painter->picBack.pixel(20, 342), kLightGrey);  // row 1, column 1
        QCOMPARE(painter->picBack.pixel(342, 342), kWhite);     // row 1, column 8
        QCOMPARE(painter->picBack.image(), painter->picWorkBoard.image());
        QCOMPARE(painter->picBack.image(), painter->picWork.image());
    }

    // Drawn again after play, the empty board is on all four surfaces once
    // more, whatever was drawn on them in between.
    void emptyBoardDrawnAgain()
    {
        painter->DrawRollUpBoard();
        const QImage empty = painter->picBack.image().copy();
        const int squareColour = painter->SquareColor;
        painter->ShowCBoard(Position::fromBoardText(test::startingBoardText()));
        painter->picWorkBoard.fillBox(0, 0, 413, 413, kBlack);
        painter->PicBoard.outlineBox(20, 20, 66, 66, paletteColour(12));
        painter->DrawRollUpBoard();
        for (const Surface* surface :
             {&painter->PicBoard, &painter->picWorkBoard, &painter->picWork, &painter->picBack})
            QCOMPARE(surface->image(), empty);
        QCOMPARE(int(painter->SquareColor), squareColour);
    }

    // One piece on an otherwise empty board changes exactly its own block.
    void pieceCorner_data()
    {
        QTest::addColumn<QChar>("letter");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        // Lower case letters are white and upper case black. The king is "c", which leaves "k" for
        // the knight.
        QTest::newRow("white king, row 1 column 1") << QChar(u'c') << 1 << 1 << 22 << 344;
        QTest::newRow("black king, row 8 column 8") << QChar(u'C') << 8 << 8 << 344 << 22;
        QTest::newRow("white bishop, row 1 column 8") << QChar(u'b') << 1 << 8 << 344 << 344;
        QTest::newRow("black bishop, row 8 column 1") << QChar(u'B') << 8 << 1 << 22 << 22;
        // A square off the edges checks both directions: x = 22 + 46 * 4 = 206 and y = 344 - 46 *
        // 3 = 206.
        QTest::newRow("black knight, row 4 column 5") << QChar(u'K') << 4 << 5 << 206 << 206;
    }

    void pieceCorner()
    {
        QFETCH(QChar, letter);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, x);
        QFETCH(int, y);
        painter->DrawRollUpBoard();
        Position position = emptyPosition();
        position(row, column) = letter;
        painter->ShowCBoard(position);

        const Surface& board = painter->PicBoard;
        QCOMPARE(board.pixel(x, y), pieceColour(letter));
        QCOMPARE(board.pixel(x + 9, y + 9), pieceColour(letter));
        // The synthetic pieces cover 10 by 10 pixels. The pixels diagonally outside the first and
        // last corner must still show the empty board.
        QCOMPARE(board.pixel(x - 1, y - 1), painter->picBack.pixel(x - 1, y - 1));
        QCOMPARE(board.pixel(x + 10, y + 10), painter->picBack.pixel(x + 10, y + 10));
        // The count of 10 * 10 = 100 covers the rest of the board, which the single pixels above
        // do not reach.
        QCOMPARE(differingPixels(board.image(), painter->picBack.image()), 100);
    }

    // Every cell of a full board, with all twelve letters and empty cells.
    void fullBoard()
    {
        painter->DrawRollUpBoard();
        Position position;
        for (int row = 1; row <= 8; ++row) {
            for (int column = 1; column <= 8; ++column) {
                // The sum runs from 9 to 72 without gaps, so each remainder of 13 comes up at
                // least four times. Remainder 12 stands for an empty cell, first at row 1, column
                // 4 (8 + 4).
                const int n = (8 * row + column) % 13;
                position(row, column) = n < 12 ? QChar(SpriteSet::kLetters[n]) : kEmptySquare;
            }
        }
        painter->ShowCBoard(position);
        for (int row = 1; row <= 8; ++row) {
            for (int column = 1; column <= 8; ++column) {
                const int x = 22 + 46 * (column - 1);
                const int y = 344 - 46 * (row - 1);
                const QChar letter = position(row, column);
                const QRgb expected = letter == kEmptySquare ? painter->picBack.pixel(x, y)
                                                             : pieceColour(letter);
                QCOMPARE(painter->PicBoard.pixel(x, y), expected);
                // One pixel past the block shows the square again, whether the cell holds a piece
                // or not.
                QCOMPARE(painter->PicBoard.pixel(x + 10, y + 10),
                         painter->picBack.pixel(x + 10, y + 10));
            }
        }
    }

    // The mask is ANDed and the image XORed, so a pixel that is neither pure
    // black nor pure white mixes with the square under it.
    void maskAndImageMix_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QRgb>("anded");
        QTest::addColumn<QRgb>("xored");
        // Light grey c0c0c0 & 0f0f0f and ^ 0000ff; white likewise.
        QTest::newRow("light grey square") << 1 << QRgb(0xff000000) << QRgb(0xffc0c03f);
        // White & 0f0f0f leaves 0f0f0f, and white ^ 0000ff gives ffff00. The alpha byte stays ff
        // in both, although ff ^ ff alone would clear it.
        QTest::newRow("white square") << 2 << QRgb(0xff0f0f0f) << QRgb(0xffffff00);
    }

    void maskAndImageMix()
    {
        QFETCH(int, column);
        QFETCH(QRgb, anded);
        QFETCH(QRgb, xored);
        SpriteSet mixed;
        SpritePair* queen = mixed.forLetter(u'q');
        // Sprites are read from (1, 1), past a border of one pixel, so sprite pixel 21 lands 20
        // pixels from the piece's corner and pixel 31 lands 30 from it.
        queen->mask.point(21, 21, 0xff0f0f0f);   // image stays black there
        queen->image.point(31, 31, 0xff0000ff);  // mask stays white there
        BoardPainter mixedPainter(*toolkit, mixed);
        mixedPainter.DrawRollUpBoard();
        Position position = emptyPosition();
        position(1, column) = u'q';
        mixedPainter.ShowCBoard(position);

        const int x = 22 + 46 * (column - 1);
        QCOMPARE(mixedPainter.PicBoard.pixel(x + 20, 344 + 20), anded);
        QCOMPARE(mixedPainter.PicBoard.pixel(x + 30, 344 + 30), xored);
        // All other sprite pixels have a white mask and a black image, which leave the square as
        // it was, so just the two altered pixels may differ.
        QCOMPARE(differingPixels(mixedPainter.PicBoard.image(), mixedPainter.picBack.image()), 2);
    }

    void letterOutsideTableLeavesSquareBare_data()
    {
        QTest::addColumn<QChar>("letter");
        QTest::newRow("empty mark") << QChar(u'*');
        QTest::newRow("space") << QChar(u' ');
        QTest::newRow("unknown letter") << QChar(u'x');
        QTest::newRow("knight in another notation") << QChar(u'N');
    }

    void letterOutsideTableLeavesSquareBare()
    {
        QFETCH(QChar, letter);
        painter->DrawRollUpBoard();
        Position position = emptyPosition();
        position(4, 4) = letter;
        // The king proves that the call draws at all. The 100 differing pixels are then all its
        // own, with none left for the square under test.
        position(1, 1) = u'c';
        painter->ShowCBoard(position);
        QCOMPARE(painter->PicBoard.pixel(22, 344), pieceColour(u'c'));
        QCOMPARE(differingPixels(painter->PicBoard.image(), painter->picBack.image()), 100);
    }

    // Nothing accumulates between calls, the empty board is left alone, and a
    // box drawn straight onto the visible board, the work surface or the
    // empty board is gone after the next call of the same position.
    void showCBoardStartsAfresh_data()
    {
        QTest::addColumn<int>("drawnOn");
        QTest::newRow("visible board") << 0;
        QTest::newRow("work surface") << 1;
        QTest::newRow("empty board, drawn again") << 2;
    }

    void showCBoardStartsAfresh()
    {
        QFETCH(int, drawnOn);
        painter->DrawRollUpBoard();
        const QImage emptyBoard = painter->picBack.image().copy();
        const Position start = Position::fromBoardText(test::startingBoardText());
        painter->ShowCBoard(start);
        const QImage first = painter->PicBoard.image().copy();

        Surface* const drawn[] = {&painter->PicBoard, &painter->picWork, &painter->picBack};
        drawn[drawnOn]->outlineBox(20, 20, 66, 66, paletteColour(12));
        if (drawnOn == 2) painter->DrawRollUpBoard();
        painter->ShowCBoard(start);
        QCOMPARE(painter->PicBoard.image(), first);
        QCOMPARE(painter->picWork.image(), first);
        QCOMPARE(painter->picBack.image(), emptyBoard);
    }

    // The visible board changes once per call, with the finished picture.
    void showCBoardShowsInOneCopy()
    {
        painter->DrawRollUpBoard();
        int changes = 0;
        QRgb kingCorner = 0;
        // The callback is set after the empty board is drawn, so that drawing is not counted. It
        // reads the king's corner at row 1, column 5 at the moment of the change, which shows that
        // the pieces are already in the picture by then.
        painter->PicBoard.setChangedCallback([&] {
            ++changes;
            kingCorner = painter->PicBoard.pixel(22 + 46 * 4, 344);
        });
        painter->ShowCBoard(Position::fromBoardText(test::startingBoardText()));
        QCOMPARE(changes, 1);
        QCOMPARE(kingCorner, pieceColour(u'c'));
    }

    // A whole-surface copy and its source stay two pictures: whichever is
    // drawn on next, the other keeps what it had.
    void wholeCopyKeepsBothPictures_data()
    {
        QTest::addColumn<bool>("drawOnCopy");
        QTest::newRow("draw on the copy") << true;
        QTest::newRow("draw on the source") << false;
    }

    void wholeCopyKeepsBothPictures()
    {
        QFETCH(bool, drawOnCopy);
        Surface source(414, 414, kLightGrey);
        source.fillBox(10, 10, 20, 20, kBlack);
        Surface copy;
        // The target starts as a default Surface, so the comparison after this call also checks
        // that it ends up with the source's size.
        copy.rasterCopy(0, 0, 414, 414, source, 0, 0, RasterMode::Copy);
        QCOMPARE(copy.image(), source.image());

        Surface& drawn = drawOnCopy ? copy : source;
        const Surface& other = drawOnCopy ? source : copy;
        // Both pictures are equal at this point, so one saved image serves as the expected result
        // whichever of them is drawn on.
        const QImage before = source.image().copy();
        drawn.fillBox(15, 15, 30, 30, kWhite);
        drawn.rasterCopy(100, 100, 46, 46, sprites.forLetter(u'c')->mask, 1, 1, RasterMode::And);
        drawn.point(300, 300, kWhite);
        // These pixels were light grey before. Finding them white shows that the drawing took
        // place, without which an unchanged other picture would prove nothing.
        QCOMPARE(drawn.pixel(25, 25), kWhite);
        QCOMPARE(drawn.pixel(300, 300), kWhite);
        QCOMPARE(other.image(), before);
    }

    // One pass of mask and picture leaves the pixels two raster copies leave,
    // clipped the same way at every edge.
    void maskedCopyMatchesAndThenXor_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QPoint>("from");
        QTest::newRow("inside") << QPoint(100, 120) << QPoint(1, 1);
        // Of the 46 by 46 block, 26 columns and 39 rows fall inside the target. The source must be
        // read from further in by the same 20 and 7 pixels.
        QTest::newRow("over the left and top edges") << QPoint(-20, -7) << QPoint(1, 1);
        QTest::newRow("over the right and bottom edges") << QPoint(390, 400) << QPoint(0, 0);
        // The source is 48 pixels each way, so only columns 0 to 42 and rows 40 to 47 exist: 43 by
        // 8 pixels are copied, starting 3 pixels right of the given place.
        QTest::newRow("source corner outside") << QPoint(50, 50) << QPoint(-3, 40);
    }

    void maskedCopyMatchesAndThenXor()
    {
        QFETCH(QPoint, at);
        QFETCH(QPoint, from);
        Surface target(414, 414, kLightGrey);
        for (int i = 0; i < 40; ++i) target.fillBox(i * 10, i * 7, i * 10 + 30, i * 7 + 9, paletteColour(i));
        Surface mask(48, 48, kWhite), picture(48, 48, kBlack);
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x) {
                // One pixel in five is neither black nor white, so it mixes with what lies under
                // it. Adding x, at most 47, stays within the lowest byte and gives each column its
                // own value.
                mask.point(x, y, (x * 7 + y * 3) % 5 ? kWhite : 0xff00ff00u + x);
                // The colour varies with both x and y, so a copy shifted by a pixel would show.
                // The largest values, 235 and 63 * 3 = 189, fit into a byte.
                picture.point(x, y, qRgb(x * 5, y * 5, (x ^ y) * 3));
            }
        }
        // The striped target is duplicated before either drawing, so both ways start from the same
        // pixels.
        Surface expected = target;
        // The order matters: where the mask is black, AND then XOR leaves the picture's pixel,
        // while XOR then AND would leave black.
        expected.rasterCopy(at.x(), at.y(), 46, 46, mask, from.x(), from.y(), RasterMode::And);
        expected.rasterCopy(at.x(), at.y(), 46, 46, picture, from.x(), from.y(), RasterMode::Xor);
        target.maskedCopy(at.x(), at.y(), 46, 46, mask, picture, from.x(), from.y());
        QCOMPARE(target.image(), expected.image());
    }

private:
    // Members are destroyed in reverse order, so the painter goes before the toolkit and sprites
    // it was built with. Keep it last.
    SpriteSet sprites = syntheticSprites();
    std::unique_ptr<test::FakeToolkit> toolkit;
    std::unique_ptr<BoardPainter> painter;
};

QTEST_MAIN(TestPainter)
#include "tst_painter.moc"
