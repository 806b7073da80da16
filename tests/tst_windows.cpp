// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// The splash and the main window: controls, captions and geometry read back
// from the widgets, the menu bar, the routing of events into the training
// session, how the program starts and ends, and the Qt side of the toolkit.

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <memory>
#include <thread>

#include "app/boardview.h"
#include "app/classicbutton.h"
#include "app/dialogs/aboutbox.h"
#include "app/flexgrid.h"
#include "app/labeladapter.h"
#include "app/mainwindow.h"
#include "app/qttoolkit.h"
#include "app/splashwindow.h"
#include "scores/scoresheet.h"
#include "support/testdb.h"
#include "support/window.h"
#include "training/preferences.h"
#include "training/trainer.h"

using namespace quorvane;
using quorvane::test::ScratchDir;
using quorvane::test::Start;
using quorvane::test::WindowFixture;

namespace {

// This must match the window's text exactly, because activationCountsReturnsFromProgramWindows()
// counts its occurrences in lblTalk; a changed wording would make that count 0.
const QString kInstructions = QStringLiteral("Click the square where white will move to.");

// Qt has no common accessor for captions, so each widget kind is tried in turn: text() for buttons
// and labels, title() for group boxes. The text comes back raw, with the "&" of a mnemonic still
// in it, so expected values are written as "&Start". A null pointer or another kind of widget
// gives an empty string.
QString captionOf(const QWidget* widget)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (auto* frame = qobject_cast<const QGroupBox*>(widget)) return frame->title();
    return QString();
}

// Runs the application's own event loop until something ends it, as the
// program's main() does; `steps` run from inside it. A guard ends a loop
// that would otherwise never end.
int runEventLoop()
{
    // The guard is local, so it dies when the loop returns and cannot end a later test's loop. Its
    // code 99 differs from the 0 and 7 the callers expect, so a stuck loop shows up as a failed
    // comparison instead of a hang.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    // The result is the code given to exit(), or 0 after a plain quit. Steps have to be queued
    // before this call, since it returns only when the loop has ended.
    return QCoreApplication::exec();
}

}  // namespace

class TestWindows : public QObject {
    Q_OBJECT

private slots:
    void splashControls_data();
    void splashControls();
    void splashNoticesDoNotOverlap();
    void splashShowsVersion();
    void quitEndsWithoutDatabase();
    void startShowsMainWindowWithoutEnding();

    void mainControls_data();
    void mainControls();
    void mainWindowSettings();
    void menuBarEntries();
    void helpShowsItsMessage();
    void exitEndsAtOnce();
    void missingDatabaseIsFatal();
    void activationCountsReturnsFromProgramWindows();
    void closingMainKeepsProgramWhileAboutIsOpen();
    void piecesMovedOnTheBoard();
    void boardReportsPixels_data();
    void boardReportsPixels();
    void gridClickChoosesBook_data();
    void gridClickChoosesBook();

    void gridAdapterDrivesTheTable();
    void labelShowsCarriageReturnsAsLineBreaks();
    void toolkitMessageBoxAndEnding();
    void toolkitWaitRunsEventsUntilItsDeadline();
    void toolkitWaitOutlastsTheEndOfTheEventLoop();
};

// --- Splash -------------------------------------------------------------------

void TestWindows::splashControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    // Auto-size labels take the size of their text: only their anchor holds.
    QTest::addColumn<bool>("anchorOnly");
    QTest::addColumn<QString>("caption");

    QTest::newRow("cmdStart") << "cmdStart" << QRect(52, 284, 73, 25) << false << "&Start";
    QTest::newRow("cmdQuit") << "cmdQuit" << QRect(216, 284, 73, 25) << false << "&Quit";
    QTest::newRow("fraMainFrame") << "fraMainFrame" << QRect(4, -4, 340, 282) << false << "";
    QTest::newRow("Picture2") << "Picture2" << QRect(32, 20, 262, 168) << false << "";
    QTest::newRow("lblCompanyProduct")
        << "lblCompanyProduct" << QRect(16, 196, 227, 24) << true << "";
    QTest::newRow("lblWarning") << "lblWarning" << QRect(16, 224, 177, 13) << true
                                << "Free software under the\nGPL-3.0-or-later; no warranty.";
    QTest::newRow("Label2") << "Label2" << QRect(128, 220, 201, 13) << false << "";
    QTest::newRow("lblCopyright") << "lblCopyright" << QRect(128, 236, 201, 17) << false << "";
    QTest::newRow("lblPlatform") << "lblPlatform" << QRect(8, 256, 86, 24) << true << "Linux";
}

// Builds a new splash for each row and finds the control by its object name, so renaming an object
// breaks its row even if the member keeps its name.
void TestWindows::splashControls()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    QFETCH(bool, anchorOnly);
    QFETCH(QString, caption);

    SplashWindow splash;
    auto* control = splash.findChild<QWidget*>(name);
    QVERIFY2(control, qPrintable(name));
    if (anchorOnly) {
        QCOMPARE(control->y(), rect.y());
        // A right-aligned label grows to the left, so its right edge is the fixed one; other
        // labels keep their left edge. For lblCompanyProduct these are x = 16 and right = 16 + 227
        // - 1 = 242. The cast result is used unchecked, so rows with anchorOnly set must name a
        // QLabel.
        const bool rightAligned = qobject_cast<QLabel*>(control)->alignment() & Qt::AlignRight;
        if (rightAligned)
            QCOMPARE(control->geometry().right(), rect.right());
        else
            QCOMPARE(control->x(), rect.x());
    } else {
        QCOMPARE(control->geometry(), rect);
    }
    if (!caption.isEmpty()) QCOMPARE(captionOf(control), caption);
    // The product label's row leaves its caption empty, so this only requires that some text is
    // there, whatever it says.
    QVERIFY(!captionOf(splash.lblCompanyProduct).isEmpty());
}

// The notices share a corner of the splash: no line of one runs into a line
// of another.
void TestWindows::splashNoticesDoNotOverlap()
{
    SplashWindow splash;
    const auto linesOf = [&](const QLabel* label) {
        QList<QRect> lines;
        const QFontMetrics metrics = label->fontMetrics();
        QRect line = label->contentsRect();
        line.setHeight(metrics.height());
        for (const QString& text : label->text().split(u'\n')) {
            const QRect drawn = metrics.boundingRect(line, int(label->alignment()), text);
            lines << QRect(label->mapTo(&splash, drawn.topLeft()), drawn.size());
            line.translate(0, metrics.lineSpacing());
        }
        return lines;
    };
    const QList<QLabel*> notices = {splash.lblWarning,   splash.Label2,
                                    splash.lblCopyright, splash.lblPlatform,
                                    splash.lblVersion,   splash.lblCompanyProduct};
    for (qsizetype i = 0; i < notices.size(); ++i) {
        for (const QRect& line : linesOf(notices[i])) {
            QVERIFY(splash.rect().contains(line));
            for (qsizetype j = i + 1; j < notices.size(); ++j) {
                for (const QRect& other : linesOf(notices[j]))
                    QVERIFY2(!line.intersects(other), qPrintable(notices[i]->objectName() + u' ' +
                                                                 notices[j]->objectName()));
            }
        }
    }
}

void TestWindows::splashShowsVersion()
{
    SplashWindow splash;
    QCOMPARE(splash.lblVersion->text(), QStringLiteral("Version 2.0.0"));
    // Right-aligned, so it keeps the right edge of its designed box.
    QCOMPARE(splash.lblVersion->geometry().right(), QRect(224, 256, 94, 20).right());
    QCOMPARE(splash.size(), QSize(345, 314));
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    // windowType() masks out the hint bits, so it can be compared exactly, while the frameless
    // hint has to be tested as a single bit. By default Qt does not count a tool window when it
    // decides whether the last window has closed.
    QCOMPARE(splash.windowType(), Qt::Tool);
}

void TestWindows::quitEndsWithoutDatabase()
{
    ScratchDir dir;
    SplashWindow splash;
    splash.show();
    // The click is queued so that it arrives inside the running loop; a quit requested before
    // exec() starts would have no effect.
    QTimer::singleShot(0, splash.cmdQuit, &QAbstractButton::click);
    QCOMPARE(runEventLoop(), 0);
    QVERIFY(!splash.isVisible());
    QVERIFY(!QFile::exists(dir.file(QStringLiteral("Quorbase.mdb"))));
}

void TestWindows::startShowsMainWindowWithoutEnding()
{
    // With Start::Later the main window is not made until startRequested calls make(). The fixture
    // is declared before the splash and so outlives it, which keeps the reference captured by the
    // connected lambda valid.
    WindowFixture w(test::fullBooks(3, QStringLiteral("x")), Start::Later);
    SplashWindow splash;
    QObject::connect(&splash, &SplashWindow::startRequested, &splash, [&] { w.make(); });
    splash.show();

    bool mainShown = false;
    QTimer::singleShot(0, splash.cmdStart, &QAbstractButton::click);
    // The delay lets the queued click be handled first. The pointer is tested before isVisible()
    // because there is no main window if the click did not lead to make(). Code 7 is this test's
    // own mark for a loop that was still running at this point.
    QTimer::singleShot(300, &splash, [&] {
        mainShown = w.window && w.window->isVisible() && !splash.isVisible();
        QCoreApplication::exit(7);
    });
    // Ending with 0 would mean the program ended when the splash closed.
    QCOMPARE(runEventLoop(), 7);
    QVERIFY(mainShown);
    QCOMPARE(w.window->lblBook->text(), QStringLiteral("1"));
    QVERIFY(w.toolkit.fatalErrors.isEmpty());
    QVERIFY(!w.toolkit.ended);
}

// --- Main window ----------------------------------------------------------------

void TestWindows::mainControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("caption");
    // Labels whose caption the desktop's font makes wider than designed grow
    // from their corner; the rest keep the designed box.
    QTest::addColumn<bool>("grows");

    // Pixels, relative to the client area or the frame that holds the control.
    QTest::newRow("cmdShowMe") << "cmdShowMe" << QRect(8, 360, 45, 45) << "&Show" << false;
    QTest::newRow("cmdHint") << "cmdHint" << QRect(8, 1, 45, 22) << "H&int" << false;
    QTest::newRow("Frame3") << "Frame3" << QRect(480, 248, 149, 165) << "Instructions" << false;
    QTest::newRow("lblTalk") << "lblTalk" << QRect(4, 16, 141, 141) << "" << false;
    QTest::newRow("cmdMakeDatabase")
        << "cmdMakeDatabase" << QRect(424, 420, 53, 61) << "&Build" << false;
    QTest::newRow("PicBoard") << "PicBoard" << QRect(60, 0, 414, 414) << "" << false;
    QTest::newRow("Frame1") << "Frame1" << QRect(8, 24, 49, 161) << "State" << false;
    QTest::newRow("Label4") << "Label4" << QRect(8, 16, 41, 21) << "Score" << false;
    QTest::newRow("lblStatus") << "lblStatus" << QRect(8, 32, 33, 17) << "" << true;
    QTest::newRow("Label1") << "Label1" << QRect(8, 64, 25, 13) << "Book" << true;
    QTest::newRow("lblBook") << "lblBook" << QRect(8, 80, 31, 17) << "" << false;
    QTest::newRow("Label2") << "Label2" << QRect(8, 112, 21, 17) << "Test" << true;
    QTest::newRow("lblPuzzle") << "lblPuzzle" << QRect(8, 128, 32, 17) << "" << false;
    QTest::newRow("Frame2") << "Frame2" << QRect(4, 192, 53, 161) << "Books" << false;
    QTest::newRow("cmdOrder(3)") << "cmdOrder_3" << QRect(4, 20, 45, 33) << "&check mate" << false;
    QTest::newRow("cmdOrder(0)") << "cmdOrder_0" << QRect(4, 52, 45, 33) << "&End Game" << false;
    QTest::newRow("cmdOrder(1)") << "cmdOrder_1" << QRect(4, 84, 45, 33) << "&Kings Pawn" << false;
    QTest::newRow("cmdOrder(2)") << "cmdOrder_2" << QRect(4, 116, 45, 33) << "&Najdorf" << false;
    QTest::newRow("MSFlexGrid1") << "MSFlexGrid1" << QRect(484, 16, 81, 69) << "" << false;
    QTest::newRow("Frame5") << "Frame5" << QRect(480, 0, 149, 245) << "Book" << false;
}

void TestWindows::mainControls()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    QFETCH(QString, caption);
    QFETCH(bool, grows);

    WindowFixture w(test::kNoDatabase, Start::Hidden);  // nothing is loaded yet
    auto* control = w.window->findChild<QWidget*>(name);
    QVERIFY2(control, qPrintable(name));
    if (grows) {
        QCOMPARE(control->pos(), rect.topLeft());
        QVERIFY(control->width() >= rect.width() && control->height() >= rect.height());
    } else {
        QCOMPARE(control->geometry(), rect);
    }
    if (!caption.isEmpty()) QCOMPARE(captionOf(control), caption);
}

// Title, icon and background are read before the window is shown. Frame sizes and child visibility
// have to wait until it is exposed, because they mean nothing earlier.
void TestWindows::mainWindowSettings()
{
    WindowFixture w(test::fullBooks(3, QStringLiteral("x")), Start::Hidden);
    MainWindow& window = *w.window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane"));
    QVERIFY(!window.windowIcon().isNull());
    QCOMPARE(window.centralWidget()->palette().color(QPalette::Window), QColor(192, 192, 192));

    window.show();
    QVERIFY(w.exposed());
    // The designed outer size, frame included, unless the frame is so thick
    // that the client area could no longer hold the board (414 pixels high)
    // and the Book frame (629 pixels from the left).
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    const int menuHeight = window.menuBar()->height();
    // With no frame and a 20 pixel menu bar the minimum wins: max(632, 629) by max(434, 414 + 20)
    // gives 632 x 434. With a frame adding 8 by 30 and a 22 pixel menu bar the contents decide:
    // 637 x 466.
    QCOMPARE(window.frameGeometry().size(),
             QSize(std::max(632, 629 + frame.width()),
                   std::max(434, 414 + menuHeight + frame.height())));
    QCOMPARE(window.centralWidget()->y(), menuHeight);
    // The score grid as the training logic laid it out; it may be wider by
    // what its last column took to show the header "10" whole.
    const QRect grid = window.MSFlexGrid1->geometry();
    QCOMPARE(grid.topLeft(), QPoint(484, 16));
    QCOMPARE(grid.height(), 224);
    QVERIFY2(grid.width() >= 142 && grid.width() <= 146, qPrintable(QString::number(grid.width())));

    // A child of a hidden window reports itself as not visible in any case, so this check only
    // tells something after show().
    QVERIFY(!window.cmdMakeDatabase->isVisible());
    QVERIFY(!window.cmdMakeDatabase->isEnabled());
    QVERIFY(window.cmdOrder[3]->isEnabled());
    for (int index : {0, 1, 2}) QVERIFY(!window.cmdOrder[index]->isEnabled());
    QVERIFY(!window.cmdShowMe->icon().isNull());

    // Headings in white; the status, book and test boxes in light grey.
    QCOMPARE(window.Label4->palette().color(QPalette::WindowText), QColor(Qt::white));
    QCOMPARE(window.lblStatus->palette().color(QPalette::Window), QColor(224, 224, 224));
    QCOMPARE(window.lblTalk->palette().color(QPalette::Window), QColor(255, 255, 192));
    QVERIFY(window.lblTalk->font().bold());
    // The size is fractional, so it is read with pointSizeF(); pointSize() would return a whole
    // number.
    QCOMPARE(window.lblTalk->font().pointSizeF(), 8.25);
}

void TestWindows::menuBarEntries()
{
    WindowFixture w(test::kNoDatabase, Start::Hidden);
    MainWindow& window = *w.window;

    QStringList bar;
    for (QAction* action : window.menuBar()->actions()) bar << action->text();
    QCOMPARE(bar, QStringList({"&Files", "&Position", "&Options", "&Reset", "&Help", "&About"}));
    // Files and Position open menus; the others are commands on the bar itself.
    for (QAction* action : window.menuBar()->actions())
        QCOMPARE(action->menu() != nullptr, action->text() == QStringLiteral("&Files") ||
                                                action->text() == QStringLiteral("&Position"));

    QStringList shown;
    for (QAction* action : window.Filex->actions()) {
        if (action->isVisible()) shown << action->text();
    }
    QCOMPARE(shown,
             QStringList({"&Open Collection...", "&New Collection...",
                          "New Collection from &My Games...", "&Statistics...",
                          "&Drill Missed and Slow", "Re&view Due", "P&references...", "&Exit"}));
    for (QAction* print : {window.mnuPageSetup, window.mnuPrintPreview, window.mnuPrint}) {
        QVERIFY(!print->isVisible());
        QVERIFY(!print->isEnabled());
    }
    QCOMPARE(window.mnuPageSetup->text(), QStringLiteral("Page Set&up..."));
    QCOMPARE(window.mnuPrintPreview->text(), QStringLiteral("Print Pre&view"));
    QCOMPARE(window.mnuPrint->text(), QStringLiteral("&Print..."));
}

void TestWindows::helpShowsItsMessage()
{
    WindowFixture w(test::kNoDatabase, Start::Hidden);
    w.window->mnuHelp->trigger();
    // The fixture's toolkit records messages, so trigger() returns without a box to dismiss.
    // Comparing the whole list also proves that exactly one message was shown.
    QCOMPARE(w.toolkit.messages,
             QStringList{"Click on the square where white should move.\n"
                         "Or type the square (e4), or the move and Enter (Qh7); on the board, "
                         "the arrow keys and Space."});
    QVERIFY(!w.toolkit.ended);
}

// The fixture's toolkit only notes the request to end, which lets the test go on and check that no
// message, such as a question, came first.
void TestWindows::exitEndsAtOnce()
{
    WindowFixture w(test::kNoDatabase, Start::Hidden);
    w.window->Exitx->trigger();
    QVERIFY(w.toolkit.ended);
    QVERIFY(w.toolkit.messages.isEmpty());
}

void TestWindows::missingDatabaseIsFatal()
{
    // Unlike the Start::Hidden tests, which use the same missing database without loading it, the
    // default start tries to load it, and the error is recorded during construction.
    WindowFixture w(test::kNoDatabase);
    // A failed QCOMPARE returns from the test, so the list is indexed below only when it holds
    // exactly one entry.
    QCOMPARE(w.toolkit.fatalErrors.size(), 1);
    QVERIFY2(w.toolkit.fatalErrors[0].contains(QStringLiteral("Quorbase.mdb")),
             qPrintable(w.toolkit.fatalErrors[0]));
    QVERIFY(w.toolkit.ended);
}

// Uses the talk label as a counter: each activation that counts puts the instructions there once
// more. The expected run is 1 after the first show, 2 after returning from the about box, and
// still 2 after returning from a message box.
void TestWindows::activationCountsReturnsFromProgramWindows()
{
    WindowFixture w(test::fullBooks(3, QStringLiteral("x")), Start::Hidden);
    MainWindow& window = *w.window;
    const auto shownInstructions = [&] { return window.lblTalk->text().count(kInstructions); };

    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(shownInstructions(), 1);

    // Back from the about box: a new activation.
    window.mnuAbout->trigger();
    // QPointer turns null if the box is deleted elsewhere, so the delete at the end cannot free it
    // twice. Having no parent, the box is not freed along with the main window.
    QPointer<AboutBox> about = window.aboutBox();
    QVERIFY(about);
    QVERIFY(about->parent() == nullptr);
    QVERIFY(QTest::qWaitForWindowActive(about));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(shownInstructions(), 2);

    // Back from a message box: not an activation of the program's windows.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quorvane"), QStringLiteral("note"));
    // show() returns at once, where exec() would block here until the box was closed.
    box.show();
    box.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(shownInstructions(), 2);
    box.close();
    delete about;
}

void TestWindows::closingMainKeepsProgramWhileAboutIsOpen()
{
    WindowFixture w(test::fullBooks(3, QStringLiteral("x")));
    MainWindow& window = *w.window;
    QVERIFY(w.exposed());
    window.mnuAbout->trigger();
    QPointer<AboutBox> about = window.aboutBox();

    bool runningAfterMainClosed = false;
    QTimer::singleShot(0, &window, &QWidget::close);
    // The about box is the timer's context object: had it been destroyed together with the main
    // window, this step would not run and runningAfterMainClosed would stay false. Clicking OK
    // closes the last open window, which ends the loop with 0.
    QTimer::singleShot(200, about, [&] {
        runningAfterMainClosed = about->isVisible();
        about->cmdOK->click();
    });
    QCOMPARE(runEventLoop(), 0);
    QVERIFY(runningAfterMainClosed);
    QVERIFY(!window.isVisible());
    // Deletions requested with deleteLater() are carried out by an event loop, and this one has
    // ended, so those still pending are delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!about);  // the box is gone with its window
}

void TestWindows::boardReportsPixels_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QString>("storedMark");

    // The fixture's answer is a pawn move on the first file; a click on the
    // fifth file is a miss, recorded at once. Square n of a row or column
    // spans pixels 46n - 24 to 46n + 20.
    QTest::newRow("wrong square") << QPoint(46 * 5, 46 * 5) << Qt::LeftButton << "X";
    // By the formula above, x = 210 lies in 206 to 250, square 5, and y = 199 lies in 160 to 204,
    // square 4. The right button has to count as a miss just like the left one.
    QTest::newRow("right button") << QPoint(46 * 5 - 20, 46 * 4 + 15) << Qt::RightButton << "X";
    // Square 1 starts at pixel 46 - 24 = 22, so (5, 5) is outside the squares and the stored mark
    // stays at the fixture's "x".
    QTest::newRow("frame band") << QPoint(5, 5) << Qt::LeftButton << "x";
}

void TestWindows::boardReportsPixels()
{
    QFETCH(QPoint, pixel);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, storedMark);

    WindowFixture w(test::fullBooks(3, QStringLiteral("x")));
    MainWindow& window = *w.window;
    QVERIFY(w.exposed());
    // The spy has to be connected before the click, since it records only later signals. One
    // signal is expected in every row, the frame band included: the view reports raw pixels, and
    // whether they hit a square is decided behind it.
    QSignalSpy reported(window.PicBoard, &BoardView::mouseDown);
    QTest::mouseClick(window.PicBoard, button, {}, pixel);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(reported[0][0].toInt(), pixel.x());
    QCOMPARE(reported[0][1].toInt(), pixel.y());
    // The mark is read back from the database while the window is still open, so it has to be
    // stored by the click itself and not on closing.
    QCOMPARE(test::storedStatus(w.file(), 1, 1), storedMark);
    QVERIFY(w.toolkit.fatalErrors.isEmpty());
}

void TestWindows::gridClickChoosesBook_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("book");
    QTest::addColumn<int>("puzzle");

    // A click on a book's row starts at its second test.
    QTest::newRow("test cell") << 3 << 5 << Qt::LeftButton << 3 << 2;
    QTest::newRow("book column") << 2 << 0 << Qt::LeftButton << 2 << 2;
    QTest::newRow("right button") << 2 << 7 << Qt::RightButton << 2 << 2;
    // Row 0 holds the headers, and row 9 below is beyond the fixture's three books. Both clicks
    // must leave the session on book 1, test 1.
    QTest::newRow("header row") << 0 << 4 << Qt::LeftButton << 1 << 1;
    QTest::newRow("book without tests") << 9 << 3 << Qt::LeftButton << 1 << 1;
}

void TestWindows::gridClickChoosesBook()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, book);
    QFETCH(int, puzzle);

    WindowFixture w(test::fullBooks(3, QStringLiteral("x")));
    MainWindow& window = *w.window;
    QVERIFY(w.exposed());
    FlexGrid* grid = window.MSFlexGrid1;
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), button, {}, cell.center());

    QCOMPARE(int(window.trainer().currentBook()), book);
    QCOMPARE(int(window.trainer().currentPuzzle()), puzzle);
    // The current cell shows the test loaded.
    QCOMPARE(grid->currentRow(), book);
    QCOMPARE(grid->currentColumn(), puzzle);
    QVERIFY(w.toolkit.fatalErrors.isEmpty());
}

// --- Adapters and toolkit -----------------------------------------------------------

void TestWindows::gridAdapterDrivesTheTable()
{
    FlexGrid grid;
    FlexGridAdapter adapter(&grid);
    ScoreSheet::SetGameGrid(adapter);
    QCOMPARE(adapter.rows(), 2);
    QCOMPARE(grid.columnCount(), 11);
    QCOMPARE(adapter.text(0, 0), QStringLiteral("On "));
    QCOMPARE(adapter.text(0, 9), QStringLiteral("9 "));
    QCOMPARE(adapter.text(0, 10), QStringLiteral("10"));
    QCOMPARE(grid.item(0, 3)->textAlignment() & Qt::AlignHorizontal_Mask, int(Qt::AlignLeft));
    // Twips in, pixels on the screen.
    QCOMPARE(adapter.colWidth(0), 320);
    QCOMPARE(grid.columnWidth(0), 21);
    // A column is never narrower than its header, and the grid takes what a
    // column grew by.
    QCOMPARE(adapter.colWidth(10), 180);
    QVERIFY(grid.columnWidth(10) >= 12);
    // The designed total of 142 counts column 10 as 180 / 15 = 12 pixels. If the header needs 15,
    // the grid becomes 145 wide, while colWidth() still reports 180.
    QCOMPARE(grid.size(), QSize(142 + grid.columnWidth(10) - 12, 224));

    // Cutting the table to one row leaves just the header, so the added item becomes row 1. Tabs
    // separate its cells: three tabs fill columns 0 to 3, a blank stays a blank, and column 4
    // remains empty.
    adapter.setRows(1);
    adapter.addItem(QStringLiteral(" 1\tx\t \tX"));
    QCOMPARE(adapter.rows(), 2);
    QCOMPARE(adapter.text(1, 0), QStringLiteral(" 1"));
    QCOMPARE(adapter.text(1, 2), QStringLiteral(" "));
    QCOMPARE(adapter.text(1, 3), QStringLiteral("X"));
    QCOMPARE(adapter.text(1, 4), QString());
    adapter.setRow(1);
    adapter.setCol(3);
    QCOMPARE(grid.currentRow(), 1);
    QCOMPARE(grid.currentColumn(), 3);
    QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);

    // Clear empties every cell, the header included, and keeps the rows.
    adapter.clear();
    QCOMPARE(adapter.rows(), 2);
    QCOMPARE(adapter.text(0, 0), QString());
    QCOMPARE(adapter.text(1, 3), QString());
}

// The adapter keeps the caption as it was given and converts only what the label displays, one
// line feed for each carriage return. Code that reads the caption back therefore gets its own
// carriage returns.
void TestWindows::labelShowsCarriageReturnsAsLineBreaks()
{
    QLabel label;
    LabelAdapter adapter(&label);
    const QString caption = QStringLiteral("Good!\r\rReady.\r");
    adapter.setCaption(caption);
    QCOMPARE(adapter.caption(), caption);
    QCOMPARE(label.text(), QStringLiteral("Good!\n\nReady.\n"));
    adapter.setForeColor(qRgb(255, 0, 0));
    QCOMPARE(adapter.foreColor(), qRgb(255, 0, 0));
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

void TestWindows::toolkitMessageBoxAndEnding()
{
    QList<int> statuses;
    // The callback receives the exit status in place of ending the process, so the test can go on
    // after both kinds of ending.
    QtToolkit toolkit([&](int status) { statuses << status; });

    QString title, text;
    QStringList buttons;
    // Starts with a value other than the expected one, so the later comparison with NoIcon passes
    // only if the lambda really read the box.
    QMessageBox::Icon icon = QMessageBox::Warning;
    // fatalError() blocks in a modal box, so the inspection is queued beforehand and runs in the
    // box's own event loop. It copies the values out because they are compared after the box has
    // closed; the click on OK is what lets fatalError() return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        for (QAbstractButton* button : box->buttons()) buttons << button->text();
        box->button(QMessageBox::Ok)->click();
    });
    toolkit.fatalError(QStringLiteral("Quorbase.mdb: no such table Games"));
    QCOMPARE(title, QStringLiteral("Quorvane"));
    QCOMPARE(text, QStringLiteral("Quorbase.mdb: no such table Games"));
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(buttons, QStringList{"OK"});
    QCOMPARE(statuses, QList<int>{EXIT_FAILURE});

    toolkit.endProgram();
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(statuses, (QList<int>{EXIT_FAILURE, EXIT_SUCCESS}));

    // The timer counts in seconds with fractions. A 30 ms wait has to show as at least 0.02, which
    // leaves some room for a coarse clock.
    const double before = toolkit.timer();
    QTest::qWait(30);
    QVERIFY(toolkit.timer() - before >= 0.02);
}

// Events queued before a wait, and those that come during it from a timer,
// from a handler and from another thread, run in the order they came; the
// wait returns once its time has passed, not before.
void TestWindows::toolkitWaitRunsEventsUntilItsDeadline()
{
    QtToolkit toolkit([](int) {});
    QObject receiver;
    QStringList ran;
    const auto post = [&](const QString& what) {
        QMetaObject::invokeMethod(
            &receiver, [&ran, what] { ran << what; }, Qt::QueuedConnection);
    };
    QTimer::singleShot(0, &receiver, [&] { ran << QStringLiteral("zero timer"); });
    post(QStringLiteral("posted"));
    QTimer::singleShot(20, Qt::PreciseTimer, &receiver, [&] {
        ran << QStringLiteral("timer");
        post(QStringLiteral("posted by the timer"));
    });
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        post(QStringLiteral("from another thread"));
    });
    // Ends a wait that would sleep past its deadline (or for ever).
    QTimer late;
    late.setSingleShot(true);
    late.start(5000);

    const double start = toolkit.timer();
    toolkit.waitProcessingEvents(0.25);
    const double waited = toolkit.timer() - start;
    other.join();

    QCOMPARE(ran, (QStringList{"zero timer", "posted", "timer", "posted by the timer",
                               "from another thread"}));
    QVERIFY2(waited >= 0.25, qPrintable(QString::number(waited)));
    QVERIFY2(late.isActive(), qPrintable(QString::number(waited)));
}

// A Reset's wait in which the last window is closed: the program is told to
// quit, which ends the event loops, but the wait still lasts its time.
void TestWindows::toolkitWaitOutlastsTheEndOfTheEventLoop()
{
    QtToolkit toolkit([](int) {});
    double waited = -1;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(10, [] { QCoreApplication::exit(0); });
        const double start = toolkit.timer();
        toolkit.waitProcessingEvents(0.1);
        waited = toolkit.timer() - start;
    });
    QCOMPARE(runEventLoop(), 0);
    QVERIFY2(waited >= 0.1, qPrintable(QString::number(waited)));
}

namespace {

void mouseTo(QWidget* view, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, view->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, {});
    QApplication::sendEvent(view, &event);
}

QPoint centre(int x, int y)
{
    return QPoint(46 * x - 3, 46 * y - 3);
}

}  // namespace

// With the preference to move the piece itself, a press on a white piece
// picks it up; a press on another square, or a drag there, moves it, and a
// move the piece cannot make is refused without a miss. A square clicked
// alone is judged as ever.
void TestWindows::piecesMovedOnTheBoard()
{
    test::WindowFixture w(test::fullBooks(2, QStringLiteral("x"), QStringLiteral("2545 7555 1458")),
                    Start::Later);
    QVERIFY(QDir().mkpath(QFileInfo(configurationFile()).path()));
    {
        QFile file(configurationFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[preferences]\nmovePiece=true\n");
    }
    MainWindow& window = w.make();
    BoardView* board = window.PicBoard;
    const Trainer& t = w.trainer();

    QTest::mouseClick(board, Qt::LeftButton, {}, centre(7, 8));  // the g1 knight
    QCOMPARE(board->picked(), QPoint(7, 8));
    QCOMPARE(t.currentLine().MoveIndex, std::int16_t(0));
    QTest::mouseClick(board, Qt::LeftButton, {}, centre(5, 4));  // to e5
    QCOMPARE(window.lblTalk->text().section(u'\n', 0, 0),
             QStringLiteral("The white knight on g1 cannot move to e5."));
    QCOMPARE(board->picked(), QPoint());
    QCOMPARE(t.puzzleMissed(), std::int16_t(0));
    QCOMPARE(test::storedStatus(w.file(), 1, 1), QStringLiteral("x"));

    // A click on the piece picked up puts it back.
    QTest::mouseClick(board, Qt::LeftButton, {}, centre(4, 7));
    QTest::mouseClick(board, Qt::LeftButton, {}, centre(4, 7));
    QCOMPARE(board->picked(), QPoint());

    QTest::mouseClick(board, Qt::LeftButton, {}, centre(5, 5));  // e4 alone
    QCOMPARE(t.currentLine().MoveIndex, std::int16_t(2));

    // The queen dragged from d1 to h5: mate.
    mouseTo(board, QEvent::MouseButtonPress, centre(4, 8), Qt::LeftButton);
    mouseTo(board, QEvent::MouseMove, centre(6, 6), Qt::LeftButton);
    mouseTo(board, QEvent::MouseMove, centre(8, 4), Qt::LeftButton);
    mouseTo(board, QEvent::MouseButtonRelease, centre(8, 4), Qt::NoButton);
    QVERIFY(t.lineFinished());
    QCOMPARE(test::storedStatus(w.file(), 1, 1), QStringLiteral(" "));
}

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
