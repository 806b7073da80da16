// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// Training without a mouse: typed squares and moves, the board cursor, Enter
// on the score grid and the access keys, through the real main window with
// key events only; and what a screen reader finds and is told.

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QInputDialog>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include "app/access/announcer.h"
#include "app/access/boardquestions.h"
#include "app/access/boardspeech.h"
#include "app/access/keyboardinput.h"
#include "app/access/narrator.h"
#include "app/access/typedmoves.h"
#include "app/boardview.h"
#include "app/classicbutton.h"
#include "app/collections/collectiondialog.h"
#include "app/collections/mygamesdialog.h"
#include "app/collections/newcollectiondialog.h"
#include "app/dialogs/aboutbox.h"
#include "app/dialogs/optionsdialog.h"
#include "app/flexgrid.h"
#include "app/mainwindow.h"
#include "app/splashwindow.h"
#include "app/statistics/statisticswindow.h"
#include "display/surface.h"
#include "support/testdb.h"
#include "support/trainerinternals.h"
#include "support/window.h"
#include "training/preferences.h"
#include "training/trainer.h"

using namespace quorvane;

namespace {

// From the starting position: e4 e5 Qh5, the line ending with white's move.
const QString kLine = QStringLiteral("2545 7555 1458");

QWidget* keyTarget(QWidget* window)
{
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == window ? focus : window;
}

void typeText(MainWindow& window, const QString& text)
{
    for (const QChar c : text) QTest::keyClick(keyTarget(&window), c.toLatin1());
}

void press(MainWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(keyTarget(&window), key, modifiers);
}

// Tab until the board has the focus.
bool tabToBoard(MainWindow& window)
{
    for (int i = 0; i < 20 && !window.PicBoard->hasFocus(); ++i) press(window, Qt::Key_Tab);
    return window.PicBoard->hasFocus();
}

// Arrow keys until the cursor stands on screen square (x, y).
void cursorTo(MainWindow& window, int x, int y)
{
    if (!window.PicBoard->cursorShown()) press(window, Qt::Key_Left);
    for (int i = 0; i < 20 && window.PicBoard->cursorSquare() != QPoint(x, y); ++i) {
        const QPoint at = window.PicBoard->cursorSquare();
        press(window, at.x() < x   ? Qt::Key_Right
                      : at.x() > x ? Qt::Key_Left
                      : at.y() < y ? Qt::Key_Down
                                   : Qt::Key_Up);
    }
}

// The main window on two books of the line, shown and made the active window.
struct OpenWindow : test::WindowFixture {
    explicit OpenWindow(const QString& moves = kLine)
        : WindowFixture(test::fullBooks(2, QStringLiteral("x"), moves))
    {
        window->activateWindow();
    }
};

// Announcements recorded by the accessibility update handler: the new
// description of the panel or the status line, in order.
QStringList* announcements = nullptr;
// The name of every notification shown, as a screen reader is told of it.
QStringList* notices = nullptr;
// The name of every object the accessible focus went to.
QStringList* focused = nullptr;

void recordUpdate(QAccessibleEvent* event)
{
    if (focused && event->type() == QAccessible::Focus) {
        if (QAccessibleInterface* iface = event->accessibleInterface())
            *focused << iface->text(QAccessible::Name);
    }
    if (notices && event->type() == QAccessible::ObjectShow) {
        QAccessibleInterface* iface = event->accessibleInterface();
        if (iface && iface->role() == QAccessible::Notification)
            *notices << iface->text(QAccessible::Name);
    }
    if (!announcements || event->type() != QAccessible::DescriptionChanged) return;
    auto* label = qobject_cast<QLabel*>(event->object());
    if (!label) return;
    const QString name = label->objectName();
    if (name == u"lblTalk" || name == u"lblStatus")
        *announcements << name + QStringLiteral(": ") + label->accessibleDescription();
}

// Records the handler's lists for the length of a test.
struct Recording {
    QStringList told, shown, focus;
    Recording()
    {
        announcements = &told;
        notices = &shown;
        focused = &focus;
        QAccessible::installUpdateHandler(&recordUpdate);
    }
    ~Recording()
    {
        QAccessible::installUpdateHandler(nullptr);
        announcements = notices = focused = nullptr;
    }
};

// Every shown control that takes the focus and has no accessible name.
void findNameless(QAccessibleInterface* iface, const QString& path, QStringList& nameless)
{
    if (!iface) return;
    const QAccessible::State state = iface->state();
    if (state.focusable && !state.invisible && !state.disabled &&
        iface->text(QAccessible::Name).trimmed().isEmpty()) {
        QObject* object = iface->object();
        nameless << path + u'/' + (object ? object->objectName() : QString()) +
                        QStringLiteral(" role ") + QString::number(iface->role());
    }
    for (int i = 0; i < iface->childCount(); ++i) {
        QObject* object = iface->object();
        findNameless(iface->child(i), path + u'/' + (object ? object->objectName() : QString()),
                     nameless);
    }
}

}  // namespace

class TestKeyboard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void typedInput_data();
    void typedInput();
    void refusedMoves_data();
    void refusedMoves();
    void moveTexts_data();
    void moveTexts();
    void positionReadOut();

    void wholeBookByKeys();
    void typedSquareIsTheClick();
    void ignoredWhileBusy();
    void refusedMoveStoresNothing();
    void castlingRefusedWithTheKingAway();
    void cursorFrameLeavesBoardAlone();
    void gridEnterChoosesBook();
    void accessKeysAndTab();

    void everyFocusableControlIsNamed();
    void announcementsInOrder();
    void spokenMessages_data();
    void spokenMessages();
    void boardSquaresTakeTheFocus();
    void piecesPickedByKeys();
    void tabLeavesTables();
    void focusComesBack();
    void questionsAreNeverAnswers();
    void questionAnswers_data();
    void questionAnswers();
    void pieceLettersJumpOnTheBoard();
};

void TestKeyboard::initTestCase()
{
    // Offscreen there is no screen reader: switch the accessibility layer on
    // as one would, so its events are sent, to the handler of the tests that
    // want them.
    QPlatformAccessibility* platform =
        QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform);
    platform->setActive(true);
    QVERIFY(QAccessible::isActive());
}

void TestKeyboard::typedInput_data()
{
    // Keys typed in order; what each click went to ("-" none), and the
    // square Enter gives at the end ("-" none).
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("entered");
    QTest::newRow("square") << "e4" << QStringList{"e4"} << "-";
    QTest::newRow("two squares") << "e4d5" << QStringList{"e4", "d5"} << "-";
    QTest::newRow("stray letters") << "zie4" << QStringList{"e4"} << "-";
    QTest::newRow("piece move") << "Qh7" << QStringList{} << "h7";
    QTest::newRow("capture with check") << "Rxe8+" << QStringList{} << "e8";
    QTest::newRow("pawn capture") << "exd5" << QStringList{} << "d5";
    QTest::newRow("promotion clicks once") << "e8=Q" << QStringList{"e8"} << "-";
    QTest::newRow("told apart by file") << "Rae1" << QStringList{} << "e1";
    QTest::newRow("castling short") << "O-O" << QStringList{} << "g1";
    QTest::newRow("castling long, zeros") << "0-0-0" << QStringList{} << "c1";
    QTest::newRow("not a whole move") << "Qh" << QStringList{} << "-";
    QTest::newRow("digit first") << "4e4" << QStringList{"e4"} << "-";
}

void TestKeyboard::typedInput()
{
    QFETCH(QString, keys);
    QFETCH(QStringList, clicks);
    QFETCH(QString, entered);
    const Position start = Position::fromBoardText(test::startingBoardText());
    TypedMoves typed;
    QStringList clicked;
    for (const QChar c : keys) {
        if (typed.type(c) == TypedMoves::Outcome::Square)
            clicked << squareName(typed.square().x(), typed.square().y());
    }
    QCOMPARE(clicked, clicks);
    const auto square = typed.enter(start);
    QCOMPARE(square ? squareName(square->x(), square->y()) : QStringLiteral("-"), entered);
    QVERIFY(!typed.pending());
}

void TestKeyboard::refusedMoves_data()
{
    // A board (empty: the starting position), a move typed whole, and why
    // it is refused ("" taken: judged as typed).
    QTest::addColumn<QString>("board");
    QTest::addColumn<QString>("move");
    QTest::addColumn<QString>("why");
    const auto board = [](const QVector<std::tuple<int, int, QChar>>& pieces) {
        Position grid;
        grid.fill(u'*');
        for (const auto& [row, column, piece] : pieces) grid(row, column) = piece;
        return test::boardText(grid);
    };
    QTest::newRow("legal, wrong or not") << ""
                                         << "Nf3"
                                         << "";
    QTest::newRow("capture mark on an empty square") << ""
                                                     << "Nxf3+"
                                                     << "";
    QTest::newRow("no such piece can go there") << ""
                                                << "Nf4"
                                                << "No white knight can move to f4.";
    QTest::newRow("a blocked queen") << ""
                                     << "Qh5"
                                     << "No white queen can move to h5.";
    QTest::newRow("onto its own piece") << ""
                                        << "Nbd2"
                                        << "No white knight can move to d2.";
    QTest::newRow("castling, pieces between") << ""
                                              << "O-O"
                                              << "White cannot castle king side here.";
    QTest::newRow("castling, zeros") << ""
                                     << "0-0-0"
                                     << "White cannot castle queen side here.";
    const QString pawns = board({{1, 5, u'c'}, {4, 4, u'p'}, {4, 5, u'p'}, {8, 5, u'C'}});
    QTest::newRow("another pawn can") << pawns << "exd5"
                                      << "exd5 is no legal move here.";
    QTest::newRow("no pawn can") << pawns << "e6"
                                 << "No white pawn can move to e6.";
    const QString knights = board({{1, 5, u'c'}, {1, 2, u'k'}, {1, 6, u'k'}, {8, 5, u'C'}});
    QTest::newRow("two knights can") << knights << "Nd2"
                                     << "";
    QTest::newRow("en passant") << board({{1, 5, u'c'}, {5, 5, u'p'}, {5, 4, u'P'}, {8, 5, u'C'}})
                                << "exd6"
                                << "";
    QTest::newRow("no kings: judged as typed") << board({{7, 5, u'r'}}) << "Ra7"
                                               << "";
}

void TestKeyboard::refusedMoves()
{
    QFETCH(QString, board);
    QFETCH(QString, move);
    QFETCH(QString, why);
    const Position grid =
        Position::fromBoardText(board.isEmpty() ? test::startingBoardText() : board);
    QCOMPARE(refusal(move, grid), why);
}

void TestKeyboard::moveTexts_data()
{
    QTest::addColumn<QString>("board");
    QTest::addColumn<QString>("move");
    QTest::addColumn<QString>("text");
    const QString start = test::startingBoardText();
    QTest::newRow("pawn") << start << "7555"
                          << "e5";
    QTest::newRow("knight") << start << "8766"
                            << "Nf6";
    // Rows bottom first: a black king on g8 and a white rook on e8.
    Position mate = Position::fromBoardText(QString(64, u'*'));
    mate(8, 7) = u'C';
    mate(8, 5) = u'r';
    mate(7, 4) = u'P';
    mate(6, 5) = u'q';
    QString text;
    for (int row = 1; row <= 8; ++row)
        for (int column = 1; column <= 8; ++column) text += mate(row, column);
    QTest::newRow("king") << text << "8788"
                          << "Kh8";
    QTest::newRow("pawn takes") << text << "7465"
                                << "dxe6";
    QTest::newRow("queen takes") << text << "6574"
                                 << "Qxd7";
    QTest::newRow("castling") << start << "8587"
                              << "O-O";
    QTest::newRow("empty square") << start << "4444"
                                  << "d4";
}

void TestKeyboard::moveTexts()
{
    QFETCH(QString, board);
    QFETCH(QString, move);
    QFETCH(QString, text);
    QCOMPARE(moveText(Position::fromBoardText(board), MoveEntry::parse(move)), text);
}

void TestKeyboard::positionReadOut()
{
    Position grid = Position::fromBoardText(QString(64, u'*'));
    grid(1, 7) = u'c';
    grid(1, 1) = u'r';
    for (int column : {6, 7, 8}) grid(2, column) = u'p';
    grid(8, 7) = u'C';
    grid(7, 8) = u'P';
    QCOMPARE(describePosition(grid),
             QStringLiteral("White: king g1, rook a1, pawns f2 g2 h2. Black: king g8, pawn h7."));
    QCOMPARE(squareText(grid, 7, 8), QStringLiteral("g1, white king"));
    QCOMPARE(squareText(grid, 7, 1), QStringLiteral("g8, black king"));
    QCOMPARE(squareText(grid, 5, 5), QStringLiteral("e4, empty"));
}

void TestKeyboard::wholeBookByKeys()
{
    OpenWindow w;
    MainWindow& window = *w.window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(w.trainer().currentPuzzle(), 1);

    // Tests 1 to 4 solved by typing; 5 to 7 missed, then finished with the
    // cursor; 8 to 10 shown with the access key of Show.
    for (int test = 1; test <= 10; ++test) {
        QCOMPARE(w.trainer().currentBook(), 1);
        QCOMPARE(w.trainer().currentPuzzle(), test);
        if (test <= 4) {
            typeText(window, QStringLiteral("e4"));
        } else if (test <= 7) {
            typeText(window, QStringLiteral("d4"));
            QCOMPARE(w.trainer().puzzleMissed(), 1);
        } else {
            press(window, Qt::Key_S, Qt::AltModifier);
            QTRY_COMPARE(w.trainer().puzzleMissed(), 1);
            QCOMPARE(window.lblStatus->text(), QStringLiteral("Miss"));
        }
        if (test <= 7 && test >= 5) {
            QVERIFY(tabToBoard(window));
            cursorTo(window, 8, 4);  // h5
            press(window, Qt::Key_Space);
        } else {
            if (test >= 8) typeText(window, QStringLiteral("e4"));
            typeText(window, QStringLiteral("Qh5"));
            press(window, Qt::Key_Return);
        }
        QVERIFY2(w.trainer().lineFinished(), qPrintable(QStringLiteral("test %1").arg(test)));
        press(window, test % 2 ? Qt::Key_Space : Qt::Key_Return);
        QVERIFY(!w.trainer().lineFinished());
    }

    for (int test = 1; test <= 10; ++test) {
        QCOMPARE(test::storedStatus(w.file(), 1, test),
                 test <= 4 ? QStringLiteral(" ") : QStringLiteral("X"));
    }
    QVERIFY(w.toolkit.messages.isEmpty());
}

void TestKeyboard::typedSquareIsTheClick()
{
    // A typed square and a mouse click on its centre leave the same panel,
    // status, position and stored mark: right, wrong, and a square with a
    // white piece on it.
    for (const QString& square :
         {QStringLiteral("e4"), QStringLiteral("d4"), QStringLiteral("a1")}) {
        QStringList seen[2];
        for (int byKey = 0; byKey < 2; ++byKey) {
            OpenWindow w;
            MainWindow& window = *w.window;
            QVERIFY(QTest::qWaitForWindowActive(&window));
            if (byKey) {
                typeText(window, square);
            } else {
                const int x = square[0].unicode() - u'a' + 1, y = 9 - square[1].digitValue();
                QTest::mouseClick(window.PicBoard, Qt::LeftButton, {},
                                  QPoint(46 * x - 3, 46 * y - 3));
            }
            seen[byKey] << w.trainer().controls().lblTalk.caption() << window.lblStatus->text()
                        << test::boardText(w.trainer().boardGrid())
                        << QString::number(w.trainer().currentLine().MoveIndex)
                        << test::storedStatus(w.file(), 1, 1);
        }
        QCOMPARE(seen[1], seen[0]);
    }
}

void TestKeyboard::ignoredWhileBusy()
{
    OpenWindow w;
    MainWindow& window = *w.window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QString panel = w.trainer().controls().lblTalk.caption();

    // While a click is being handled a typed square is dropped, as a click is.
    TrainerInternals::setCommandInProgress(w.trainer(), true);
    typeText(window, QStringLiteral("e4"));
    TrainerInternals::setCommandInProgress(w.trainer(), false);
    QCOMPARE(w.trainer().currentLine().MoveIndex, 0);
    QCOMPARE(w.trainer().controls().lblTalk.caption(), panel);
    // A square begun meanwhile is not finished by a digit typed after.
    TrainerInternals::setCommandInProgress(w.trainer(), true);
    typeText(window, QStringLiteral("e"));
    TrainerInternals::setCommandInProgress(w.trainer(), false);
    typeText(window, QStringLiteral("4"));
    QCOMPARE(w.trainer().currentLine().MoveIndex, 0);
    QVERIFY(!window.keyboard()->typed().pending());

    // Escape drops a move half typed; Backspace its last character.
    typeText(window, QStringLiteral("Qh"));
    QVERIFY(window.keyboard()->typed().pending());
    press(window, Qt::Key_Escape);
    QVERIFY(!window.keyboard()->typed().pending());
    typeText(window, QStringLiteral("Nf4"));
    press(window, Qt::Key_Backspace);
    QCOMPARE(window.keyboard()->typed().text(), QStringLiteral("Nf"));
    typeText(window, QStringLiteral("3"));
    press(window, Qt::Key_Enter);
    // Nf3 is a miss on the first move: the right move and the reply follow.
    QCOMPARE(w.trainer().puzzleMissed(), 1);
    QCOMPARE(w.trainer().currentLine().MoveIndex, 2);
    QCOMPARE(test::storedStatus(w.file(), 1, 1), QStringLiteral("X"));
}

// A typed move that the position does not allow is refused in the panel,
// and nothing is stored; the line's own move is judged however it is typed.
void TestKeyboard::refusedMoveStoresNothing()
{
    OpenWindow w;
    MainWindow& window = *w.window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    typeText(window, QStringLiteral("Nf4"));
    press(window, Qt::Key_Return);
    QCOMPARE(w.trainer().controls().lblTalk.caption(),
             QStringLiteral("No white knight can move to f4.\r\r"));
    QCOMPARE(w.trainer().puzzleMissed(), 0);
    QCOMPARE(w.trainer().currentLine().MoveIndex, 0);
    QCOMPARE(test::storedStatus(w.file(), 1, 1), QStringLiteral("x"));
    QCOMPARE(window.lblStatus->text(), QStringLiteral("new"));

    typeText(window, QStringLiteral("Pe4"));  // no such letter: "e4", a square
    QCOMPARE(w.trainer().currentLine().MoveIndex, 2);
    QCOMPARE(test::storedStatus(w.file(), 1, 1), QStringLiteral("x"));
}

// A castling typed where the king has left its square is refused in the
// panel as any other move the position does not allow, not dropped unheard.
void TestKeyboard::castlingRefusedWithTheKingAway()
{
    Position grid = Position::fromBoardText(test::startingBoardText());
    grid(1, 5) = u'*';
    grid(1, 6) = u'c';  // the king on f1
    QVector<test::FixtureRow> rows = test::fullBooks(1, QStringLiteral("x"), kLine);
    for (test::FixtureRow& row : rows) row.board = test::boardText(grid);
    test::WindowFixture w(rows);
    MainWindow& window = *w.window;
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    for (const auto& [typed, why] : {std::pair{"O-O", "White cannot castle king side here."},
                                     std::pair{"O-O-O", "White cannot castle queen side here."}}) {
        typeText(window, QString::fromLatin1(typed));
        press(window, Qt::Key_Return);
        QCOMPARE(w.trainer().controls().lblTalk.caption(), QString::fromLatin1(why) + "\r\r");
    }
    QCOMPARE(w.trainer().puzzleMissed(), 0);
    QCOMPARE(w.trainer().currentLine().MoveIndex, 0);
    QCOMPARE(test::storedStatus(w.file(), 1, 1), QStringLiteral("x"));
}

void TestKeyboard::cursorFrameLeavesBoardAlone()
{
    OpenWindow w;
    MainWindow& window = *w.window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The line played to check mate: the grey frame is on h5.
    typeText(window, QStringLiteral("e4"));
    typeText(window, QStringLiteral("Qh5"));
    press(window, Qt::Key_Return);
    QVERIFY(w.trainer().lineFinished());
    QVERIFY(tabToBoard(window));
    QVERIFY(!window.PicBoard->cursorShown());

    const QImage surfaceBefore = w.trainer().boardPainter().PicBoard.image().copy();
    const QImage before = window.PicBoard->grab().toImage();
    // It starts on the last move's square (h5), moved once to the left: g5.
    press(window, Qt::Key_Left);
    QVERIFY(window.PicBoard->cursorShown());
    QCOMPARE(window.PicBoard->cursorSquare(), QPoint(7, 4));
    press(window, Qt::Key_Right);
    // No wrap at the edge.
    press(window, Qt::Key_Right);
    QCOMPARE(window.PicBoard->cursorSquare(), QPoint(8, 4));

    const QImage shown = window.PicBoard->grab().toImage();
    const qreal scale = shown.devicePixelRatio();
    const QRect frame = BoardView::cursorFrame(8, 4);
    const QRect devFrame =
        QRectF(QPointF(frame.topLeft()) * scale, QSizeF(frame.size()) * scale).toAlignedRect();
    int changed = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) == before.pixel(x, y)) continue;
            ++changed;
            // Only the cursor's two-pixel frame changes.
            const QRect inner = devFrame.adjusted(2 * scale, 2 * scale, -2 * scale, -2 * scale);
            QVERIFY2(devFrame.contains(x, y) && !inner.contains(x, y),
                     qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
    }
    QVERIFY(changed > 0);
    // The board's own picture, the check-mate frame included, is untouched.
    QCOMPARE(w.trainer().boardPainter().PicBoard.image(), surfaceBefore);

    // Leaving the board by Tab takes the cursor away without a trace.
    press(window, Qt::Key_Tab);
    QVERIFY(!window.PicBoard->cursorShown());
    QCOMPARE(window.PicBoard->grab().toImage(), before);
}

void TestKeyboard::gridEnterChoosesBook()
{
    OpenWindow w;
    MainWindow& window = *w.window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    for (int i = 0; i < 20 && !window.MSFlexGrid1->hasFocus(); ++i) press(window, Qt::Key_Tab);
    QVERIFY(window.MSFlexGrid1->hasFocus());
    // Moving the current cell loads nothing; Enter chooses its book.
    press(window, Qt::Key_Down);
    QCOMPARE(w.trainer().currentBook(), 1);
    press(window, Qt::Key_Return);
    QCOMPARE(w.trainer().currentBook(), 2);
    QCOMPARE(w.trainer().currentPuzzle(), 2);
    QCOMPARE(window.lblBook->text(), QStringLiteral("2"));
}

void TestKeyboard::accessKeysAndTab()
{
    OpenWindow w;
    MainWindow& window = *w.window;
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Tab goes round every enabled control of the window.
    QSet<QString> reached;
    for (int i = 0; i < 12; ++i) {
        press(window, Qt::Key_Tab);
        if (QWidget* focus = QApplication::focusWidget()) reached << focus->objectName();
    }
    QCOMPARE(reached,
             (QSet<QString>{"cmdHint", "cmdShowMe", "PicBoard", "cmdOrder_3", "MSFlexGrid1"}));

    // Every menu entry the user sees has an access key of its own within
    // its menu (the bar's and the Files menu's are separate: the latter work
    // only while that menu is open), and so has every button.
    for (const QList<QAction*>& menu : {window.menuBar()->actions(), window.Filex->actions()}) {
        QSet<QKeySequence> keys;
        for (QAction* entry : menu) {
            if (!entry->isVisible()) continue;
            const QKeySequence key = QKeySequence::mnemonic(entry->text());
            QVERIFY2(!key.isEmpty(), qPrintable(entry->text()));
            QVERIFY2(!keys.contains(key), qPrintable(entry->text()));
            keys << key;
        }
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->isVisible())
            QVERIFY2(!QKeySequence::mnemonic(button->text()).isEmpty(), qPrintable(button->text()));
    }

    // Alt+H is Help, Alt+S is Show, from wherever the focus is.
    press(window, Qt::Key_H, Qt::AltModifier);
    QCOMPARE(w.toolkit.messages.size(), 1);
    QVERIFY(w.toolkit.messages.first().startsWith(
        QStringLiteral("Click on the square where white should move.\n")));
    // A button's access key presses it as a click would, a moment later.
    press(window, Qt::Key_S, Qt::AltModifier);
    QTRY_COMPARE(w.trainer().puzzleMissed(), 1);
    QCOMPARE(test::storedStatus(w.file(), 1, 1), QStringLiteral("X"));
}

void TestKeyboard::everyFocusableControlIsNamed()
{
    OpenWindow w;
    MainWindow& window = *w.window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Test 1 solved: its cell in the grid is blank.
    typeText(window, QStringLiteral("e4"));
    typeText(window, QStringLiteral("Qh5"));
    press(window, Qt::Key_Return);
    press(window, Qt::Key_Space);
    QCOMPARE(window.MSFlexGrid1->item(1, 1)->text(), QStringLiteral(" "));
    SplashWindow splash;
    splash.show();
    window.mnuAbout->trigger();
    QVERIFY(window.aboutBox());
    OptionsDialog options(w.toolkit, &window);
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    window.mnuStatistics->trigger();
    QVERIFY(window.statisticsWindow());
    CollectionDialog collections(QString(), &window);
    collections.show();
    QVERIFY(QTest::qWaitForWindowExposed(&collections));
    window.mnuNewCollection->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(window.newCollectionDialog()));
    window.mnuNewFromGames->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(window.myGamesDialog()));

    QStringList nameless;
    int windows = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        ++windows;
        findNameless(QAccessible::queryAccessibleInterface(top), top->objectName(), nameless);
    }
    QCOMPARE(windows, 8);
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(u'\n')));

    // The grid's table is its books and tests; the fixed row and column are
    // its headers.
    QAccessibleTableInterface* grid =
        QAccessible::queryAccessibleInterface(window.MSFlexGrid1)->tableInterface();
    QVERIFY(grid);
    QCOMPARE(grid->rowCount(), 15);
    QCOMPARE(grid->columnCount(), 10);
    QCOMPARE(grid->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("Book 1, test 1: done"));
    QAccessibleInterface* cell = grid->cellAt(1, 3);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("Book 2, test 4: new"));
    QAccessibleTableCellInterface* place = cell->tableCellInterface();
    QCOMPARE(place->columnHeaderCells().value(0)->text(QAccessible::Name),
             QStringLiteral("Test 4"));
    QCOMPARE(place->rowHeaderCells().value(0)->text(QAccessible::Name), QStringLiteral("Book 2"));
    QCOMPARE(grid->cellAt(14, 9)->text(QAccessible::Name),
             QStringLiteral("Book 15, test 10: no test"));
    QVERIFY(!grid->cellAt(15, 0));

    // The splash shows no title, and is named all the same.
    QCOMPARE(QAccessible::queryAccessibleInterface(&splash)->text(QAccessible::Name),
             QStringLiteral("Quorvane"));
    // The about box has no owner: it goes with the test.
    delete window.aboutBox();

    // The board is described by the square under the cursor, where the
    // cursor will appear before it is shown: the position is read whole
    // when the test appears, not on every return to the board.
    QAccessibleInterface* board = QAccessible::queryAccessibleInterface(window.PicBoard);
    QCOMPARE(board->text(QAccessible::Name), QStringLiteral("Board"));
    QCOMPARE(board->text(QAccessible::Description), QStringLiteral("e4, empty"));

}

void TestKeyboard::announcementsInOrder()
{
    OpenWindow w;
    MainWindow& window = *w.window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QStringList told;
    announcements = &told;
    QAccessible::installUpdateHandler(&recordUpdate);

    // Test 1 solved by keys; test 2 begun with a wrong square.
    typeText(window, QStringLiteral("e4"));
    typeText(window, QStringLiteral("Qh5"));
    press(window, Qt::Key_Return);
    press(window, Qt::Key_Space);
    typeText(window, QStringLiteral("a3"));

    QAccessible::installUpdateHandler(nullptr);
    announcements = nullptr;
    const QStringList expected = {
        "lblTalk: Good!",
        "lblTalk: Black plays e5",
        "lblTalk: Ready.",
        "lblTalk: Good!",
        "lblStatus: Done",
        "lblTalk: Check Mate!",
        "lblTalk: Click anywhere on the board for the next test.",
        "lblTalk: Click on the square that white should land on.",
        "lblStatus: new",
        "lblTalk: White will not land there.",
        "lblTalk: Miss.",
        "lblTalk: Good!",
        "lblTalk: Black plays e5",
        "lblTalk: Ready.",
    };
    QCOMPARE(told, expected);
}

void TestKeyboard::spokenMessages_data()
{
    // A line and the keys typed ("<space>" and so on for other keys); one
    // message is spoken for each step, once the step is over.
    QTest::addColumn<QString>("moves");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("spoken");
    const QString start = describePosition(Position::fromBoardText(test::startingBoardText()));
    const QString next = QStringLiteral("Good! Check mate. Space for the next test.");
    QTest::newRow("miss, mate, next test, reply, Show, Reset")
        << kLine << QStringList{"d4", "Qh5<enter>", "<space>", "e4", "<show>", "h5", "<reset>"}
        << QStringList{"d4: wrong square, missed. White plays e4. Black plays e5.",
                       next,
                       "Book 1, test 2. " + start,
                       "Good! Black plays e5.",
                       "White moves to h5; counted as missed.",
                       next,
                       "Reset: every test is new. Book 1, test 1. " + start};
    // The program's move after a miss mates: the mate goes with it.
    QTest::newRow("miss that the right move mates")
        << QStringLiteral("2545") << QStringList{"a3", "<space>"}
        << QStringList{
               "a3: wrong square, missed. White plays e4, check mate. Space for the next "
               "test.",
               "Book 1, test 2. " + start};
    // Hint names the piece; the second Hint is Show.
    QTest::newRow("hint twice, then the move")
        << kLine << QStringList{"<hint>", "<hint>", "e4"}
        << QStringList{"Hint: the white pawn on e2 moves.", "White moves to e4; counted as missed.",
                       "Good! Black plays e5."};
    // With "Let me find the right move after a miss" nothing is played
    // after the miss.
    QTest::newRow("miss, try again")
        << kLine << QStringList{"<find>", "d4", "e4"}
        << QStringList{"d4: wrong square, missed. Try again.", "Good! Black plays e5."};
    // A typed move no piece can make is refused and said, and stores nothing.
    QTest::newRow("impossible typed move")
        << kLine << QStringList{"Nf4<enter>", "e4"}
        << QStringList{"No white knight can move to f4.", "Good! Black plays e5."};
    // The drill tells its count with the test it brings.
    QTest::newRow("drill") << kLine << QStringList{"d4", "Qh5<enter>", "<drill>"}
                           << QStringList{
                                  "d4: wrong square, missed. White plays e4. Black plays e5.", next,
                                  "Book 1, test 1. Drill: 1 left. " + start};
    // Questions after a slash: each answer is spoken once, and the move
    // between them is judged as ever.
    QTest::newRow("questions")
        << kLine
        << QStringList{"/w<enter>", "/N<enter>", "/e3<enter>", "/l<enter>", "e4", "/l<enter>",
                       "/m<enter>", "/5<enter>", "/e<enter>", "/x<enter>"}
        << QStringList{
               "White to move and mate in 2. " + start,
               "White knights: b1, g1. Black knights: b8, g8.",
               "e3: empty. Attacked by white: pawn d2, pawn f2. Attacked by black: none.",
               "No move played yet.",
               "Good! Black plays e5.",
               "Black played e5.",
               "White: queen, 2 rooks, 2 bishops, 2 knights, 8 pawns, 39 points. Black: queen, 2 "
               "rooks, 2 bishops, 2 knights, 8 pawns, 39 points.",
               "Rank 5: e5 black pawn.",
               "File e: e1 white king, e4 white pawn, e5 black pawn, e8 black king.",
               "\"x\" is no question. " + questionList()};
    // The running cycle, asked after a solve.
    QTest::newRow("the running cycle")
        << kLine << QStringList{"e4", "/t<enter>"}
        << QStringList{"Good! Black plays e5.",
                       "Cycle 1: 0 of 20 tests done, under a minute so far; no cycle before it "
                       "sets a target."};
    // Ten tests solved in a row: the book is done, and the next one follows.
    QStringList steps, spoken;
    for (int test = 1; test <= 10; ++test) {
        steps << "e4"
              << "<space>";
        spoken << next
               << (test < 10 ? QStringLiteral("Book 1, test %1. ").arg(test + 1) + start
                             : "Book 1 done. Book 2, test 1. " + start);
    }
    QTest::newRow("a book done") << QStringLiteral("2545") << steps << spoken;
}

void TestKeyboard::spokenMessages()
{
    QFETCH(QString, moves);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, spoken);
    Recording record;
    OpenWindow w(moves);
    MainWindow& window = *w.window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The first test is told once the window is up.
    const QString start = describePosition(Position::fromBoardText(test::startingBoardText()));
    QTRY_COMPARE(record.shown, QStringList{"Book 1, test 1. " + start});
    record.shown.clear();

    for (const QString& step : steps) {
        if (step == u"<find>") {
            Preferences find;
            find.findMoveAfterMiss = true;
            w.trainer().setPreferences(find);
            continue;
        }
        const int before = static_cast<int>(record.shown.size());
        if (step == u"<space>") {
            press(window, Qt::Key_Space);
        } else if (step == u"<show>") {
            press(window, Qt::Key_S, Qt::AltModifier);
        } else if (step == u"<hint>") {
            press(window, Qt::Key_I, Qt::AltModifier);
        } else if (step == u"<reset>") {
            window.mnuReset->trigger();
        } else if (step == u"<drill>") {
            window.mnuDrill->trigger();
        } else {
            const bool enter = step.endsWith(QLatin1String("<enter>"));
            typeText(window, enter ? step.chopped(7) : step);
            if (enter) press(window, Qt::Key_Return);
        }
        QTRY_VERIFY2(record.shown.size() > before, qPrintable(step));
        // Nothing more comes of the same step.
        QTest::qWait(50);
        QCOMPARE(record.shown.size(), before + 1);
    }
    QCOMPARE(record.shown, spoken);
    // Passing words are not spoken, and the notice carries the last message.
    for (const QString& message : record.shown) {
        QVERIFY(!message.contains(QLatin1String("Ready")));
        QVERIFY(!message.contains(QLatin1String("Black moves...")));
    }
    QAccessibleInterface* notice =
        QAccessible::queryAccessibleInterface(window.narrator()->notice());
    QCOMPARE(notice->role(), QAccessible::Notification);
    QCOMPARE(notice->text(QAccessible::Name), spoken.last());
}

// With the preference to move the piece itself, Space on the cursor's
// square picks up a white piece and moves it, and the reader is told.
void TestKeyboard::piecesPickedByKeys()
{
    Recording record;
    test::WindowFixture w(test::fullBooks(2, QStringLiteral("x"), kLine), test::Start::Later);
    QVERIFY(QDir().mkpath(QFileInfo(configurationFile()).path()));
    {
        QFile file(configurationFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[preferences]\nmovePiece=true\n");
    }
    MainWindow& window = w.make();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_COMPARE(record.shown.size(), 1);  // the first test
    QVERIFY(tabToBoard(window));
    cursorTo(window, 5, 7);
    record.shown.clear();
    press(window, Qt::Key_Space);
    QCOMPARE(window.PicBoard->picked(), QPoint(5, 7));
    QTRY_COMPARE(record.shown, QStringList{"Picked up the white pawn on e2."});
    QCOMPARE(w.trainer().currentLine().MoveIndex, 0);
    cursorTo(window, 5, 5);
    press(window, Qt::Key_Space);
    QCOMPARE(w.trainer().currentLine().MoveIndex, 2);
    QTRY_COMPARE(record.shown,
                 (QStringList{"Picked up the white pawn on e2.", "Good! Black plays e5."}));
    QCOMPARE(test::storedStatus(w.file(), 1, 1), QStringLiteral("x"));
}

void TestKeyboard::boardSquaresTakeTheFocus()
{
    Recording record;
    OpenWindow w;
    MainWindow& window = *w.window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QAccessibleInterface* board = QAccessible::queryAccessibleInterface(window.PicBoard);
    QCOMPARE(board->childCount(), 64);
    // Screen square (5, 5) is e4: the fifth of the fifth row from the top.
    QAccessibleInterface* e4 = board->child(BoardView::squareIndex(5, 5));
    QCOMPARE(e4->text(QAccessible::Name), QStringLiteral("e4, empty"));
    QCOMPARE(board->indexOfChild(e4), BoardView::squareIndex(5, 5));
    QCOMPARE(e4->parent(), board);
    QCOMPARE(board->child(0)->text(QAccessible::Name), QStringLiteral("a8, black rook"));
    QCOMPARE(board->child(63)->text(QAccessible::Name), QStringLiteral("h1, white rook"));
    QVERIFY(!board->child(64));

    QVERIFY(tabToBoard(window));
    record.focus.clear();
    // From e4: left, up, and right again at the top edge.
    press(window, Qt::Key_Left);
    press(window, Qt::Key_Up);
    press(window, Qt::Key_Up);
    press(window, Qt::Key_Up);
    QCOMPARE(record.focus, (QStringList{"d4, empty", "d5, empty", "d6, empty", "d7, black pawn"}));
    QCOMPARE(board->focusChild()->text(QAccessible::Name), QStringLiteral("d7, black pawn"));
    QVERIFY(board->focusChild()->state().focused);
    QVERIFY(!e4->state().focused);
    // The board keeps its own name and the position.
    QCOMPARE(board->text(QAccessible::Name), QStringLiteral("Board"));

    // A move played changes what the squares say.
    typeText(window, QStringLiteral("e4"));
    QCOMPARE(e4->text(QAccessible::Name), QStringLiteral("e4, white pawn"));
}

void TestKeyboard::tabLeavesTables()
{
    // Tab and Shift+Tab leave every table; the arrows stay in it.
    auto leaves = [](QTableWidget* table) {
        QVERIFY2(!table->tabKeyNavigation(), qPrintable(table->objectName()));
        for (const Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers{}, Qt::KeyboardModifiers{Qt::ShiftModifier}}) {
            table->setFocus();
            QVERIFY(table->hasFocus());
            QTest::keyClick(table, Qt::Key_Tab, modifiers);
            QVERIFY2(!table->hasFocus(), qPrintable(table->objectName()));
        }
    };
    {
        StatisticsWindow statistics([] { return History{}; }, [](int, int) {});
        statistics.show();
        statistics.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&statistics));
        auto* tabs = statistics.findChild<QTabWidget*>();
        QVERIFY(tabs);
        for (QTableWidget* table : {statistics.cyclesTable(), statistics.booksTable(),
                                    statistics.slowestTable(), statistics.missedTable()}) {
            tabs->setCurrentWidget(table);
            leaves(table);
        }
        // Ctrl+Tab turns to the next table.
        tabs->setCurrentIndex(0);
        statistics.cyclesTable()->setFocus();
        QTest::keyClick(statistics.cyclesTable(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), 1);
        // The round by Tab from the table reaches the tabs.
        tabs->setCurrentIndex(0);
        statistics.cyclesTable()->setFocus();
        QSet<QString> reached;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QString::fromLatin1(QApplication::focusWidget()->metaObject()->className());
        }
        QVERIFY(reached.contains(QStringLiteral("QTabBar")));
        // Escape closes the window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!statistics.isVisible());
    }
    const test::PrivateHome home;
    CollectionDialog collections{QString()};
    collections.show();
    collections.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&collections));
    leaves(collections.list);
}

void TestKeyboard::focusComesBack()
{
    Recording record;
    OpenWindow w;
    MainWindow& window = *w.window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The first activation gives the grid the focus.
    QVERIFY(window.MSFlexGrid1->hasFocus());
    QVERIFY(tabToBoard(window));

    // Back from the statistics window, and from the about box: on the board.
    window.mnuStatistics->trigger();
    QVERIFY(QTest::qWaitForWindowActive(window.statisticsWindow()));
    window.statisticsWindow()->close();
    // As a window manager does, the main window is active again.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(window.PicBoard->hasFocus());
    window.mnuAbout->trigger();
    QVERIFY(QTest::qWaitForWindowActive(window.aboutBox()));
    window.aboutBox()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window.aboutBox());
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(window.PicBoard->hasFocus());

    // Solved at the board and on to the next test without the focus
    // leaving it (the instructions are still given on each return).
    QVERIFY(w.trainer().controls().lblTalk.caption().contains(
        QLatin1String("Click the square where white will move to.")));
    record.focus.clear();
    typeText(window, QStringLiteral("e4"));
    typeText(window, QStringLiteral("Qh5"));
    press(window, Qt::Key_Return);
    press(window, Qt::Key_Space);
    QCOMPARE(w.trainer().currentPuzzle(), 2);
    QVERIFY(window.PicBoard->hasFocus());
    QVERIFY2(record.focus.isEmpty(), qPrintable(record.focus.join(u'|')));
}

// Nothing typed after the slash is judged: a question names the right
// square and no move is made, no mark stored; Escape drops it, and the
// answer is shown above what the panel said.
void TestKeyboard::questionsAreNeverAnswers()
{
    OpenWindow w;
    MainWindow& window = *w.window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QString panel = w.trainer().controls().lblTalk.caption();

    typeText(window, QStringLiteral("/e4"));
    QVERIFY(window.keyboard()->asking());
    press(window, Qt::Key_Escape);
    QVERIFY(!window.keyboard()->asking());
    typeText(window, QStringLiteral("/e4"));
    press(window, Qt::Key_Return);
    typeText(window, QStringLiteral("/e2"));
    press(window, Qt::Key_Enter);
    QCOMPARE(w.trainer().currentLine().MoveIndex, 0);
    QCOMPARE(test::storedStatus(w.file(), 1, 1), QStringLiteral("x"));
    QCOMPARE(w.trainer().puzzleMissed(), 0);
    // The second answer took the first one's place.
    const QString e2 = QStringLiteral(
        "e2: white pawn. Attacked by white: king e1, queen d1, bishop f1, knight g1. Attacked by "
        "black: none.");
    QCOMPARE(w.trainer().controls().lblTalk.caption(), e2 + QStringLiteral("\r\r") + panel);

    // The menu asks the same questions.
    QTest::qWait(100);
    Recording record;
    window.mnuPosition->actions().at(2)->trigger();
    QTRY_COMPARE(record.shown.size(), 1);
    QVERIFY(record.shown.first().startsWith(QStringLiteral("White: queen, 2 rooks")));
    QTimer::singleShot(0, [] {
        auto* ask = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        QVERIFY(ask);
        ask->setTextValue(QStringLiteral(" K "));
        ask->accept();
    });
    window.findChild<QAction*>(QStringLiteral("mnuAsk"))->trigger();
    QTRY_COMPARE(record.shown.size(), 2);
    QCOMPARE(record.shown.last(), QStringLiteral("White king: e1. Black king: e8."));
    // F2 reads the position whole, as /w does.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    press(window, Qt::Key_F2);
    QTRY_COMPARE(record.shown.size(), 3);
    QVERIFY(record.shown.last().startsWith(QStringLiteral("White to move and mate in 2. White: ")));

    // After the question the keys answer again.
    typeText(window, QStringLiteral("e4"));
    QCOMPARE(w.trainer().currentLine().MoveIndex, 2);
    QCOMPARE(w.trainer().puzzleMissed(), 0);
}

// What attacks a square through lines that pieces block, pawns of both
// sides, and a side with one piece or none of a kind.
void TestKeyboard::questionAnswers_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("answer");
    QTest::newRow("blocked line") << "e5"
                                  << "e5: black pawn. Attacked by white: queen h5, knight f3. "
                                     "Attacked by black: pawn d6.";
    QTest::newRow("black pawns take downwards")
        << "c5" << "c5: empty. Attacked by white: none. Attacked by black: pawn b6, pawn d6.";
    QTest::newRow("behind a piece") << "e6"
                                    << "e6: empty. Attacked by white: none. Attacked by black: "
                                       "king e7.";
    QTest::newRow("one and none") << "R" << "White rook: e1. Black rooks: none.";
    QTest::newRow("a side without a kind") << "Q" << "White queen: h5. Black queens: none.";
    QTest::newRow("material of a bare king")
        << "m" << "White: queen, rook, knight, 17 points. Black: 3 pawns, 3 points.";
}

void TestKeyboard::questionAnswers()
{
    QFETCH(QString, question);
    QFETCH(QString, answer);
    // White: king g1, queen h5, rook e1, knight f3, pawn e4 (blocking the
    // rook). Black: king e7, pawns b6 d6 e5.
    BoardFacts facts;
    facts.position.fill(kEmptySquare);
    facts.position(1, 7) = u'c';
    facts.position(5, 8) = u'q';
    facts.position(1, 5) = u'r';
    facts.position(3, 6) = u'k';
    facts.position(4, 5) = u'p';
    facts.position(7, 5) = u'C';
    facts.position(6, 2) = u'P';
    facts.position(6, 4) = u'P';
    facts.position(5, 5) = u'P';
    facts.mateIn = 1;
    if (question == u"m") facts.position(4, 5) = kEmptySquare;
    QCOMPARE(answerQuestion(question, facts), answer);
}

// With the board's cursor on it, a piece letter jumps to the next such
// piece (upper case: black's), round the board; a kind with no piece says
// so and leaves the cursor where it is.
void TestKeyboard::pieceLettersJumpOnTheBoard()
{
    OpenWindow w;
    MainWindow& window = *w.window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Away from the board a letter only types.
    typeText(window, QStringLiteral("n"));
    QVERIFY(!window.PicBoard->cursorShown());

    // On the board too, until the cursor shows.
    QVERIFY(tabToBoard(window));
    typeText(window, QStringLiteral("n"));
    QVERIFY(!window.PicBoard->cursorShown());
    press(window, Qt::Key_Left);
    QTRY_VERIFY(!window.narrator()->lastSpoken().isEmpty());
    QTest::qWait(100);
    Recording record;
    for (const auto& [letter, square] : {std::pair{'n', QPoint(2, 8)}, std::pair{'n', QPoint(7, 8)},
                                         std::pair{'n', QPoint(2, 8)}, std::pair{'K', QPoint(5, 1)},
                                         std::pair{'p', QPoint(1, 7)}}) {
        typeText(window, QString(QChar(letter)));
        QCOMPARE(window.PicBoard->cursorSquare(), square);
    }
    press(window, Qt::Key_Escape);
    QCOMPARE(w.trainer().currentLine().MoveIndex, 0);
    // The board tells the square under the cursor.
    QCOMPARE(QAccessible::queryAccessibleInterface(window.PicBoard)->text(QAccessible::Description),
             QStringLiteral("a2, white pawn"));

    // No white pieces other than those of the start: a position without
    // white knights, as after they are taken.
    Position bare = w.trainer().boardGrid();
    bare(1, 2) = bare(1, 7) = kEmptySquare;
    TrainerInternals::setBoardGrid(w.trainer(), bare);
    typeText(window, QStringLiteral("n"));
    QCOMPARE(window.PicBoard->cursorSquare(), QPoint(1, 7));
    QTRY_COMPARE(record.shown, QStringList{"No white knight."});
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
