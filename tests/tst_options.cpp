// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// The options dialog and its file Options.Dat: what the dialog shows for
// each first line, what OK, Apply and Cancel write, and a failed write.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include "app/dialogs/optionsdialog.h"
#include "app/dialogs/preferencesdialog.h"
#include "support/fakes.h"
#include "support/testdb.h"

using namespace quorvane;
using quorvane::test::FakeToolkit;
using quorvane::test::ScratchDir;

namespace {

// QVERIFY returns only from this helper, so after a failed open the calling test is marked failed
// but still runs on. Truncate makes the content the whole file, whatever stood there before.
void writeOptions(const ScratchDir& dir, const QByteArray& content)
{
    QFile file(dir.file(QStringLiteral("Options.Dat")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A file that cannot be opened gives the text "<missing>" rather than an empty array, so a
// comparison can tell it from a file of zero length.
QByteArray readOptions(const ScratchDir& dir)
{
    QFile file(dir.file(QStringLiteral("Options.Dat")));
    if (!file.open(QIODevice::ReadOnly)) return QByteArrayLiteral("<missing>");
    return file.readAll();
}

// Which choice the dialog shows: 0, 1, or -1 for neither.
int shownChoice(const OptionsDialog& dialog)
{
    if (dialog.Option1[0]->isChecked()) return 0;
    if (dialog.Option1[1]->isChecked()) return 1;
    return -1;
}

// The preferences in a configuration folder of the test's own, written
// with `text` as the file's contents; the folder the tests run with is put
// back at the end.
struct ScratchConfig {
    ScratchConfig(const ScratchDir& dir, const QByteArray& text) : old(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", dir.file(QStringLiteral("config")).toLocal8Bit());
        QDir().mkpath(QFileInfo(configurationFile()).path());
        write(text);
    }
    ~ScratchConfig() { qputenv("XDG_CONFIG_HOME", old); }
    static void write(const QByteArray& text)
    {
        QFile file(configurationFile());
        if (file.open(QIODevice::WriteOnly)) file.write(text);
    }
    QByteArray old;
};

}  // namespace

class TestOptions : public QObject {
    Q_OBJECT

private slots:
    void controls_data();
    void controls();
    void tabsShowTheirOwnControls();
    void loadShowsTheFilesChoice_data();
    void loadShowsTheFilesChoice();
    void okAndApplySave_data();
    void okAndApplySave();
    void leavingWithoutSavingWritesNothing_data();
    void leavingWithoutSavingWritesNothing();
    void failedWriteIsReported_data();
    void failedWriteIsReported();
    void preferencesAreKeptApartFromTheOptions();
    void retentionIsAPreferenceWithinBounds();
    void boardSideAndPauseAreKept();
};

void TestOptions::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("caption");

    // Pixels relative to the dialog, or for the tab's controls to SSTab1.
    QTest::newRow("SSTab1") << "SSTab1" << QRect(8, 8, 385, 129) << "";
    QTest::newRow("Option1(0)") << "Option1_0" << QRect(60, 40, 277, 33)
                                << "&Immediately show me the right move";
    // The first button covers rows 40 to 72 (40 + 33 - 1) and this one starts at 72, so the two
    // share one row of pixels.
    QTest::newRow("Option1(1)") << "Option1_1" << QRect(60, 72, 277, 33)
                                << "&Wait until I click on the right square";
    QTest::newRow("display label")
        << "lblDisplay" << QRect(36, 68, 113, 21) << "Display is Familiar Set";
    QTest::newRow("score label") << "lblScoreTracking" << QRect(36, 52, 201, 33)
                                 << "Score Tracking is at row level";
    // The three buttons are 73 wide and start 80 apart, which leaves gaps of 7. The last one ends
    // at 320 + 73 = 393, level with the right edge of SSTab1 at 8 + 385.
    QTest::newRow("cmdOK") << "cmdOK" << QRect(160, 144, 73, 25) << "OK";
    QTest::newRow("cmdCancel") << "cmdCancel" << QRect(240, 144, 73, 25) << "Cancel";
    QTest::newRow("cmdApply") << "cmdApply" << QRect(320, 144, 73, 25) << "&Apply";
}

void TestOptions::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    QFETCH(QString, caption);

    ScratchDir dir;
    FakeToolkit toolkit;
    OptionsDialog dialog(toolkit);
    // The lookup goes by Qt object name, so the names in the data rows must match those the dialog
    // sets. The check after it ends the row before a null pointer could be used.
    auto* control = dialog.findChild<QWidget*>(name);
    QVERIFY2(control, qPrintable(name));
    // A wrapped label whose caption needs more lines than designed grows
    // downwards.
    if (name == u"lblDisplay") {
        QCOMPARE(control->pos(), rect.topLeft());
        QCOMPARE(control->width(), rect.width());
        QVERIFY(control->height() >= rect.height());
    } else {
        QCOMPARE(control->geometry(), rect);
    }
    // Only buttons and labels have their caption compared. SSTab1 is neither, so the empty caption
    // in its row is a filler.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) QCOMPARE(button->text(), caption);
    if (auto* label = qobject_cast<QLabel*>(control)) QCOMPARE(label->text(), caption);

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Options"));
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.size(), QSize(399, 175));
}

void TestOptions::tabsShowTheirOwnControls()
{
    ScratchDir dir;
    FakeToolkit toolkit;
    OptionsDialog dialog(toolkit);
    QCOMPARE(dialog.SSTab1->count(), 3);
    QCOMPARE(dialog.SSTab1->tabText(0), QStringLiteral("How to &Show Me"));
    QCOMPARE(dialog.SSTab1->tabText(1), QStringLiteral("&Display"));
    QCOMPARE(dialog.SSTab1->tabText(2), QStringLiteral("&Score Tracking"));
    // isVisible() is true only when the parents are shown too. Without this call the checks for
    // visible controls would fail and those for hidden ones would pass for the wrong reason.
    dialog.show();
    QCOMPARE(dialog.SSTab1->currentIndex(), 0);
    QVERIFY(dialog.Option1[0]->isVisible());
    QVERIFY(!dialog.lblDisplay->isVisible());
    dialog.SSTab1->setCurrentIndex(2);
    QVERIFY(!dialog.Option1[0]->isVisible());
    QVERIFY(dialog.lblScoreTracking->isVisible());
    QVERIFY(!dialog.lblDisplay->isVisible());
}

void TestOptions::loadShowsTheFilesChoice_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("moveSetting");

    QTest::newRow("show") << true << QByteArray("show\n") << 0 << "show";
    QTest::newRow("no line end") << true << QByteArray("show") << 0 << "show";
    // The line end is no part of the setting: "show" followed by CR LF, by LF or by nothing reads
    // the same.
    QTest::newRow("CR LF") << true << QByteArray("show\r\n") << 0 << "show";
    QTest::newRow("more lines") << true << QByteArray("show\nwait\nanything\n") << 0 << "show";
    // The match is exact. Another case, or a blank before or after the word, selects the second
    // choice, and MoveSetting keeps the text as it was read.
    QTest::newRow("Show") << true << QByteArray("Show\n") << 1 << "Show";
    QTest::newRow(" show") << true << QByteArray(" show\n") << 1 << " show";
    QTest::newRow("show ") << true << QByteArray("show \nshow\n") << 1 << "show ";
    QTest::newRow("wait") << true << QByteArray("wait\n") << 1 << "wait";
    // An empty first line is still a line, so it selects the second choice. MoveSetting is empty
    // here and for a file of zero length alike; only the buttons tell the two apart.
    QTest::newRow("one empty line") << true << QByteArray("\n") << 1 << "";
    // No first line at all: nothing is chosen.
    QTest::newRow("zero length") << true << QByteArray() << -1 << "";
    QTest::newRow("no file") << false << QByteArray() << -1 << "";
}

void TestOptions::loadShowsTheFilesChoice()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, content);
    QFETCH(int, choice);
    QFETCH(QString, moveSetting);

    ScratchDir dir;
    if (fileExists) writeOptions(dir, content);
    FakeToolkit toolkit;
    OptionsDialog dialog(toolkit);
    QCOMPARE(shownChoice(dialog), choice);
    QCOMPARE(dialog.MoveSetting, moveSetting);
    // A missing or empty file is an ordinary start, not an error to report.
    QVERIFY(toolkit.messages.isEmpty());
}

void TestOptions::okAndApplySave_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("choose");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("staysOpen");

    const QStringList saved{"Saved!"};
    QTest::newRow("OK, first choice")
        << QByteArray("wait\n") << 0 << "cmdOK" << QByteArray("show\n") << QStringList() << false;
    // The second line is expected to vanish: saving replaces the whole file with the one setting.
    QTest::newRow("OK, second choice") << QByteArray("show\nkept?\n") << 1 << "cmdOK"
                                       << QByteArray("wait\n") << QStringList() << false;
    // The file starts with no line, so neither button is chosen until the test clicks one.
    QTest::newRow("Apply, first choice")
        << QByteArray() << 0 << "cmdApply" << QByteArray("show\n") << saved << true;
    QTest::newRow("Apply, second choice")
        << QByteArray("show\n") << 1 << "cmdApply" << QByteArray("wait\n") << saved << true;
}

void TestOptions::okAndApplySave()
{
    QFETCH(QByteArray, before);
    QFETCH(int, choose);
    QFETCH(QString, button);
    QFETCH(QByteArray, written);
    QFETCH(QStringList, messages);
    QFETCH(bool, staysOpen);

    ScratchDir dir;
    writeOptions(dir, before);
    FakeToolkit toolkit;
    OptionsDialog dialog(toolkit);
    dialog.show();
    // In each data row the choice clicked differs from what the file held, so an unchanged file
    // cannot pass as a saved one.
    dialog.Option1[choose]->click();
    dialog.findChild<QPushButton*>(button)->click();

    QCOMPARE(readOptions(dir), written);
    QCOMPARE(toolkit.messages, messages);
    QCOMPARE(dialog.isVisible(), staysOpen);
    // The member holds the word without its line end: "show\n" in the file, "show" here.
    QCOMPARE(dialog.MoveSetting, QString::fromLatin1(written.trimmed()));

    // The next opening shows what was saved.
    OptionsDialog again(toolkit);
    QCOMPARE(shownChoice(again), choose);
}

void TestOptions::leavingWithoutSavingWritesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Esc") << "escape";
    QTest::newRow("title bar") << "close";
}

void TestOptions::leavingWithoutSavingWritesNothing()
{
    QFETCH(QString, how);

    ScratchDir dir;
    // The second line shows up even a write of the old choice, since a save leaves one line only.
    writeOptions(dir, "show\nsecond line\n");
    FakeToolkit toolkit;
    OptionsDialog dialog(toolkit);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // This makes a change that is not yet saved, so that leaving has something to drop.
    dialog.Option1[1]->click();
    if (how == QLatin1String("cancel"))
        dialog.cmdCancel->click();
    else if (how == QLatin1String("escape"))
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        dialog.close();

    QVERIFY(!dialog.isVisible());
    QCOMPARE(readOptions(dir), QByteArray("show\nsecond line\n"));
    QVERIFY(toolkit.messages.isEmpty());
    // A new dialog reads the file again, so it must show the first choice although the second was
    // clicked in the old one.
    OptionsDialog again(toolkit);
    QCOMPARE(shownChoice(again), 0);
}

void TestOptions::failedWriteIsReported_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("staysOpen");
    // A failure does not alter what the buttons do to the dialog: Apply keeps it open and OK
    // closes it.
    QTest::newRow("Apply") << "cmdApply" << true;
    QTest::newRow("OK") << "cmdOK" << false;
}

void TestOptions::failedWriteIsReported()
{
    QFETCH(QString, button);
    QFETCH(bool, staysOpen);

    // The tests run as root, whom a read-only file does not stop: a folder
    // in the file's place cannot be written by anyone.
    ScratchDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Options.Dat")));
    FakeToolkit toolkit;
    OptionsDialog dialog(toolkit);
    dialog.show();
    dialog.Option1[0]->click();
    dialog.findChild<QPushButton*>(button)->click();

    // The platform's description of the failure, and no "Saved!" after it.
    QCOMPARE(toolkit.messages.size(), 1);
    // The wording depends on the platform, so the test asks only for some text that is not the
    // success message.
    QVERIFY(!toolkit.messages[0].isEmpty());
    QVERIFY(toolkit.messages[0] != QStringLiteral("Saved!"));
    QCOMPARE(dialog.isVisible(), staysOpen);
    // The folder must still be there: a failed save may not remove it or put a file in its place.
    QVERIFY(QFileInfo(dir.file(QStringLiteral("Options.Dat"))).isDir());
}

QTEST_MAIN(TestOptions)
// The preferences live in the user's configuration folder, not in
// Options.Dat; a value not understood reads as the default.
void TestOptions::preferencesAreKeptApartFromTheOptions()
{
    ScratchDir dir;
    const ScratchConfig config(dir, "[preferences]\nfindMoveAfterMiss=maybe\n");
    QVERIFY(!Preferences::load().findMoveAfterMiss);

    PreferencesDialog dialog(Preferences::load());
    QVERIFY(!dialog.findMoveAfterMiss->isChecked());
    dialog.findMoveAfterMiss->click();
    QVERIFY(dialog.chosen().findMoveAfterMiss);
    QVERIFY(!dialog.movePiece->isChecked());
    dialog.movePiece->click();
    QVERIFY(dialog.chosen().save());
    QVERIFY(Preferences::load().findMoveAfterMiss);
    QVERIFY(Preferences::load().movePiece);
    QCOMPARE(readOptions(dir), QByteArray("<missing>"));
}

// The retention of the memory model: read within its bounds, shown and
// chosen in percent.
void TestOptions::retentionIsAPreferenceWithinBounds()
{
    ScratchDir dir;
    const ScratchConfig config(dir, {});
    const auto write = [](const QByteArray& value) {
        ScratchConfig::write("[preferences]\nretention=" + value + "\n");
    };
    for (const QByteArray& value : {QByteArray("0.5"), QByteArray("1"), QByteArray("ninety")}) {
        write(value);
        QCOMPARE(Preferences::load().retention, kDefaultRetention);
    }
    write("0.85");
    QCOMPARE(Preferences::load().retention, 0.85);

    PreferencesDialog dialog(Preferences::load());
    QCOMPARE(dialog.retention->value(), 85);
    QCOMPARE(dialog.chosen().retention, 0.85);
    dialog.retention->setValue(95);
    QVERIFY(dialog.chosen().save());
    QCOMPARE(Preferences::load().retention, 0.95);
    QCOMPARE(Preferences::load().findMoveAfterMiss, false);
}

// The side at the bottom of the board and the pause before the move
// before: a value out of range or not known reads as the default.
void TestOptions::boardSideAndPauseAreKept()
{
    ScratchDir dir;
    const ScratchConfig config(dir, "[preferences]\nboardSide=sideways\nmoveBeforePause=1001\n"
                                    "boardCoordinates=sometimes\n");
    QCOMPARE(Preferences::load().boardSide, BoardSide::SideToMove);
    QCOMPARE(Preferences::load().moveBeforePause, 500);
    // The coordinates: by default only where the board is turned.
    QVERIFY(Preferences::load().coordinatesShown(true));
    QVERIFY(!Preferences::load().coordinatesShown(false));

    PreferencesDialog dialog(Preferences::load());
    QCOMPARE(dialog.boardSide->currentIndex(), 0);
    dialog.boardSide->setCurrentIndex(2);
    dialog.moveBeforePause->setValue(1000);
    QVERIFY(dialog.chosen().save());
    QCOMPARE(Preferences::load().boardSide, BoardSide::Black);
    QCOMPARE(Preferences::load().moveBeforePause, 1000);
    dialog.boardSide->setCurrentIndex(1);
    dialog.moveBeforePause->setValue(0);
    QVERIFY(dialog.chosen().save());
    QCOMPARE(Preferences::load().boardSide, BoardSide::White);
    QCOMPARE(Preferences::load().moveBeforePause, 0);
    QCOMPARE(dialog.boardCoordinates->currentIndex(), 0);
    dialog.boardCoordinates->setCurrentIndex(2);
    QVERIFY(dialog.chosen().save());
    QVERIFY(!Preferences::load().coordinatesShown(true));
    dialog.boardCoordinates->setCurrentIndex(1);
    QVERIFY(dialog.chosen().save());
    QVERIFY(Preferences::load().coordinatesShown(false));
}

#include "tst_options.moc"
