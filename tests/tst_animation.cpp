// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>

#include "support/sprites.h"
#include <algorithm>

#include "display/animation.h"
#include "support/fakes.h"

using namespace quorvane;
using namespace quorvane::test;

class TestAnimation : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        toolkit = std::make_unique<test::FakeToolkit>();
        painter = std::make_unique<BoardPainter>(*toolkit, sprites);
        animator = std::make_unique<PieceAnimator>(*painter, *toolkit);
        painter->DrawRollUpBoard();
        Position empty;
        empty.fill(kEmptySquare);
        painter->ShowCBoard(empty);
    }

    // Path points are 46 * square - 18; the first stored point is one step
    // from the start, and the path stops within 10 pixels of the target.
    void path_data()
    {
        QTest::addColumn<int>("startX");
        QTest::addColumn<int>("startY");
        QTest::addColumn<int>("endX");
        QTest::addColumn<int>("endY");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QPoint>("lastPoint");
        QTest::newRow("one square along a rank") << 1 << 8 << 2 << 8 << 37 << 4 << QPoint(65, 350);
        QTest::newRow("one square along a file") << 1 << 8 << 1 << 7 << 37 << 4 << QPoint(28, 313);
        QTest::newRow("whole diagonal") << 1 << 8 << 8 << 1 << 315 << 32 << QPoint(343, 35);
        QTest::newRow("same square") << 4 << 4 << 4 << 4 << 1 << 1 << QPoint(166, 166);
        QTest::newRow("points a multiple of ten") << 1 << 8 << 4 << 6 << 130 << 13
                                                  << QPoint(158, 263);
        // Off the board: the step limit of 1001 - x0 and the size of the
        // path arrays end these paths.
        QTest::newRow("start far to the right") << 22 << 1 << 1 << 1 << 7 << 1 << QPoint(987, 28);
        QTest::newRow("longer than the path arrays")
            << -20 << 1 << 20 << 1 << 1001 << 101 << QPoint(63, 28);
    }

    void path()
    {
        QFETCH(int, startX);
        QFETCH(int, startY);
        QFETCH(int, endX);
        QFETCH(int, endY);
        QFETCH(int, points);
        QFETCH(int, frames);
        QFETCH(QPoint, lastPoint);
        // A frame stays on the board while window events run; a frame
        // entirely off the board changes no pixel but is waited for all the
        // same.
        QList<int> shown;
        toolkit->onProcessEvents = [&] {
            if (shown.isEmpty() || shown.last() != animator->FrameIndex)
                shown << animator->FrameIndex;
        };

        animator->MovePiece(startX, startY, endX, endY, u'q');

        QCOMPARE(int(animator->PathCount), points);
        QCOMPARE(QPoint(animator->PathX[points - 1], animator->PathY[points - 1]), lastPoint);
        QCOMPARE(shown.size(), frames);
        for (int i = 0; i < shown.size(); ++i) QCOMPARE(shown[i], 10 * i);
    }

    // Each frame is the snapshot of the board as it was shown (a box drawn on
    // it included) with only the piece added at the frame's point.
    void framesDrawPieceOverSnapshot()
    {
        Position position;
        position.fill(kEmptySquare);
        position(8, 8) = u'R';
        painter->ShowCBoard(position);
        painter->PicBoard.outlineBox(100, 100, 120, 120, paletteColour(12));
        const QImage before = painter->PicBoard.image().copy();

        int frames = 0;
        painter->PicBoard.setChangedCallback([&] {
            ++frames;
            const int x = animator->PathX[animator->FrameIndex];
            const int y = animator->PathY[animator->FrameIndex];
            QCOMPARE(painter->PicBoard.pixel(x, y), pieceColour(u'q'));
            QCOMPARE(painter->PicBoard.pixel(x + 9, y + 9), pieceColour(u'q'));
            QCOMPARE(differingPixels(painter->PicBoard.image(), before), 100);
        });
        animator->MovePiece(1, 8, 1, 1, u'q');

        QCOMPARE(frames, 32);
        QCOMPARE(painter->picWorkBoard.image(), before);
    }

    // The first frame is shown at once; each frame, the last one included, is
    // followed by a wait of 10 ms on the toolkit's clock during which window
    // events run, and all that time the piece is in flight.
    void framesWaitWhileEventsRun()
    {
        toolkit->tick = 0.003;
        QString log;
        QList<double> frameTimes;
        bool alwaysInFlight = true;
        painter->PicBoard.setChangedCallback([&] {
            log += u'F';
            frameTimes << toolkit->now;
        });
        toolkit->onProcessEvents = [&] {
            log += u'E';
            alwaysInFlight = alwaysInFlight && animator->PieceInFlight;
        };

        animator->MovePiece(1, 8, 2, 8, u'q');

        QCOMPARE(frameTimes.size(), 4);
        QCOMPARE(toolkit->waits, QVector<double>(4, 0.010));
        QVERIFY(log.startsWith(u'F'));
        QVERIFY(log.endsWith(u'E'));
        QVERIFY(!log.contains(QStringLiteral("FF")));
        QVERIFY(alwaysInFlight);
        QVERIFY(!animator->PieceInFlight);
        frameTimes << toolkit->now;
        for (int i = 1; i < frameTimes.size(); ++i)
            QVERIFY2(frameTimes[i] - frameTimes[i - 1] >= 0.010 - 1e-9, qPrintable(log));
    }

    // SteepError carries over from one animation to the next, ShallowError
    // does not: only a steep move can come out differently the second time.
    void sameMoveTwice_data()
    {
        QTest::addColumn<int>("startX");
        QTest::addColumn<int>("startY");
        QTest::addColumn<int>("endX");
        QTest::addColumn<int>("endY");
        QTest::addColumn<bool>("differs");
        QTest::newRow("steep knight move") << 2 << 8 << 3 << 6 << true;
        QTest::newRow("shallow move") << 1 << 8 << 4 << 6 << false;
    }

    void sameMoveTwice()
    {
        QFETCH(int, startX);
        QFETCH(int, startY);
        QFETCH(int, endX);
        QFETCH(int, endY);
        QFETCH(bool, differs);

        animator->MovePiece(startX, startY, endX, endY, u'k');
        const auto firstX = animator->PathX;
        const auto firstY = animator->PathY;
        const int firstCount = animator->PathCount;
        animator->MovePiece(startX, startY, endX, endY, u'k');

        QCOMPARE(int(animator->PathCount), firstCount);
        QCOMPARE(animator->PathX != firstX || animator->PathY != firstY, differs);
        if (differs) {
            // The knight's path of two ranks and one file: its 47th point
            // comes one pixel later the second time.
            QCOMPARE(QPoint(firstX[46], firstY[46]), QPoint(97, 303));
            QCOMPARE(QPoint(animator->PathX[46], animator->PathY[46]), QPoint(98, 303));
        }
    }

    // An unknown letter slides whatever the clip holds: nothing visible
    // before any piece has moved, the last piece afterwards.
    void unknownLetterKeepsClip()
    {
        const QImage before = painter->PicBoard.image().copy();
        animator->MovePiece(1, 8, 2, 8, u'x');
        QCOMPARE(painter->PicBoard.image(), before);

        animator->MovePiece(1, 8, 2, 8, u'c');
        QList<QRgb> shown;
        painter->PicBoard.setChangedCallback([&] {
            shown << painter->PicBoard.pixel(animator->PathX[animator->FrameIndex],
                                             animator->PathY[animator->FrameIndex]);
        });
        animator->MovePiece(3, 5, 3, 4, u'?');
        QCOMPARE(shown, QList<QRgb>(4, pieceColour(u'c')));
    }

private:
    SpriteSet sprites = syntheticSprites();
    std::unique_ptr<test::FakeToolkit> toolkit;
    std::unique_ptr<BoardPainter> painter;
    std::unique_ptr<PieceAnimator> animator;
};

QTEST_MAIN(TestAnimation)
#include "tst_animation.moc"
