// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// The main window on a desktop scaled to 200 % (or to QT_SCALE_FACTOR when
// set): the board is drawn at the screen's device pixels and shown one for
// one, and clicks, in board pixels, find the same squares as at 100 %.

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

#include "app/boardview.h"
#include "app/classicbutton.h"
#include "app/mainwindow.h"
#include "app/splashwindow.h"
#include "support/testdb.h"
#include "support/window.h"
#include "training/trainer.h"

using namespace quorvane;
using quorvane::test::Start;
using quorvane::test::WindowFixture;

class TestWindowScale : public QObject {
    Q_OBJECT

private slots:
    void boardDrawnAtScreenScale();
    void picturesAtScreenScale();
    void clicksFindTheSameSquares_data();
    void clicksFindTheSameSquares();
};

void TestWindowScale::boardDrawnAtScreenScale()
{
    WindowFixture w(test::fullBooks(1, QStringLiteral("x")));
    MainWindow& window = *w.window;
    QVERIFY(w.exposed());
    const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
    QCOMPARE(window.PicBoard->devicePixelRatioF(), scale);
    QCOMPARE(window.PicBoard->size(), QSize(414, 414));

    const Surface& board = window.trainer().boardPainter().PicBoard;
    QCOMPARE(board.scale(), scale);
    QCOMPARE(board.image().size(), QSize(qRound(414 * scale), qRound(414 * scale)));
    // What the view shows is the surface's device pixels, not an enlargement.
    QCOMPARE(window.PicBoard->grab().toImage().convertToFormat(QImage::Format_RGB32),
             board.image());

    // Drawn for another scale (as on the screen it came from), the board is
    // drawn again at its screen's as soon as it is shown.
    window.applyDeviceScale(1.0);
    QCOMPARE(board.scale(), 1.0);
    window.PicBoard->update();
    QTRY_COMPARE(board.scale(), scale);
    QCOMPARE(board.image().size(), QSize(qRound(414 * scale), qRound(414 * scale)));
    QVERIFY(w.toolkit.fatalErrors.isEmpty());
}

// The splash title and the Show picture come at the screen's device pixels,
// from the pictures drawn larger, in their designed sizes.
void TestWindowScale::picturesAtScreenScale()
{
    const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
    SplashWindow splash;
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    const QPixmap title = splash.Picture2->pixmap();
    QCOMPARE(title.devicePixelRatio(), scale);
    QCOMPARE(title.size(), QSize(qRound(262 * scale), qRound(168 * scale)));
    QCOMPARE(splash.Picture2->size(), QSize(262, 168));

    WindowFixture w(test::fullBooks(1, QStringLiteral("x")), Start::Hidden);
    const QPixmap show = w.window->cmdShowMe->icon().pixmap(QSize(32, 32), scale);
    QCOMPARE(show.size(), QSize(qRound(32 * scale), qRound(32 * scale)));
    // At 200 % and 300 % the picture drawn at that size itself, not the
    // small one enlarged.
    if (scale == 2.0 || scale == 3.0) {
        const QImage drawn(QStringLiteral(":/assets/show@%1x.png").arg(int(scale)));
        // Both premultiplied, as a pixmap holds them.
        QCOMPARE(show.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

void TestWindowScale::clicksFindTheSameSquares_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QString>("storedMark");
    QTest::addColumn<bool>("played");
    // The fixture's answer goes to row 1, column 3: screen square (3, 8),
    // pixels 114 to 158 across and 344 to 388 down. The seam after a square
    // and the frame bands are no click at all.
    // A right square and a wrong one both get the answer played (a wrong
    // one as a recorded miss); a click that hits no square plays nothing.
    QTest::newRow("answer square") << QPoint(136, 366) << "x" << true;
    QTest::newRow("answer square's first pixel") << QPoint(114, 344) << "x" << true;
    QTest::newRow("answer square's last pixel") << QPoint(158, 388) << "x" << true;
    QTest::newRow("seam after it") << QPoint(159, 366) << "x" << false;
    QTest::newRow("next column") << QPoint(160, 366) << "X" << true;
    QTest::newRow("row above's last pixel") << QPoint(136, 342) << "X" << true;
    QTest::newRow("frame band") << QPoint(5, 5) << "x" << false;
}

void TestWindowScale::clicksFindTheSameSquares()
{
    QFETCH(QPoint, pixel);
    QFETCH(QString, storedMark);
    QFETCH(bool, played);
    WindowFixture w(test::fullBooks(1, QStringLiteral("x")));
    MainWindow& window = *w.window;
    QVERIFY(w.exposed());
    QSignalSpy reported(window.PicBoard, &BoardView::mouseDown);
    QTest::mouseClick(window.PicBoard, Qt::LeftButton, {}, pixel);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(reported[0][0].toInt(), pixel.x());
    QCOMPARE(reported[0][1].toInt(), pixel.y());
    QCOMPARE(test::storedStatus(w.file(), 1, 1), storedMark);
    // The answer moves the piece on row 1, column 2.
    QCOMPARE(window.trainer().boardGrid()(1, 2) == kEmptySquare, played);
    QVERIFY(w.toolkit.fatalErrors.isEmpty());
}

int main(int argc, char** argv)
{
    // As a desktop scaled to 200 % starts the program.
    if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestWindowScale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowscale.moc"
