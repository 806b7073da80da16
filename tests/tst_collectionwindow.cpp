// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// Collections from the main window: the Open Collection dialog and its
// list, switching the training to another database without a restart (also
// while a piece slides), the remembered choice, removing and renaming (also
// while another window trains on the collection: that window is this
// program run again with --window-in FOLDER, a process of its own), and
// New Collection building while the player trains, and New Collection from
// My Games against a stand-in for its command.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <optional>

#include "app/boardview.h"
#include "app/classicbutton.h"
#include "app/collections/collectiondialog.h"
#include "app/collections/collections.h"
#include "app/collections/mygamesdialog.h"
#include "app/collections/newcollectiondialog.h"
#include "app/mainwindow.h"
#include "support/fakes.h"
#include "support/process.h"
#include "support/puzzlerows.h"
#include "support/readonly.h"
#include "support/session.h"
#include "support/syncwatch.h"
#include "support/testdb.h"
#include "support/window.h"
#include "training/trainer.h"

using namespace quorvane;
using quorvane::test::FakeToolkit;

namespace {

// The fixture's own data folder, with the bundled puzzles and two
// collections: "mine" with its first book solved, and "other" all new. The
// working directory holds the database the window starts with: one line,
// ending with the user's move, so that solving it stores a mark. The window
// is made by make().
struct Collections : test::WindowFixture {
    QString data;

    Collections()
        : WindowFixture(test::fullBooks(1, QStringLiteral("x"), QStringLiteral("1213 0")),
                        test::Start::Later)
    {
        data = collectionsFolder();
        QDir().mkpath(data + QStringLiteral("/mine"));
        QDir().mkpath(data + QStringLiteral("/other"));
        test::writeDatabase(data + QStringLiteral("/Quorbase.mdb"),
                            test::fullBooks(3, QStringLiteral("x")));
        auto mine = test::fullBooks(2, QStringLiteral("x"));
        for (int i = 0; i < 10; ++i) mine[i].status = QStringLiteral(" ");
        mine[10].status = QStringLiteral("X");
        test::writeDatabase(data + QStringLiteral("/mine/Quorbase.mdb"), mine);
        test::writeDatabase(data + QStringLiteral("/other/Quorbase.mdb"),
                            test::fullBooks(1, QStringLiteral("x")));
        // Last trained: other, then mine, then the bundled puzzles.
        const QDateTime now = QDateTime::currentDateTime();
        setTime(data + QStringLiteral("/Quorbase.mdb"), now.addDays(-3));
        setTime(data + QStringLiteral("/mine/Quorbase.mdb"), now.addDays(-2));
        setTime(data + QStringLiteral("/other/Quorbase.mdb"), now.addDays(-1));
    }
    static void setTime(const QString& path, const QDateTime& time)
    {
        QFile file(path);
        file.open(QIODevice::ReadWrite);
        file.setFileTime(time, QFileDevice::FileModificationTime);
    }
    QString remembered() const
    {
        QFile file(rememberedCollectionFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                              : QStringLiteral("(none)");
    }
    CollectionInfo info(const QString& name) const
    {
        CollectionInfo c;
        c.name = name;
        c.folder = collectionFolder(name);
        return c;
    }
};

// Runs `fn` on the first modal window of type W once it shows, from inside
// the modal loop that shows it.
template <typename W>
void whenModal(std::function<void(W*)> fn)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        if (auto* window = qobject_cast<W*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            fn(window);
        }
    });
    timer->start();
}

const QByteArray kHeader =
    "PuzzleId,FEN,Moves,Rating,RatingDeviation,Popularity,NbPlays,Themes,GameUrl,OpeningTags\n";

// Puzzle rows of one kind: mate in 2 (or 3) with its opening move first,
// each in a position of its own.
QByteArray rows(int count, int depth = 2, int from = 0)
{
    static const char* lines[] = {"", "", "g8h8 g1g2 h8g8 a1a8", "g8h8 g1g2 h8g8 g2g3 g8h8 a1a8"};
    QByteArray text;
    for (int i = from; i < from + count; ++i) {
        const QByteArray id = "p" + QByteArray::number(depth) + "x" + QByteArray::number(i);
        text += id + ',' + quorvane::test::backRankFen(i) + ',' + lines[depth] + "," +
                QByteArray::number(1000 + i) + ",80,90,1000,mate mateIn" +
                QByteArray::number(depth) + ",https://example.org/" + id + ",\n";
    }
    return text;
}

QByteArray zst(const QByteArray& bytes)
{
    QByteArray out(qsizetype(ZSTD_compressBound(size_t(bytes.size()))), '\0');
    out.resize(qsizetype(
        ZSTD_compress(out.data(), size_t(out.size()), bytes.constData(), size_t(bytes.size()), 3)));
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// Fills the New Collection dialog: no proofs, one book of mate in 2.
void fill(NewCollectionDialog* dialog, const QString& file, const QString& name)
{
    dialog->fileEdit->setText(file);
    dialog->nameEdit->setText(name);
    dialog->layoutMode->setCurrentIndex(1);
    dialog->layoutEdit->setText(QStringLiteral("2:1"));
    dialog->proveCheck->setChecked(false);
}

// What the data folder holds besides the bundled puzzles.
QStringList dataEntries(const QString& data)
{
    QStringList entries =
        QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    entries.removeAll(QStringLiteral("Quorbase.mdb"));
    return entries;
}

QStringList column(const QTableWidget* table, int col)
{
    QStringList cells;
    for (int row = 0; row < table->rowCount(); ++row) cells << table->item(row, col)->text();
    return cells;
}

const QString kTool =
    QStringLiteral(QUORVANE_BINARY_DIR) + QStringLiteral("/tools/import/quorvane-collection");

// New Collection from the menu. The dialog is not modal: the call returns
// with it up, and the window goes on.
NewCollectionDialog* openNewCollection(MainWindow& window)
{
    window.mnuNewCollection->trigger();
    return window.newCollectionDialog();
}

// Another window of the program, in a process of its own, training on the
// collection in `folder`: it says "ready" once its main window is up, and
// at each line it reads it presses Show (a mark written at once) and
// answers "marked" with the number of errors that would have ended it.
class OtherWindow {
public:
    explicit OtherWindow(const QString& folder)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--window-in"), folder});
    }
    ~OtherWindow() { quit(); }
    bool ready() { return answer().startsWith("ready"); }
    // The fatal errors the other window met at its mark, or -1 when it
    // did not answer.
    int mark()
    {
        process_.write("mark\n");
        const QByteArray line = answer();
        return line.startsWith("marked ") ? line.mid(7).trimmed().toInt() : -1;
    }
    void quit()
    {
        if (process_.state() == QProcess::NotRunning) return;
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) process_.kill();
        process_.waitForFinished(10000);
    }

private:
    QByteArray answer()
    {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(20000)) return {};
        return process_.readLine();
    }
    QProcess process_;
};

int runOtherWindow(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QDir::setCurrent(QString::fromLocal8Bit(argv[2]));
    FakeToolkit toolkit;
    MainWindow window(toolkit);
    window.show();
    QCoreApplication::processEvents();
    std::printf("ready\n");
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        window.cmdShowMe->click();
        QCoreApplication::processEvents();
        for (const QString& error : toolkit.fatalErrors)
            std::fprintf(stderr, "other window: %s\n", qPrintable(error));
        std::printf("marked %d\n", int(toolkit.fatalErrors.size()));
        std::fflush(stdout);
    }
    return 0;
}

// A window of the program in a process of its own, on the database in
// `folder`: it switches to the collection "other" from the first test,
// says "switched" with the number of messages it showed, and waits to be
// killed.
int runSwitchingWindow(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QDir::setCurrent(QString::fromLocal8Bit(argv[2]));
    test::SyncWatch watch;
    FakeToolkit toolkit;
    MainWindow window(toolkit);
    window.show();
    QCoreApplication::processEvents();
    CollectionInfo other;
    other.name = QStringLiteral("other");
    other.folder = collectionFolder(other.name);
    watch.slowSyncs(2000);
    window.openCollection(other);
    std::printf("switched %d\n", int(toolkit.messages.size() + toolkit.fatalErrors.size()));
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    return 0;
}

// The attempts of a database, one line each: book/puzzle, result, ended.
QStringList attemptsIn(const QString& path)
{
    QStringList rows;
    for (const QVariantList& row : test::SqlFile(path).rows(
             QStringLiteral("SELECT Book, Puzzle, Result, Ended FROM Attempts ORDER BY Id")))
        rows << QStringLiteral("%1/%2 %3 %4")
                    .arg(row[0].toInt())
                    .arg(row[1].toInt())
                    .arg(row[2].toString())
                    .arg(row[3].toInt());
    return rows;
}

// The same, read by another process: this program run with --attempts-in.
QStringList attemptsInAnotherProcess(const QString& path)
{
    const test::ProcessRun reader = test::runProcess(QCoreApplication::applicationFilePath(),
                                                     {QStringLiteral("--attempts-in"), path},
                                                     test::ProcessSetup().within(20000));
    if (!reader.finished) return {QStringLiteral("(no answer)")};
    return reader.out.split(u'\n', Qt::SkipEmptyParts);
}

// A stand-in for quorvane-mygames in `folder`, found as the dialog finds
// the command: it writes down its arguments, makes its half-built folder in
// the data folder as the command does, writes down its process id, then
// runs `script` (with $here, $partial, and $1 the collection's name).
void fakeMyGames(const QString& folder, const QByteArray& script)
{
    const QString path = folder + QStringLiteral("/quorvane-mygames");
    writeFile(path,
              "#!/bin/sh\n"
              "here=$(dirname \"$0\")\n"
              "printf '%s\\n' \"$@\" > \"$here/args\"\n"
              "partial=\"$XDG_DATA_HOME/quorvane/.partial-$$\"\n"
              "mkdir \"$partial\"\n"
              "echo $$ > \"$here/pid\"\n" +
                  script);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("QUORVANE_MYGAMES_TOOL", path.toLocal8Bit());
}

// Waits to be told to stop.
const QByteArray kWait = "while :; do sleep 0.1; done\n";
// Puts the collection in place from $here/made.mdb and says so.
const QByteArray kMake =
    "mkdir \"$XDG_DATA_HOME/quorvane/$1\"\n"
    "cp \"$here/made.mdb\" \"$XDG_DATA_HOME/quorvane/$1/Quorbase.mdb\"\n"
    "rm -r \"$partial\"\n"
    "printf 'done\\t%s\\n' \"$XDG_DATA_HOME/quorvane/$1\"\n";

QStringList linesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("(none)")};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// New Collection from My Games from the menu, with two game files listed.
MyGamesDialog* openMyGames(MainWindow& window, const Collections& c, const QString& name)
{
    window.mnuNewFromGames->trigger();
    MyGamesDialog* dialog = window.myGamesDialog();
    if (!dialog) return nullptr;
    const QStringList files = {c.home.file(QStringLiteral("a.pgn")),
                               c.home.file(QStringLiteral("b.PGN.zst"))};
    for (const QString& file : files) writeFile(file, "[White \"Ann\"]\n\n1. e4 *\n");
    dialog->addGames(files);
    dialog->nameEdit->setText(name);
    return dialog;
}

using ToolRun = test::ProcessRun;

ToolRun runTool(const QStringList& arguments)
{
    return test::runProcess(kTool, arguments, test::ProcessSetup().within(60000));
}

}  // namespace

class TestCollectionWindow : public QObject {
    Q_OBJECT
private slots:
    // The dialog lists every collection with its marks, last trained first;
    // opening one switches the training to it at once, names it in the
    // title, and remembers it. Marks then go to the new database only.
    void openListsSwitchesAndRemembers()
    {
        Collections c;
        MainWindow& window = c.make();
        QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane"));
        QCOMPARE(window.mnuOpenCollection->text(), QStringLiteral("&Open Collection..."));
        QCOMPARE(window.mnuOpenCollection->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));

        QStringList names, solved, missed, fresh;
        bool removable = true;
        whenModal<CollectionDialog>([&](CollectionDialog* dialog) {
            names = column(dialog->list, 0);
            solved = column(dialog->list, 1);
            missed = column(dialog->list, 2);
            fresh = column(dialog->list, 3);
            dialog->select(QString());
            removable = dialog->removeButton->isEnabled() || dialog->renameButton->isEnabled();
            dialog->select(QStringLiteral("mine"));
            dialog->openButton->click();
        });
        window.mnuOpenCollection->trigger();

        QCOMPARE(names, (QStringList{"other", "mine", "bundled puzzles"}));
        QCOMPARE(solved, (QStringList{"0", "10", "0"}));
        QCOMPARE(missed, (QStringList{"0", "1", "0"}));
        QCOMPARE(fresh, (QStringList{"10", "9", "30"}));
        QVERIFY(!removable);

        Trainer& t = window.trainer();
        QCOMPARE(QFileInfo(t.databaseFile()).canonicalFilePath(),
                 QFileInfo(c.data + QStringLiteral("/mine/Quorbase.mdb")).canonicalFilePath());
        QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane - mine"));
        QCOMPARE(c.remembered(), QStringLiteral("mine\n"));
        // Set up as at start: the first open test of the first book not done.
        QCOMPARE(window.lblBook->text(), QStringLiteral("2"));
        QCOMPARE(window.lblPuzzle->text(), QStringLiteral("1"));
        QVERIFY(window.lblTalk->text().contains(
            QStringLiteral("Click the square where white will move to.")));

        window.cmdShowMe->click();
        QCOMPARE(test::storedStatus(c.data + QStringLiteral("/mine/Quorbase.mdb"), 2, 1),
                 QStringLiteral("X"));
        QCOMPARE(test::storedStatus(c.file(), 1, 1), QStringLiteral("x"));

        // And back to the bundled puzzles; the open one is marked in the list.
        QString openRow;
        whenModal<CollectionDialog>([&](CollectionDialog* dialog) {
            for (const QString& name : column(dialog->list, 0))
                if (name.endsWith(QStringLiteral("(open)"))) openRow = name;
            dialog->select(QString());
            dialog->openButton->click();
        });
        window.mnuOpenCollection->trigger();
        QCOMPARE(openRow, QStringLiteral("mine (open)"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane - bundled puzzles"));
        QCOMPARE(c.remembered(), QStringLiteral("\n"));
        QCOMPARE(window.lblBook->text(), QStringLiteral("1"));
        QVERIFY(c.toolkit.messages.isEmpty());
        QVERIFY(c.toolkit.fatalErrors.isEmpty());
    }

    // A switch asked for while the user's move slides waits until the
    // click is handled: the done mark goes to the database the move was
    // made in, and only then does the training change.
    void switchWaitsForSlidingPiece()
    {
        Collections c;
        MainWindow& window = c.make();
        Trainer& t = window.trainer();
        bool asked = false, switchedInFlight = false;
        c.toolkit.onProcessEvents = [&] {
            if (t.pieceInFlight() && !asked) {
                asked = true;
                window.openCollection(c.info(QStringLiteral("other")));
            }
            if (asked && t.databaseFile().contains(QStringLiteral("other")))
                switchedInFlight = switchedInFlight || t.busy();
        };
        emit window.PicBoard->mouseDown(test::squareCentre(3), test::squareCentre(8));
        QVERIFY(asked);
        QVERIFY(!switchedInFlight);
        QTRY_VERIFY(!window.switchPending());
        c.toolkit.onProcessEvents = nullptr;
        QCOMPARE(test::storedStatus(c.file(), 1, 1), QStringLiteral(" "));
        QCOMPARE(test::storedStatus(c.data + QStringLiteral("/other/Quorbase.mdb"), 1, 1),
                 QStringLiteral("x"));
        QVERIFY(t.databaseFile().contains(QStringLiteral("other")));
        QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane - other"));
        QVERIFY(!t.lineFinished());
        QVERIFY(c.toolkit.fatalErrors.isEmpty());
    }

    // The watch the switch tests below rely on sees what they ask it about:
    // a write the engine was told not to sync, the file held open, and the
    // file opened again while that write waits; a sync clears the write.
    // Those tests only ever find nothing, as a watch that saw nothing would.
    void syncWatchSeesUnsyncedWrites()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("watched.db"));
        const test::SyncWatch watch;
        std::optional<test::SqlFile> file(std::in_place, path);
        QVERIFY(
            file->exec(QStringLiteral("PRAGMA synchronous = OFF; CREATE TABLE Marks (Status TEXT); "
                                      "INSERT INTO Marks VALUES ('x')")));
        QCOMPARE(watch.unsynced(dir.path()), QStringList{path});
        QCOMPARE(watch.open(dir.path()), QStringList{path});
        {
            const test::SqlFile again(path);
        }
        QCOMPARE(watch.openedUnsynced(), QStringList{path});
        QVERIFY(file->exec(
            QStringLiteral("PRAGMA synchronous = FULL; INSERT INTO Marks VALUES ('X')")));
        QCOMPARE(watch.unsynced(dir.path()), QStringList());
        file.reset();
        QCOMPARE(watch.open(dir.path()), QStringList());
    }

    // What the switch stores in the collection it leaves (the test left,
    // in the history) is on the disk when the switch returns: every write
    // to the file has been synced, also while another connection reads the
    // file and keeps its log from being copied back. The mark stays.
    void switchLeavesStoredWorkSynced_data()
    {
        QTest::addColumn<bool>("readerElsewhere");
        QTest::newRow("alone") << false;
        QTest::newRow("another connection reading") << true;
    }
    void switchLeavesStoredWorkSynced()
    {
        QFETCH(bool, readerElsewhere);
        Collections c;
        // Written before, as a collection trained on is: the file keeps a
        // log, and a reader holds up no writer.
        test::SqlFile(c.file()).exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        const test::SyncWatch watch;
        MainWindow& window = c.make();
        std::optional<test::SqlFile> reading;
        if (readerElsewhere) {
            reading.emplace(c.file());
            QVERIFY(reading->exec(QStringLiteral("BEGIN")));
            QVERIFY(reading->value(QStringLiteral("SELECT COUNT(*) FROM Games")).isValid());
        }
        window.openCollection(c.info(QStringLiteral("other")));
        QVERIFY(window.trainer().databaseFile().contains(QStringLiteral("other")));
        QCOMPARE(watch.unsynced(c.dir.path()), QStringList());
        if (reading) {
            reading->exec(QStringLiteral("COMMIT"));
            reading.reset();
        }
        QCOMPARE(watch.open(c.dir.path()), QStringList());
        QCOMPARE(attemptsIn(c.file()), QStringList{QStringLiteral("1/1 left 1")});
        QCOMPARE(test::storedStatus(c.file(), 1, 1), QStringLiteral("x"));
        QVERIFY(c.toolkit.messages.isEmpty());
        QVERIFY(c.toolkit.fatalErrors.isEmpty());
    }

    // On a slow disk, the file a switch leaves is closed, with its syncs,
    // before the switch returns. Another program reads what the switch
    // stored there at once. Switching straight back opens the file again
    // with nothing of it left open or unsynced, and it holds the test left;
    // the window's end leaves no file open or unsynced either.
    void switchBackWaitsForTheClose()
    {
        Collections c;
        test::SyncWatch watch;
        MainWindow& window = c.make();
        watch.slowSyncs(50);
        const QString mine = c.data + QStringLiteral("/mine/Quorbase.mdb");
        const QString other = c.data + QStringLiteral("/other/Quorbase.mdb");
        window.openCollection(c.info(QStringLiteral("mine")));
        window.openCollection(c.info(QStringLiteral("other")));
        QCOMPARE(attemptsInAnotherProcess(mine), QStringList{QStringLiteral("2/1 left 1")});
        window.openCollection(c.info(QStringLiteral("mine")));
        QCOMPARE(watch.openedUnsynced(), QStringList());
        QCOMPARE(QFileInfo(window.trainer().databaseFile()).canonicalFilePath(),
                 QFileInfo(mine).canonicalFilePath());
        QCOMPARE(window.lblBook->text(), QStringLiteral("2"));
        QCOMPARE(attemptsIn(mine), QStringList{QStringLiteral("2/1 left 1")});
        QCOMPARE(attemptsIn(c.file()), QStringList{QStringLiteral("1/1 left 1")});
        QVERIFY(c.toolkit.messages.isEmpty());

        c.window.reset();
        QCOMPARE(watch.open(c.home.path()) + watch.open(c.dir.path()), QStringList());
        QCOMPARE(watch.unsynced(c.home.path()) + watch.unsynced(c.dir.path()), QStringList());
        QCOMPARE(attemptsIn(other), QStringList{QStringLiteral("1/1 left 1")});
    }

    // A program killed right after a switch has lost nothing it stored
    // in the collection it left.
    void switchThenKillLosesNothing()
    {
        Collections c;
        test::SqlFile(c.file()).exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        QProcess window;
        window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        window.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--switch-in"), c.dir.path()});
        while (window.state() != QProcess::NotRunning && !window.canReadLine())
            window.waitForReadyRead(20000);
        QCOMPARE(window.readLine().trimmed(), QByteArray("switched 0"));
        ::kill(static_cast<pid_t>(window.processId()), SIGKILL);
        QVERIFY(window.waitForFinished(10000));
        QCOMPARE(window.exitStatus(), QProcess::CrashExit);
        QCOMPARE(attemptsIn(c.file()), QStringList{QStringLiteral("1/1 left 1")});
        QCOMPARE(test::storedStatus(c.file(), 1, 1), QStringLiteral("x"));
    }

    // A collection that cannot be trained on is reported and the current
    // one stays open, untouched, and is not forgotten.
    void collectionThatCannotOpenKeepsCurrent_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("says");
        QTest::newRow("not a database") << QByteArray("Event,FEN\n1,2\n") << "not";
        QTest::newRow("no tests") << QByteArray() << "no tests";
        QTest::newRow("gone") << QByteArray("-") << "not found";
    }
    void collectionThatCannotOpenKeepsCurrent()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, says);
        Collections c;
        const QString bad = c.data + QStringLiteral("/bad/Quorbase.mdb");
        QDir().mkpath(c.data + QStringLiteral("/bad"));
        if (content.isEmpty()) {
            test::writeDatabase(bad, {{20, 1, test::startingBoardText(), "1213 0", "x"}});
        } else if (content != "-") {
            QFile file(bad);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        MainWindow& window = c.make();
        const QString before = window.trainer().databaseFile();
        window.openCollection(c.info(QStringLiteral("bad")));
        QCOMPARE(c.toolkit.messages.size(), 1);
        QVERIFY2(c.toolkit.messages[0].startsWith(QStringLiteral("bad cannot be opened")) &&
                     c.toolkit.messages[0].contains(says),
                 qPrintable(c.toolkit.messages[0]));
        QVERIFY(c.toolkit.fatalErrors.isEmpty());
        QCOMPARE(window.trainer().databaseFile(), before);
        QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane"));
        QCOMPARE(c.remembered(), QStringLiteral("(none)"));
        // Still training on the current database.
        window.cmdShowMe->click();
        QCOMPARE(test::storedStatus(c.file(), 1, 1), QStringLiteral("X"));
    }

    // Remove asks first and removes only on Yes; Rename refuses a name
    // that is taken or not allowed, in the dialog, and follows the
    // remembered choice. Neither touches the bundled puzzles or the open
    // collection.
    void removeAndRename()
    {
        Collections c;
        QString why;
        QVERIFY(rememberCollection(QStringLiteral("mine"), &why));
        MainWindow& window = c.make();
        window.openCollection(c.info(QStringLiteral("other")));
        QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane - other"));

        QStringList says;
        QStringList names;
        bool otherLocked = false;
        whenModal<CollectionDialog>([&](CollectionDialog* dialog) {
            dialog->select(QStringLiteral("other"));
            otherLocked = !dialog->removeButton->isEnabled() && !dialog->renameButton->isEnabled();
            dialog->select(QStringLiteral("mine"));
            // Refused names, then a good one.
            const QStringList tries = {"other", "../x", ".hidden", "mine 2", "Mine-2"};
            for (const QString& name : tries) {
                whenModal<QInputDialog>([name](QInputDialog* input) {
                    input->setTextValue(name);
                    input->accept();
                });
                dialog->renameButton->click();
                says << dialog->message->text();
                dialog->select(QStringLiteral("Mine-2"));
                if (dialog->list->selectedItems().isEmpty()) dialog->select(QStringLiteral("mine"));
            }
            // Remove: No keeps it, Yes removes it.
            for (auto answer : {QMessageBox::No, QMessageBox::Yes}) {
                whenModal<QMessageBox>(
                    [answer](QMessageBox* box) { box->button(answer)->click(); });
                dialog->select(QStringLiteral("Mine-2"));
                dialog->removeButton->click();
                names << column(dialog->list, 0).join(u',');
            }
            dialog->closeButton->click();
        });
        window.mnuOpenCollection->trigger();

        QVERIFY(otherLocked);
        QCOMPARE(says.size(), 5);
        QVERIFY2(says[0].contains(QStringLiteral("exists")), qPrintable(says[0]));
        for (int i : {1, 2, 3})
            QVERIFY2(says[i].contains(QStringLiteral("letters")), qPrintable(says[i]));
        QCOMPARE(says[4], QStringLiteral("mine is now Mine-2."));
        QCOMPARE(names, (QStringList{"other (open),Mine-2,bundled puzzles",
                                     "other (open),bundled puzzles"}));
        QCOMPARE(QDir(c.data).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"other"});
        QVERIFY(QFile::exists(c.data + QStringLiteral("/Quorbase.mdb")));
        // "other" was opened last and stays remembered.
        QCOMPARE(c.remembered(), QStringLiteral("other\n"));
        // The collection functions themselves refuse the bundled puzzles.
        QVERIFY(!removeCollection(QString(), &why));
        QVERIFY(!renameCollection(QString(), QStringLiteral("x"), &why));
        QVERIFY(c.toolkit.fatalErrors.isEmpty());
    }

    // New Collection from a CSV file and from the same file compressed:
    // the tool runs in its own process, and the collection made opens.
    void newCollectionOpens_data()
    {
        QTest::addColumn<bool>("compressed");
        QTest::newRow("csv") << false;
        QTest::newRow("zst") << true;
    }
    void newCollectionOpens()
    {
        QFETCH(bool, compressed);
        Collections c;
        qputenv("QUORVANE_COLLECTION_TOOL", kTool.toLocal8Bit());
        const QByteArray csv = kHeader + rows(4, 3) + rows(12);
        const QString file = c.home.file(compressed ? "p.csv.zst" : "p.csv");
        writeFile(file, compressed ? zst(csv) : csv);
        MainWindow& window = c.make();
        QCOMPARE(window.mnuNewCollection->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
        NewCollectionDialog* dialog = openNewCollection(window);
        QVERIFY(dialog);
        fill(dialog, file, QStringLiteral("fresh"));
        dialog->createButton->click();
        QCOMPARE(dialog->figures->text(), QStringLiteral("Starting..."));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->ready(), 20000);
        QVERIFY2(dialog->message->text().startsWith(QStringLiteral("fresh is ready.")),
                 qPrintable(dialog->message->text()));
        dialog->openButton->click();
        QTRY_COMPARE(window.windowTitle(), QStringLiteral("Quorvane - fresh"));
        QCOMPARE(c.remembered(), QStringLiteral("fresh\n"));
        QCOMPARE(dataEntries(c.data), (QStringList{"fresh", "mine", "other"}));
        QCOMPARE(test::storedStatus(c.data + QStringLiteral("/fresh/Quorbase.mdb"), 1, 10),
                 QStringLiteral("x"));
        QCOMPARE(window.lblBook->text(), QStringLiteral("1"));
        QVERIFY(c.toolkit.fatalErrors.isEmpty());
    }

    // Input that cannot make a collection is explained in the dialog; no
    // folder is left and the current collection stays open.
    void badInputStaysInDialog_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("says");
        const QByteArray csv = kHeader + rows(10);
        QTest::newRow("not a puzzle file") << "p.txt" << csv << "n"
                                           << "not a puzzle file";
        QTest::newRow("missing") << "" << QByteArray() << "n"
                                 << "cannot be read";
        QTest::newRow("name taken") << "p.csv" << csv << "mine"
                                    << "exists already";
        QTest::newRow("name not allowed") << "p.csv" << csv << "../n"
                                          << "letters, digits";
        QTest::newRow("no puzzles in it") << "p.csv" << QByteArray("a,b\n1,2\n") << "n"
                                          << "No collection was made";
        QTest::newRow("truncated zst") << "p.csv.zst" << zst(csv + rows(50, 2, 20)).left(200) << "n"
                                       << "No collection was made";
    }
    void badInputStaysInDialog()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(QString, says);
        Collections c;
        qputenv("QUORVANE_COLLECTION_TOOL", kTool.toLocal8Bit());
        const QString file = c.home.file(fileName.isEmpty() ? "gone.csv" : fileName);
        if (!fileName.isEmpty()) writeFile(file, content);
        MainWindow& window = c.make();
        NewCollectionDialog* dialog = openNewCollection(window);
        fill(dialog, file, name);
        dialog->createButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->running(), 10000);
        QVERIFY2(dialog->message->text().contains(says), qPrintable(dialog->message->text()));
        QVERIFY(dialog->isVisible() && dialog->createButton->isEnabled());
        dialog->cancelButton->click();
        QCOMPARE(dataEntries(c.data), (QStringList{"mine", "other"}));
        QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane"));
        QVERIFY(c.toolkit.messages.isEmpty());
    }

    // Cancel at once, in the middle of reading, and at the shortfall
    // question: the tool is stopped and nothing is left behind.
    void cancelLeavesNothing_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::newRow("at once") << "start";
        QTest::newRow("while reading") << "reading";
        QTest::newRow("at the shortfall") << "short";
    }
    void cancelLeavesNothing()
    {
        QFETCH(QString, moment);
        Collections c;
        qputenv("QUORVANE_COLLECTION_TOOL", kTool.toLocal8Bit());
        QString file = c.home.file(QStringLiteral("p.csv"));
        if (moment == QLatin1String("reading")) {
            // A pipe the test feeds: the tool reads as long as it stays open.
            QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
        } else {
            writeFile(file, kHeader + rows(moment == QLatin1String("short") ? 4 : 10));
        }
        MainWindow& window = c.make();
        NewCollectionDialog* dialog = openNewCollection(window);
        fill(dialog, file, QStringLiteral("gone"));
        dialog->createButton->click();
        int pipe = -1;
        if (moment == QLatin1String("reading")) {
            QTRY_VERIFY(
                (pipe = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK)) >= 0);
            ::write(pipe, kHeader.constData(), size_t(kHeader.size()));
            int next = 0;
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    const QByteArray more = rows(1, 3, next++);
                    ::write(pipe, more.constData(), size_t(more.size()));
                    return dialog->figures->text().contains(QStringLiteral("rows read"));
                }(),
                10000);
        } else if (moment == QLatin1String("short")) {
            QTRY_VERIFY_WITH_TIMEOUT(dialog->keepButton->isVisible(), 10000);
        }
        const QString figures = dialog->figures->text();
        QVERIFY(dialog->running());
        dialog->cancelButton->click();
        if (pipe >= 0) ::close(pipe);
        const QString message = dialog->message->text();
        dialog->cancelButton->click();
        if (moment == QLatin1String("reading"))
            QVERIFY2(figures.contains(QStringLiteral("mate in 2: 0/10")), qPrintable(figures));
        QCOMPARE(message, QStringLiteral("Cancelled; no collection was made."));
        QCOMPARE(dataEntries(c.data), (QStringList{"mine", "other"}));
        QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane"));
    }

    // A depth that falls short is named; Keep makes the collection with what
    // was found and opens it, Discard leaves nothing.
    void shortfallKeptOrDiscarded_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("kept") << true;
        QTest::newRow("discarded") << false;
    }
    void shortfallKeptOrDiscarded()
    {
        QFETCH(bool, keep);
        Collections c;
        qputenv("QUORVANE_COLLECTION_TOOL", kTool.toLocal8Bit());
        const QString file = c.home.file(QStringLiteral("p.csv"));
        writeFile(file, kHeader + rows(6));
        MainWindow& window = c.make();
        NewCollectionDialog* dialog = openNewCollection(window);
        fill(dialog, file, QStringLiteral("short"));
        dialog->createButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->keepButton->isVisible(), 10000);
        const QString question = dialog->message->text();
        (keep ? dialog->keepButton : dialog->discardButton)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->running(), 10000);
        QString after;
        if (keep) {
            QVERIFY(dialog->ready());
            dialog->openButton->click();
        } else {
            after = dialog->message->text();
            dialog->cancelButton->click();
        }
        QVERIFY2(question.contains(QStringLiteral("mate in 2: 6 of 10 found")),
                 qPrintable(question));
        if (keep) {
            QTRY_COMPARE(window.windowTitle(), QStringLiteral("Quorvane - short"));
            QCOMPARE(dataEntries(c.data), (QStringList{"mine", "other", "short"}));
            QCOMPARE(test::storedStatus(c.data + QStringLiteral("/short/Quorbase.mdb"), 1, 6),
                     QStringLiteral("x"));
        } else {
            QCOMPARE(after, QStringLiteral("Discarded; no collection was made."));
            QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane"));
            QCOMPARE(dataEntries(c.data), (QStringList{"mine", "other"}));
        }
    }

    // While another window of the program trains on a collection, Rename,
    // Remove and quorvane-collection --replace leave it alone and say why;
    // that window's next mark is written as ever. Once it is closed they work.
    void openElsewhereIsLeftAlone()
    {
        Collections c;
        const QString file = c.home.file(QStringLiteral("p.csv"));
        writeFile(file, kHeader + rows(10));
        const QString held = c.data + QStringLiteral("/other/Quorbase.mdb");
        const QString refusal =
            QStringLiteral("other is open in another Quorvane window; close it there first.");
        OtherWindow other(c.data + QStringLiteral("/other"));
        QVERIFY(other.ready());

        QString why;
        QVERIFY(!renameCollection(QStringLiteral("other"), QStringLiteral("gamma"), &why));
        QCOMPARE(why, refusal);
        QVERIFY(!removeCollection(QStringLiteral("other"), &why));
        QCOMPARE(why, refusal);
        const ToolRun replaced = runTool({QStringLiteral("--no-proof"), QStringLiteral("--layout"),
                                          QStringLiteral("2:1"), QStringLiteral("--replace"),
                                          QStringLiteral("other"), file});
        QCOMPARE(replaced.exitCode, 1);
        QVERIFY2(replaced.err.contains(refusal), qPrintable(replaced.err));
        QCOMPARE(dataEntries(c.data), (QStringList{"mine", "other"}));

        // The other window's next mark goes to its file, and it goes on.
        QCOMPARE(other.mark(), 0);
        QCOMPARE(test::storedStatus(held, 1, 1), QStringLiteral("X"));
        other.quit();

        QVERIFY2(renameCollection(QStringLiteral("other"), QStringLiteral("gamma"), &why),
                 qPrintable(why));
        QCOMPARE(test::storedStatus(c.data + QStringLiteral("/gamma/Quorbase.mdb"), 1, 1),
                 QStringLiteral("X"));
        QCOMPARE(runTool({QStringLiteral("--no-proof"), QStringLiteral("--layout"),
                          QStringLiteral("2:1"), QStringLiteral("--replace"),
                          QStringLiteral("gamma"), file})
                     .exitCode,
                 0);
        QVERIFY2(removeCollection(QStringLiteral("gamma"), &why), qPrintable(why));
        QCOMPARE(dataEntries(c.data), (QStringList{"mine"}));
    }

    // A name that the data folder uses for its own files (or begins with
    // one), or one with a line end after it, names no collection: neither
    // Rename nor quorvane-collection makes such a folder, and the bundled
    // puzzles beside it stay as they are.
    void namesOfTheDataFolderRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("says");
        const QString own = QStringLiteral("the bundled puzzles keep their files");
        const QString letters = QStringLiteral("letters, digits");
        QTest::newRow("journal") << "Quorbase.mdb-journal" << own;
        QTest::newRow("write-ahead log") << "Quorbase.mdb-wal" << own;
        QTest::newRow("shared memory") << "Quorbase.mdb-shm" << own;
        QTest::newRow("database itself") << "Quorbase.mdb" << own;
        QTest::newRow("other case") << "QUORBASE.MDB-journal" << own;
        QTest::newRow("build's temporary") << "Quorbase.mdb.building-12" << own;
        QTest::newRow("puzzle file") << "cmate.dat" << own;
        QTest::newRow("puzzle file's copy") << "cmate.dat.4242" << own;
        QTest::newRow("options") << "Options.Dat" << own;
        QTest::newRow("line end") << "nl\n" << letters;
        QTest::newRow("hidden") << ".partial-1" << letters;
    }
    void namesOfTheDataFolderRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, says);
        Collections c;
        QString why;
        QVERIFY(!renameCollection(QStringLiteral("mine"), name, &why));
        QVERIFY2(why.contains(says), qPrintable(why));
        const QString file = c.home.file(QStringLiteral("p.csv"));
        writeFile(file, kHeader + rows(10));
        const ToolRun made = runTool({QStringLiteral("--no-proof"), QStringLiteral("--layout"),
                                      QStringLiteral("2:1"), name, file});
        QCOMPARE(made.exitCode, 2);
        QVERIFY2(made.err.contains(says), qPrintable(made.err));
        QCOMPARE(dataEntries(c.data), (QStringList{"mine", "other"}));
        // Names that only look alike are free.
        QVERIFY(validCollectionName(QStringLiteral("Quorbase")));
        QVERIFY(validCollectionName(QStringLiteral("mdb-journal")));
    }

    // A collection on a read-only disk opens for reading but would end the
    // program at its first mark: the switch refuses it, says why in plain
    // words, and the current collection stays open, remembered and marked.
    void readOnlyCollectionNotOpened()
    {
        Collections c;
        test::ReadOnlyFolder readOnly(c.data + QStringLiteral("/other"));
        if (!readOnly.ready())
            QSKIP(qPrintable(QStringLiteral("no read-only folder to be had: ") + readOnly.why()));
        MainWindow& window = c.make();
        const QString before = window.trainer().databaseFile();
        window.openCollection(c.info(QStringLiteral("other")));
        QCOMPARE(c.toolkit.messages.size(), 1);
        const QString said = c.toolkit.messages[0];
        QVERIFY2(said.startsWith(QStringLiteral("other cannot be opened: its marks cannot be "
                                                "saved in ")) &&
                     (said.contains(QStringLiteral("read-only")) ||
                      said.contains(QStringLiteral("not allowed"))),
                 qPrintable(said));
        QCOMPARE(window.trainer().databaseFile(), before);
        QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane"));
        QCOMPARE(c.remembered(), QStringLiteral("(none)"));
        window.cmdShowMe->click();
        QCOMPARE(test::storedStatus(c.file(), 1, 1), QStringLiteral("X"));
        QVERIFY(c.toolkit.fatalErrors.isEmpty());
    }

    // The build runs while the player trains: no window is modal, a mark
    // is written while the tool reads, the player is told when the
    // collection is ready, and Open then switches to it.
    void buildGoesOnWhileTraining()
    {
        Collections c;
        qputenv("QUORVANE_COLLECTION_TOOL", kTool.toLocal8Bit());
        const QString file = c.home.file(QStringLiteral("p.csv"));
        // A pipe the test feeds: the build runs as long as it stays open.
        QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
        MainWindow& window = c.make();
        // Were the dialog modal, the menu would not return until it closed.
        QTimer::singleShot(5000, [] {
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                modal->reject();
        });
        NewCollectionDialog* dialog = openNewCollection(window);
        QVERIFY(dialog);
        fill(dialog, file, QStringLiteral("fresh"));
        dialog->createButton->click();
        int pipe = -1;
        QTRY_VERIFY((pipe = ::open(QFile::encodeName(file).constData(), O_WRONLY)) >= 0);
        ::write(pipe, kHeader.constData(), size_t(kHeader.size()));
        // Rows of a depth the books do not take, until the dialog has
        // progress to show.
        int next = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QByteArray more = rows(1, 3, next++);
                ::write(pipe, more.constData(), size_t(more.size()));
                return dialog->figures->text().contains(QStringLiteral("rows read"));
            }(),
            10000);
        QVERIFY(dialog->running());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);

        window.cmdShowMe->click();
        QCOMPARE(test::storedStatus(c.file(), 1, 1), QStringLiteral("X"));
        QVERIFY(dialog->running());

        const QByteArray rest = rows(10);
        ::write(pipe, rest.constData(), size_t(rest.size()));
        ::close(pipe);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->ready(), 20000);
        QVERIFY2(dialog->message->text().startsWith(QStringLiteral("fresh is ready.")),
                 qPrintable(dialog->message->text()));
        QVERIFY(dialog->isVisible());
        // Told, not switched under the player's hands.
        QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane"));
        dialog->openButton->click();
        QTRY_COMPARE(window.windowTitle(), QStringLiteral("Quorvane - fresh"));
        QTRY_VERIFY(!window.newCollectionDialog());
        QVERIFY(c.toolkit.fatalErrors.isEmpty());
    }

    // The progress line of the tool reaches both bars: the share of the
    // file read and how full the books are; the refusals are shown as the
    // tool counts them.
    void progressShowsFileAndBooks()
    {
        NewCollectionDialog dialog;
        dialog.takeLine(QStringLiteral(
            "progress\t4000\t12\t7\t800\t25\t2:5/10 3:7/10 4:0/10\t300000\t1200000\t3"));
        QCOMPARE(dialog.fileProgress->maximum(), 1000);
        QCOMPARE(dialog.fileProgress->value(), 250);
        QCOMPARE(dialog.progress->maximum(), 30);
        QCOMPARE(dialog.progress->value(), 12);
        QCOMPARE(dialog.figures->text(),
                 QStringLiteral("4000 rows read, 7 refused, 800 rows/s, 3 lines being proved, "
                                "about 25 s left\nmate in 2: 5/10, mate in 3: 7/10, mate in 4: "
                                "0/10"));
    }

    // The command's progress shows as the other builds' does; Cancel stops
    // it (killing one deaf to being told), and so does the dialog's end
    // with the program's; nothing is left behind.
    void myGamesProgressAndCancel_data()
    {
        QTest::addColumn<QByteArray>("onStop");
        QTest::addColumn<bool>("closed");
        const QByteArray stops = "trap 'rm -r \"$partial\"; exit 143' TERM\n";
        QTest::newRow("stops when told") << stops << false;
        QTest::newRow("deaf to being told") << QByteArray("trap '' TERM\n") << false;
        QTest::newRow("dialog closed with the program") << stops << true;
    }
    void myGamesProgressAndCancel()
    {
        QFETCH(QByteArray, onStop);
        QFETCH(bool, closed);
        Collections c;
        fakeMyGames(c.home.path(), onStop +
                                       "printf 'progress\\t12\\t3400\\t15\\t9\\t6\\t120\\t25\\t"
                                       "2:5/50 3:4/50 4:0/50\\t3000\\t12000\\n'\n" +
                                       kWait);
        FakeToolkit toolkit;
        MainWindow window(toolkit);
        window.show();
        MyGamesDialog* dialog = openMyGames(window, c, QStringLiteral("gone"));
        QVERIFY(dialog);
        dialog->createButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->figures->text().contains(QStringLiteral("games read")),
                                 10000);
        QCOMPARE(dialog->figures->text(),
                 QStringLiteral("12 games read, 3400 positions searched, 120 positions/s\n15 mates "
                                "found, 9 taken, 6 refused, about 25 s left\nmate in 2: 5/50, "
                                "mate in 3: 4/50, mate in 4: 0/50"));
        QCOMPARE(dialog->fileProgress->maximum(), 1000);
        QCOMPARE(dialog->fileProgress->value(), 250);
        QCOMPARE(dialog->progress->maximum(), 150);
        QCOMPARE(dialog->progress->value(), 9);
        QVERIFY(!dialog->nameEdit->isEnabled() && !dialog->createButton->isEnabled());
        const QStringList pid = linesOf(c.home.file(QStringLiteral("pid")));
        QCOMPARE(dataEntries(c.data),
                 (QStringList{QStringLiteral(".partial-") + pid.value(0), "mine", "other"}));

        if (closed) {
            delete dialog;
            QVERIFY(!window.myGamesDialog());
            QCOMPARE(::kill(pid.value(0).toInt(), 0), -1);
            QCOMPARE(dataEntries(c.data), (QStringList{"mine", "other"}));
            return;
        }
        dialog->cancelButton->click();
        QVERIFY(!dialog->running());
        QCOMPARE(::kill(pid.value(0).toInt(), 0), -1);
        QCOMPARE(dialog->message->text(), QStringLiteral("Cancelled; no collection was made."));
        QCOMPARE(dataEntries(c.data), (QStringList{"mine", "other"}));
        QVERIFY(dialog->nameEdit->isEnabled() && dialog->createButton->isEnabled());
        QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane"));
    }

    // The command gets the games, the name and the player; a depth that
    // falls short is named, and the answer goes back to it: Keep makes the
    // collection, which Open switches to, Discard leaves nothing.
    void myGamesShortfallKeptOrDiscarded_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("kept") << true;
        QTest::newRow("discarded") << false;
    }
    void myGamesShortfallKeptOrDiscarded()
    {
        QFETCH(bool, keep);
        Collections c;
        test::writeDatabase(c.home.file(QStringLiteral("made.mdb")),
                            test::fullBooks(1, QStringLiteral("x")));
        fakeMyGames(c.home.path(),
                    "printf 'short\\tmate in 4: 3 of 50 found\\n'\n"
                    "read answer\n"
                    "echo \"$answer\" > \"$here/answer\"\n"
                    "if [ \"$answer\" = keep ]; then\n" +
                        kMake +
                        "else\n"
                        "rm -r \"$partial\"\n"
                        "fi\n");
        FakeToolkit toolkit;
        MainWindow window(toolkit);
        window.show();
        MyGamesDialog* dialog = openMyGames(window, c, QStringLiteral("mine2"));
        dialog->playerEdit->setText(QStringLiteral(" Ann Smith "));
        dialog->createButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->keepButton->isVisible(), 10000);
        QCOMPARE(dialog->message->text(),
                 QStringLiteral("Not enough mates were found for every book (mate in 4: 3 of 50 "
                                "found). Keep what was found, or discard it?"));
        // The question takes room of its own, not the choices' above it.
        QTRY_COMPARE(dialog->gamesList->height(), dialog->gamesList->minimumHeight());
        QCOMPARE(dialog->removeButton->height(), dialog->removeButton->sizeHint().height());
        QCOMPARE(linesOf(c.home.file(QStringLiteral("args"))),
                 (QStringList{"mine2", c.home.file(QStringLiteral("a.pgn")),
                              c.home.file(QStringLiteral("b.PGN.zst")), "--machine",
                              "--if-short", "ask", "--player", "Ann Smith"}));
        (keep ? dialog->keepButton : dialog->discardButton)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->running(), 10000);
        QCOMPARE(linesOf(c.home.file(QStringLiteral("answer"))),
                 QStringList{keep ? "keep" : "discard"});
        if (keep) {
            QVERIFY2(dialog->message->text().startsWith(QStringLiteral("mine2 is ready.")),
                     qPrintable(dialog->message->text()));
            QVERIFY(dialog->ready());
            dialog->openButton->click();
            QTRY_COMPARE(window.windowTitle(), QStringLiteral("Quorvane - mine2"));
            QCOMPARE(c.remembered(), QStringLiteral("mine2\n"));
            QCOMPARE(dataEntries(c.data), (QStringList{"mine", "mine2", "other"}));
        } else {
            QCOMPARE(dialog->message->text(), QStringLiteral("Discarded; no collection was made."));
            QVERIFY(!dialog->ready());
            QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane"));
            QCOMPARE(dataEntries(c.data), (QStringList{"mine", "other"}));
        }
        QVERIFY(toolkit.fatalErrors.isEmpty());
    }

    // The player's name comes back in the next dialog, also in the next
    // run of the program; an emptied field is remembered empty and then
    // names no player to the command.
    void myGamesPlayerRemembered()
    {
        Collections c;
        fakeMyGames(c.home.path(), "exit 1\n");
        writeFile(c.home.file(QStringLiteral("a.pgn")), "1. e4 *\n");
        // What the dialog showed at first, once the command has run.
        const auto createWith = [&](const QString& player) -> QString {
            MyGamesDialog dialog;
            const QString before = dialog.playerEdit->text();
            dialog.addGames({c.home.file(QStringLiteral("a.pgn"))});
            dialog.nameEdit->setText(QStringLiteral("n"));
            dialog.playerEdit->setText(player);
            dialog.createButton->click();
            if (!QTest::qWaitFor([&] { return !dialog.running(); }, 10000))
                return QStringLiteral("(still running)");
            return before;
        };
        QCOMPARE(createWith(QStringLiteral("Ann Smith ")), QString());
        QCOMPARE(createWith(QString()), QStringLiteral("Ann Smith"));
        QCOMPARE(
            linesOf(c.home.file(QStringLiteral("args"))).filter(QStringLiteral("--player")),
            QStringList());
        QCOMPARE(createWith(QStringLiteral("Bob")), QString());
        QVERIFY(
            QFileInfo::exists(c.home.file(QStringLiteral("config/quorvane/quorvane.conf"))));
        MyGamesDialog next;
        QCOMPARE(next.playerEdit->text(), QStringLiteral("Bob"));
    }

    // Choices that cannot make a collection, and a command that fails or
    // cannot run, are explained in the dialog; nothing is left behind, and
    // the choices can be changed and tried again.
    void myGamesFailureStaysInDialog_data()
    {
        QTest::addColumn<QString>("tried");
        QTest::addColumn<QString>("says");
        QTest::newRow("no files") << "none"
                                  << "Add the files of your games.";
        QTest::newRow("not a games file")
            << "p.csv"
            << "p.csv is not a games file: choose .pgn files, also compressed as .zst.";
        QTest::newRow("missing file") << "gone.pgn"
                                      << "gone.pgn cannot be read.";
        QTest::newRow("name taken") << "mine"
                                    << "A collection named mine exists already.";
        QTest::newRow("command fails") << "fails"
                                       << "No collection was made: a.pgn: no games in it";
        QTest::newRow("command killed") << "killed"
                                        << "No collection was made: the build was stopped";
        QTest::newRow("command missing") << "missing"
                                         << "cannot be started";
    }
    void myGamesFailureStaysInDialog()
    {
        QFETCH(QString, tried);
        QFETCH(QString, says);
        Collections c;
        // Its half-made folder left for the dialog to remove.
        fakeMyGames(c.home.path(), tried == QLatin1String("killed")
                                       ? "kill -9 $$\n"
                                       : "echo 'quorvane-mygames: a.pgn: no games in it' >&2\n"
                                         "echo '0 games read, 0 positions searched' >&2\n"
                                         "exit 1\n");
        if (tried == QLatin1String("missing"))
            qputenv("QUORVANE_MYGAMES_TOOL", c.home.file(QStringLiteral("none")).toLocal8Bit());
        FakeToolkit toolkit;
        MainWindow window(toolkit);
        window.show();
        MyGamesDialog* dialog = openMyGames(window, c, QStringLiteral("n"));
        if (tried == QLatin1String("none")) {
            dialog->gamesList->selectAll();
            QVERIFY(dialog->removeButton->isEnabled());
            dialog->removeButton->click();
        } else if (tried.contains(u'.')) {
            if (tried == QLatin1String("p.csv")) writeFile(c.home.file(tried), "a,b\n");
            dialog->addGames({c.home.file(tried)});
        } else if (tried == QLatin1String("mine")) {
            dialog->nameEdit->setText(tried);
        }
        dialog->createButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->running(), 10000);
        // The command's reasons, without its counts.
        QVERIFY2(dialog->message->text().contains(says) &&
                     !dialog->message->text().contains(QStringLiteral("games read")),
                 qPrintable(dialog->message->text()));
        QVERIFY(dialog->createButton->isEnabled() && dialog->nameEdit->isEnabled());
        QVERIFY(!dialog->ready());
        QCOMPARE(dataEntries(c.data), (QStringList{"mine", "other"}));
        dialog->cancelButton->click();
        QTRY_VERIFY(!window.myGamesDialog());
        QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane"));
        QVERIFY(toolkit.messages.isEmpty());
    }

    // Cancel in the moment after the collection was put in place: it is
    // there, and the dialog says so rather than that none was made.
    void cancelAfterTheEndSaysMade()
    {
        Collections c;
        qputenv("QUORVANE_COLLECTION_TOOL", kTool.toLocal8Bit());
        const QString file = c.home.file(QStringLiteral("p.csv"));
        writeFile(file, kHeader + rows(10));
        MainWindow& window = c.make();
        NewCollectionDialog* dialog = openNewCollection(window);
        fill(dialog, file, QStringLiteral("late"));
        dialog->createButton->click();
        // No events are handled meanwhile: the dialog has not yet read the
        // tool's last words when Cancel comes.
        const QString made = c.data + QStringLiteral("/late/Quorbase.mdb");
        for (int i = 0; i < 2000 && !QFileInfo::exists(made); ++i) QThread::msleep(10);
        QVERIFY(QFileInfo::exists(made));
        QThread::msleep(300);
        dialog->cancelButton->click();
        QVERIFY(!dialog->running());
        QVERIFY2(dialog->message->text().contains(QStringLiteral("late was made")),
                 qPrintable(dialog->message->text()));
        QVERIFY(dialog->ready());
        QVERIFY(QFileInfo::exists(made));
        QCOMPARE(dataEntries(c.data), (QStringList{"late", "mine", "other"}));
    }
};

int main(int argc, char* argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--window-in") == 0) return runOtherWindow(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--switch-in") == 0) return runSwitchingWindow(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--attempts-in") == 0) {
        QCoreApplication app(argc, argv);
        for (const QString& attempt : attemptsIn(QString::fromLocal8Bit(argv[2])))
            std::printf("%s\n", qPrintable(attempt));
        return 0;
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestCollectionWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_collectionwindow.moc"
