// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// The about box: its texts and controls, the system-information launcher
// over a stand-in settings store, and how a stored value is read as text.

#include <QFrame>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QtTest>

#include "app/dialogs/aboutbox.h"
#include "app/dialogs/sysinfo.h"
#include "support/fakes.h"
#include "support/testdb.h"

using namespace quorvane;
using quorvane::test::FakeToolkit;
using quorvane::test::ScratchDir;

namespace {

// The two places the tool is looked for: the value PATH under the first key names the program
// itself, the value MSINFO under the second names a folder, to which MSINFO32.EXE is added.
const QString kPathKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString kFolderKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
const QString kUnavailable = QStringLiteral("System Information Is Unavailable At This Time");

// A settings store holding exactly the values a test gives it.
class FakeSettingsStore : public SettingsStore {
public:
    // Finds a value by key path and name joined with a bar. Another root than the local machine
    // looks up an empty key, which setText() never inserts because its keys hold at least the bar,
    // so the lookup fails. On failure out is left as it was.
    bool value(quint32 root, const QString& keyPath, const QString& valueName,
               StoredValue& out) const override
    {
        const auto found =
            values.constFind(root == kLocalMachineRoot ? keyPath + u'|' + valueName : QString());
        if (found == values.constEnd()) return false;
        out = *found;
        return true;
    }
    void setText(const QString& keyPath, const QString& valueName, const QString& text)
    {
        values.insert(keyPath + u'|' + valueName, StoredValue{kValueText, text.toLocal8Bit()});
    }
    QMap<QString, StoredValue> values;
};

// Records every program it is asked to start.
class FakeLauncher : public ProgramLauncher {
public:
    // The program is recorded even when succeeds is false, so a test can tell a start that failed
    // from one never tried.
    bool start(const QString& program) override
    {
        started << program;
        return succeeds;
    }
    QStringList started;
    bool succeeds = true;
};

}  // namespace

// QtTest finds the tests through the private slots. It calls a slot ending in _data first, then
// the slot of the same name once for each row, so a new test must be declared here and both names
// must match.
class TestAbout : public QObject {
    Q_OBJECT

private slots:
    void texts();
    void controls_data();
    void controls();
    void startSysInfo_data();
    void startSysInfo();
    void getKeyValue_data();
    void getKeyValue();
    void launcherStartsProgramsDirectly();
};

// One box is used throughout, so the order of the steps counts: it is shown again after Esc has
// hidden it, and the system information button comes last because the toolkit keeps the messages
// it gets.
void TestAbout::texts()
{
    FakeToolkit toolkit;
    SystemSettingsStore store;
    FakeLauncher launcher;
    AboutBox box(toolkit, store, launcher);
    QCOMPARE(box.windowTitle(), QStringLiteral("About Quorvane"));
    QCOMPARE(box.lblTitle->text(), QStringLiteral("Quorvane"));
    QCOMPARE(box.lblVersion->text(), QStringLiteral("Version 2.0.0"));
    QCOMPARE(box.lblDescription->text(), QStringLiteral("Chess Training System"));
    QVERIFY(!box.Label1->text().isEmpty());
    QVERIFY(!box.lblDisclaimer->text().isEmpty());
    QCOMPARE(box.cmdSysInfo->text(), QStringLiteral("&System Info..."));
    QVERIFY(!box.isModal());
    QVERIFY(box.parent() == nullptr);
    QCOMPARE(box.size(), QSize(391, 242));

    // OK is the default button (Enter) and Esc closes the box as well.
    QVERIFY(box.cmdOK->isDefault());
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::keyClick(&box, Qt::Key_Escape);
    QVERIFY(!box.isVisible());
    box.show();
    QTest::keyClick(&box, Qt::Key_Return);
    QVERIFY(!box.isVisible());
    // Checked before the button is clicked, so that the message expected below can only come from
    // that click.
    QVERIFY(toolkit.messages.isEmpty());

    // This platform's store has no keys for the tool.
    box.cmdSysInfo->click();
    QCOMPARE(toolkit.messages, QStringList{kUnavailable});
    QVERIFY(launcher.started.isEmpty());
}

// The name column is the object name findChild() looks for. The separator lines are Line1_1 and
// Line1_0 there, while the row titles write the index in brackets.
void TestAbout::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");

    QTest::newRow("picIcon") << "picIcon" << QRect(16, 16, 36, 36);
    QTest::newRow("lblTitle") << "lblTitle" << QRect(70, 16, 273, 32);
    QTest::newRow("lblVersion") << "lblVersion" << QRect(70, 52, 273, 15);
    QTest::newRow("Label1") << "Label1" << QRect(68, 76, 321, 32);
    QTest::newRow("lblDescription") << "lblDescription" << QRect(68, 112, 273, 34);
    // The etched separator: grey above, white two pixels wide below.
    QTest::newRow("Line1(1)") << "Line1_1" << QRect(15, 162, 363, 1);
    QTest::newRow("Line1(0)") << "Line1_0" << QRect(16, 163, 362, 2);
    QTest::newRow("lblDisclaimer") << "lblDisclaimer" << QRect(17, 175, 258, 55);
    QTest::newRow("cmdOK") << "cmdOK" << QRect(283, 175, 98, 23);
    QTest::newRow("cmdSysInfo") << "cmdSysInfo" << QRect(284, 205, 97, 23);
}

void TestAbout::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);

    FakeToolkit toolkit;
    SystemSettingsStore store;
    FakeLauncher launcher;
    AboutBox box(toolkit, store, launcher);
    auto* control = box.findChild<QWidget*>(name);
    // findChild() gives null for a name no control has; stopping here reports that name instead of
    // crashing on geometry().
    QVERIFY2(control, qPrintable(name));
    QCOMPARE(control->geometry(), rect);
}

// The first key wins over the second, and a failed start is final: in "path, start fails" the
// folder holds the tool too, yet only the path is tried and the message follows. A folder without
// the tool leads to no start at all.
void TestAbout::startSysInfo_data()
{
    QTest::addColumn<QString>("pathValue");    // first key; empty: no such value
    QTest::addColumn<QString>("folderValue");  // second key; empty: no such value
    QTest::addColumn<bool>("toolInFolder");
    QTest::addColumn<bool>("launcherSucceeds");
    QTest::addColumn<QStringList>("started");
    QTest::addColumn<bool>("message");

    // "@" stands for the scratch folder of the test.
    QTest::newRow("both lookups fail") << ""
                                       << "" << false << true << QStringList() << true;
    QTest::newRow("path to a program")
        << "/usr/bin/true"
        << "" << false << true << QStringList{"/usr/bin/true"} << false;
    QTest::newRow("path, start fails")
        << "/usr/bin/true"
        << "@" << true << false << QStringList{"/usr/bin/true"} << true;
    QTest::newRow("folder without the tool") << ""
                                             << "@" << false << true << QStringList() << true;
    QTest::newRow("folder with the tool")
        << ""
        << "@" << true << true << QStringList{"@/MSINFO32.EXE"} << false;
}

void TestAbout::startSysInfo()
{
    QFETCH(QString, pathValue);
    QFETCH(QString, folderValue);
    QFETCH(bool, toolInFolder);
    QFETCH(bool, launcherSucceeds);
    QFETCH(QStringList, started);
    QFETCH(bool, message);

    ScratchDir dir;
    if (toolInFolder) {
        // An empty file is enough, as FakeLauncher runs nothing. It is closed at the end of this
        // block, before the box looks for it.
        QFile tool(dir.file(QStringLiteral("MSINFO32.EXE")));
        QVERIFY(tool.open(QIODevice::WriteOnly));
    }
    FakeSettingsStore store;
    // An empty column leaves the value out of the store altogether, which tests a failed lookup
    // rather than an empty text.
    if (!pathValue.isEmpty()) store.setText(kPathKey, QStringLiteral("PATH"), pathValue);
    if (!folderValue.isEmpty())
        store.setText(kFolderKey, QStringLiteral("MSINFO"), folderValue.replace(u'@', dir.path()));
    FakeLauncher launcher;
    launcher.succeeds = launcherSucceeds;
    FakeToolkit toolkit;
    AboutBox box(toolkit, store, launcher);

    box.cmdSysInfo->click();
    // The expected programs get the same folder in place of "@" as the stored value did, since its
    // path is new in each run.
    for (QString& program : started) program.replace(u'@', dir.path());
    QCOMPARE(launcher.started, started);
    QCOMPARE(toolkit.messages, message ? QStringList{kUnavailable} : QStringList());
}

// Three outcomes are told apart: a value read as text, success with KeyVal untouched for a type
// that is neither text nor number, and failure with KeyVal emptied.
void TestAbout::getKeyValue_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("keyVal");

    const QString before = QStringLiteral("before");
    QTest::newRow("text") << true << kValueText << QByteArray("C:\\Tools\\msinfo32.exe") << true
                          << "C:\\Tools\\msinfo32.exe";
    // The length is given because QByteArray would otherwise stop at the zero itself and the row
    // would test plain "abc".
    QTest::newRow("text cut at zero")
        << true << kValueText << QByteArray("abc\0def", 7) << true << "abc";
    // The low byte comes first: 1A 02 00 00 is 0x21A, written in capitals without leading zeros.
    QTest::newRow("number") << true << kValueNumber << QByteArray("\x1a\x02\x00\x00", 4) << true
                            << "&h21A";
    // The cut comes first, so a number whose low byte is zero reads as 0.
    QTest::newRow("number cut at zero")
        << true << kValueNumber << QByteArray("\x00\x01\x00\x00", 4) << true << "&h0";
    QTest::newRow("other type") << true << quint32(3) << QByteArray("\x01\x02", 2) << true
                                << before;
    QTest::newRow("no such value") << false << kValueText << QByteArray() << false << "";
    // This row and the next enclose the limit: 1024 bytes are read in full, 1025 fail and give no
    // shortened text.
    QTest::newRow("too long for the buffer")
        << true << kValueText << QByteArray(1025, 'a') << false << "";
    QTest::newRow("fills the buffer")
        << true << kValueText << QByteArray(1024, 'a') << true << QString(1024, u'a');
}

void TestAbout::getKeyValue()
{
    QFETCH(bool, stored);
    QFETCH(quint32, type);
    QFETCH(QByteArray, data);
    QFETCH(bool, result);
    QFETCH(QString, keyVal);

    FakeSettingsStore store;
    // Inserted directly, since setText() can store only text. The key must have the form
    // FakeSettingsStore::value() builds, path, bar, name.
    if (stored) store.values.insert(kPathKey + QStringLiteral("|PATH"), StoredValue{type, data});
    // A starting text that no lookup yields, so that an untouched KeyVal differs from an emptied
    // one.
    QString KeyVal = QStringLiteral("before");
    QCOMPARE(GetKeyValue(store, kLocalMachineRoot, kPathKey, QStringLiteral("PATH"), KeyVal),
             result);
    QCOMPARE(KeyVal, keyVal);
}

// The real launcher is used here. ScratchDir makes its folder the working directory, so a file
// made under a relative name would land where the last check looks.
void TestAbout::launcherStartsProgramsDirectly()
{
    ScratchDir dir;
    DetachedLauncher launcher;
    QVERIFY(launcher.start(QStringLiteral("/usr/bin/true")));
    QVERIFY(!launcher.start(QString()));
    // The full path of a file this test never creates, so the start has to fail.
    QVERIFY(!launcher.start(dir.file(QStringLiteral("MSINFO32.EXE"))));
    // No shell reads the text: it names a program that does not exist.
    QVERIFY(!launcher.start(QStringLiteral("touch shell-ran")));
    // A shell started detached would need a moment to create the file; checked at once, its
    // absence would prove little.
    QTest::qWait(100);
    QVERIFY(!QFile::exists(dir.file(QStringLiteral("shell-ran"))));
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
