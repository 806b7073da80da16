// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// The builder: numbering, void records, the texts as stored, and where it
// stops, on small puzzle files made here; then quorvane-build end to end.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "store/builder.h"
#include "store/database.h"
#include "support/fakes.h"
#include "support/process.h"
#include "support/testdb.h"
#include "training/trainer.h"

using namespace quorvane;
using quorvane::test::ScratchDir;

namespace {

// Bare names, with no folder. Tests write through dir.file(), yet BuildDatabase and openOrCreate
// get the name alone, so these tests depend on the scratch folder being the current directory
// while a ScratchDir lives.
const QString kDatabase = QStringLiteral("Quorbase.mdb");
const QString kPuzzleFile = QStringLiteral("cmate.dat");

// One record of the puzzle file: the moves text padded with blanks to 395
// characters, then the 64 characters of the board.
QByteArray record(const QByteArray& moves, const QByteArray& board = QByteArray(64, '*'))
{
    // leftJustified pads but does not cut, so a longer moves text would shift the board and each
    // record after it. A record is 395 + 64 = 459 bytes, with no line end between records.
    Q_ASSERT(moves.size() <= 395 && board.size() == 64);
    return moves.leftJustified(395, ' ') + board;
}

// Padded to the full 459 bytes like a stored record, so the records behind it stay aligned.
QByteArray voidRecord() { return record("XXX 1213 8685 0"); }

// A file of `count` stored records "r<n>", where every number in `voids`
// is a void record instead.
QByteArray numberedFile(int count, const QList<int>& voids = {})
{
    QByteArray bytes;
    // The number in "r<n>" is the position in the file, counting voids too. numberedFile(4, {2})
    // holds r1, a void, r3 and r4, so a test can tell which record a row came from.
    for (int n = 1; n <= count; ++n)
        bytes += voids.contains(n) ? voidRecord() : record("r" + QByteArray::number(n));
    return bytes;
}

QList<int> range(int first, int last)
{
    // Both ends are included: range(1, 200) has 200 numbers. If first is above last the list is
    // empty.
    QList<int> numbers;
    for (int n = first; n <= last; ++n) numbers << n;
    return numbers;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // WriteOnly truncates, which the tests that write a second puzzle file over the first rely on.
    // The file is flushed and closed when this function returns, before a builder reads it.
    QFile file(path);
    // QVERIFY and QCOMPARE return only from this helper. The test is marked as failed, but its
    // body goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every row of Games as "book|puzzle|board|moves|status", in the order added.
QStringList storedRows(const QString& path)
{
    return test::SqlFile(path).lines(
        QStringLiteral("SELECT Book, Puzzle, Board, Moves, Status FROM Games ORDER BY rowid"));
}

// The builder's way in: Quorbase.mdb created when missing, adoGamesRS on book 1.
struct BuildTarget {
    BuildTarget()
    {
        // The order matters: the record set is opened on a connection that must already be open,
        // and openOrCreate also provides the file on a first build.
        connection.openOrCreate(kDatabase);
        adoGamesRS.open(bookQuery(1), connection);
    }
    // Declared before the record set so that it is destroyed after it: members go in reverse
    // order, and the record set still has its connection while it closes.
    Connection connection;
    RecordSet adoGamesRS;
};

struct Expected {
    // The fields carry the names of their counterparts in BuildReport, and the data rows fill them
    // by position: stored, voided, books, then the two flags.
    int stored, voided, books;
    bool shortRecordDropped, stoppedAt150;
};

}  // namespace

// Lets Expected travel in a QVariant, which addColumn and QFETCH need. The macro specialises a Qt
// template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Expected)

class TestBuilder : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls a slot ending in _data first to fill a table, then runs the slot of the same
    // name once for each row. The pairing is by name alone.
    void numbersAndStops_data();
    void numbersAndStops();
    void recordTextsAreStoredAsTheyStand();
    void runningTwiceAddsEveryPuzzleTwice();
    void unreadablePuzzleFileWritesNothing_data();
    void unreadablePuzzleFileWritesNothing();
    void commandBuildsADatabaseTheProgramOpens();
    void commandFailsWithoutCreatingAnything_data();
    void commandFailsWithoutCreatingAnything();
    void smallCollectionsNumberEveryBookFromOne_data();
    void smallCollectionsNumberEveryBookFromOne();
    void commandRefusesATableThatHoldsPuzzles();
    void stoppedBuildLeavesNoPartialCollection();
    void replaceAfterAWriterWasKilledMidWrite();
    void replaceRefusesACollectionInUse();
    void buildsAndFirstStartsAtOnceMakeOneCollection();
    void deduplicateKeepsTheLaterRowOfEachTest();
};

void TestBuilder::numbersAndStops_data()
{
    QTest::addColumn<QByteArray>("file");
    // Spot checks "index:book|puzzle|moves" on the rows in the order added.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<Expected>("expected");

    // Within a block of ten the puzzles run 2 to 10 and the last gets 1. For a full block the row
    // at index i is in book i / 10 + 1: index 8 is r9 as puzzle 10, index 9 is r10 as puzzle 1.
    QTest::newRow("ten records give 2..10 then 1")
        << numberedFile(10) << QStringList{"0:1|2|r1", "1:1|3|r2", "8:1|10|r9", "9:1|1|r10"}
        << Expected{10, 0, 1, false, false};
    // A last block of fewer than ten ends like a full one: its last record
    // is puzzle 1, so its puzzles are 1 to k.
    QTest::newRow("the eleventh opens book 2")
        << numberedFile(12) << QStringList{"9:1|1|r10", "10:2|2|r11", "11:2|1|r12"}
        << Expected{12, 0, 2, false, false};
    // Three records are stored, r1, r3 and r4. r3 takes the 3 that r2 would have had, and r4, the
    // last stored, closes the block as puzzle 1.
    QTest::newRow("a void record does not advance the numbering")
        << numberedFile(4, {2}) << QStringList{"0:1|2|r1", "1:1|3|r3", "2:1|1|r4"}
        << Expected{3, 1, 1, false, false};
    // The closing puzzle is the last stored record, not the last one in the file: r1 gets number 1
    // although two voids follow it.
    QTest::newRow("void records at the end of the file")
        << numberedFile(3, {2, 3}) << QStringList{"0:1|1|r1"} << Expected{1, 2, 1, false, false};
    // Only 200 of the 459 bytes of r3 are there. The tail has no effect on the numbering: r2 still
    // closes the block as puzzle 1, and the build still succeeds.
    QTest::newRow("a short last record is dropped")
        << numberedFile(2) + record("r3").left(200) << QStringList{"0:1|2|r1", "1:1|1|r2"}
        << Expected{2, 0, 1, true, false};
    // No records is a success, not an error: zero puzzles, zero books and neither flag set.
    QTest::newRow("an empty file")
        << QByteArray() << QStringList{} << Expected{0, 0, 0, false, false};
    // Records 201 to 302 are stored, which makes 102: ten full books and a last one of two, r301
    // as puzzle 2 and r302 as puzzle 1. Records 303 to 305 are left unread, and no flag reports
    // this end.
    QTest::newRow("ends with record 302")
        << numberedFile(305, range(1, 200)) << QStringList{"0:1|2|r201", "101:11|1|r302"}
        << Expected{102, 200, 11, false, false};
    // r201 to r301 give 101 puzzles; 302 and 303 are void, so r304 becomes the 102nd and the last.
    // The voids passed on the way count, giving 200 + 2 = 202, and r305 is not stored.
    QTest::newRow("a void record 302 reads on to the next stored one")
        << numberedFile(305, range(1, 200) << 302 << 303)
        << QStringList{"100:11|2|r301", "101:11|1|r304"} << Expected{102, 202, 11, false, false};
    // With record 5 void, the 150th stored puzzle is r151, at index 149. It closes book 15, and
    // r152 to r160 are left out, which is what the flag reports.
    QTest::newRow("stops after the 150th puzzle")
        << numberedFile(160, {5}) << QStringList{"148:15|10|r150", "149:15|1|r151"}
        << Expected{150, 1, 15, false, true};
    // Reaching 150 does not set the flag by itself. Here the five voids behind r150 are still read
    // and counted, and the file then ends with no puzzle left out.
    QTest::newRow("exactly 150 puzzles, then voids to the end")
        << numberedFile(155, range(151, 155)) << QStringList{"149:15|1|r150"}
        << Expected{150, 5, 15, false, false};
}

void TestBuilder::numbersAndStops()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, rows);
    QFETCH(Expected, expected);

    ScratchDir dir;
    writeFile(dir.file(kPuzzleFile), file);
    BuildReport report;
    {
        // The inner block closes the record set and the connection before storedRows opens the
        // same file through a connection of its own.
        BuildTarget target;
        report = BuildDatabase(kPuzzleFile, target.adoGamesRS);
    }
    QVERIFY2(report.ok(), qPrintable(report.error));
    QCOMPARE(report.stored, expected.stored);
    QCOMPARE(report.voided, expected.voided);
    QCOMPARE(report.books, expected.books);
    QCOMPARE(report.shortRecordDropped, expected.shortRecordDropped);
    QCOMPARE(report.stoppedAt150, expected.stoppedAt150);

    const QStringList stored = storedRows(dir.file(kDatabase));
    QCOMPARE(stored.size(), expected.stored);
    // In "10:2|2|r11" the part before the colon is the index into the rows and the rest is
    // compared whole. fields[2], the board, is skipped because it is 64 asterisks in each of these
    // records.
    for (const QString& check : rows) {
        const int index = check.section(u':', 0, 0).toInt();
        QVERIFY(index < stored.size());
        const QStringList fields = stored[index].split(u'|');
        QCOMPARE(QStringList({fields[0], fields[1], fields[3]}).join(u'|'), check.section(u':', 1));
    }
    const QString line = describe(report);
    QVERIFY2(line.contains(QString::number(expected.stored)), qPrintable(line));
    // The word "150th" in the message has to follow the flag both ways, so a build that stores
    // exactly 150 and reaches the end of the file must not mention it.
    QCOMPARE(line.contains(QStringLiteral("150th")), expected.stoppedAt150);
}

void TestBuilder::recordTextsAreStoredAsTheyStand()
{
    // Moves cut at 255 before the blanks go: trimming first would let "ccc"
    // after the inner blanks slip into the stored text.
    const QByteArray moves =
        "  " + QByteArray(248, 'a') + "\xe9" + "    " + QByteArray(100, 'c') + "   ";
    // The board has blanks at both ends and inside. A trim would shorten it and shift its squares,
    // so the expected row holds all 64 characters unchanged.
    const QByteArray board = " rkb qcb" + QByteArray(48, '*') + "RKBQCBK ";

    ScratchDir dir;
    writeFile(dir.file(kPuzzleFile), record(moves, board));
    {
        BuildTarget target;
        QVERIFY(BuildDatabase(kPuzzleFile, target.adoGamesRS).ok());
    }
    // The first 255 characters of the moves are 2 blanks, 248 a, the byte 0xe9 and 4 blanks, so
    // the cut falls just before the first c. Trimming then leaves 249 characters. The byte comes
    // back as the one Latin-1 character 0xe9, and a lone record is puzzle 1 of book 1.
    const QStringList expected{
        QStringLiteral("1|1|%1|%2|X")
            .arg(QString::fromLatin1(board), QString(248, u'a') + QChar(0xe9))};
    QCOMPARE(storedRows(dir.file(kDatabase)), expected);
}

void TestBuilder::runningTwiceAddsEveryPuzzleTwice()
{
    ScratchDir dir;
    writeFile(dir.file(kPuzzleFile), numberedFile(3));
    BuildTarget target;
    // Both runs share one record set. BuildDatabase neither looks at the rows already there nor
    // goes on from their numbers, so the second run starts again at book 1. Refusing a filled
    // table is left to the command.
    QCOMPARE(BuildDatabase(kPuzzleFile, target.adoGamesRS).stored, 3);
    QCOMPARE(BuildDatabase(kPuzzleFile, target.adoGamesRS).stored, 3);

    QStringList rows = storedRows(dir.file(kDatabase));
    QCOMPARE(rows.size(), 6);
    // The second connection reads while the target is still open, so the rows must already be
    // visible outside the builder's own connection. The two halves must match in numbers, texts
    // and status.
    QCOMPARE(rows.mid(3), rows.mid(0, 3));
}

void TestBuilder::unreadablePuzzleFileWritesNothing_data()
{
    QTest::addColumn<bool>("folderInItsPlace");
    QTest::newRow("missing") << false;
    QTest::newRow("a folder in its place") << true;
}

void TestBuilder::unreadablePuzzleFileWritesNothing()
{
    QFETCH(bool, folderInItsPlace);
    ScratchDir dir;
    // A folder of that name exists but cannot be read as a file, so a check for existence alone
    // would not catch this case.
    if (folderInItsPlace) QVERIFY(QDir(dir.path()).mkdir(kPuzzleFile));
    BuildReport report;
    {
        BuildTarget target;
        report = BuildDatabase(kPuzzleFile, target.adoGamesRS);
    }
    // BuildTarget has created the database by now, so the test looks for rows and not for a
    // missing file. The error must begin with the file name, and describe() must pass it on with
    // nothing added.
    QVERIFY(!report.ok());
    QVERIFY2(report.error.startsWith(kPuzzleFile), qPrintable(report.error));
    QCOMPARE(describe(report), report.error);
    QCOMPARE(report.stored, 0);
    QCOMPARE(storedRows(dir.file(kDatabase)), QStringList{});
}

namespace {

const QString kCommand = QStringLiteral(QUORVANE_BINARY_DIR "/tools/quorvane-build");

using Run = test::ProcessRun;

Run runCommand(const QString& folder, const QStringList& arguments = {})
{
    return test::runProcess(kCommand, arguments,
                            test::ProcessSetup().inFolder(folder).within(60000));
}

}  // namespace

void TestBuilder::commandBuildsADatabaseTheProgramOpens()
{
    QVERIFY2(QFile::exists(kCommand), "build the target quorvane-build first");
    ScratchDir dir;
    // Record 4 is void, so eleven are stored: r1 to r3 become puzzles 2 to 4, r5 to r10 become 5
    // to 10, and r11 closes book 1 as puzzle 1. r12 is alone in book 2.
    writeFile(dir.file(kPuzzleFile), numberedFile(12, {4}));

    const Run build = runCommand(dir.path());
    QVERIFY2(build.exitCode == 0, qPrintable(build.err));
    QVERIFY2(build.out.contains(QStringLiteral("11 puzzles")), qPrintable(build.out));
    QVERIFY2(build.out.contains(QStringLiteral("1 void record")), qPrintable(build.out));

    {
        // Opened with the program's own connection string and book query instead of storedRows, so
        // the file name and the table are checked as the program uses them. The block ends before
        // --reset has to write to the file.
        Connection connection;
        connection.open(QString::fromLatin1(kConnectionString));
        RecordSet adoGamesRS;
        adoGamesRS.open(bookQuery(1), connection);
        QStringList book;
        for (; !adoGamesRS.eof(); adoGamesRS.moveNext())
            book << adoGamesRS.field(QStringLiteral("Puzzle")) + u' ' +
                        adoGamesRS.field(QStringLiteral("Moves")) + u' ' +
                        adoGamesRS.field(QStringLiteral("Status"));
        // The rows were added as 2 to 10 and then 1, so this order comes from the query. It is
        // numeric: as text, 10 would come before 2.
        QCOMPARE(book, QStringList({"1 r11 X", "2 r1 X", "3 r2 X", "4 r3 X", "5 r5 X", "6 r6 X",
                                    "7 r7 X", "8 r8 X", "9 r9 X", "10 r10 X"}));
    }

    // The first start of the program shows every puzzle new.
    const Run reset = runCommand(dir.path(), {QStringLiteral("--reset")});
    // A plain build leaves the status "X"; --reset turns it into "x" in each row, book 2 included.
    QVERIFY2(reset.exitCode == 0, qPrintable(reset.err));
    for (const QString& row : storedRows(dir.file(kDatabase)))
        QVERIFY2(row.endsWith(QStringLiteral("|x")), qPrintable(row));
}

void TestBuilder::commandFailsWithoutCreatingAnything_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("folderAsPuzzleFile");
    QTest::addColumn<QString>("named");
    QTest::newRow("no cmate.dat") << QStringList{} << false << kPuzzleFile;
    QTest::newRow("cmate.dat is a folder") << QStringList{} << true << kPuzzleFile;
    // cmate.dat is missing here too, but the message must name the database, the file that --reset
    // works on.
    QTest::newRow("reset without Quorbase.mdb") << QStringList{"--reset"} << false << kDatabase;
}

void TestBuilder::commandFailsWithoutCreatingAnything()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, folderAsPuzzleFile);
    QFETCH(QString, named);
    QVERIFY2(QFile::exists(kCommand), "build the target quorvane-build first");

    ScratchDir dir;
    if (folderAsPuzzleFile) QVERIFY(QDir(dir.path()).mkdir(kPuzzleFile));
    // Taken after the folder is made, so it belongs to both lists. An empty database or a
    // temporary file left behind by the failed run would show as a difference.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const Run run = runCommand(dir.path(), arguments);
    QVERIFY(run.exitCode > 0);
    QVERIFY2(run.err.contains(named), qPrintable(run.err));
    QCOMPARE(run.out, QString());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void TestBuilder::smallCollectionsNumberEveryBookFromOne_data()
{
    QTest::addColumn<int>("records");
    // The last book as "puzzle moves", in puzzle order.
    QTest::addColumn<QStringList>("lastBook");
    // The last record of the last block is puzzle 1: r7 of 7, and r25 of 25, where r21 to r24
    // become puzzles 2 to 5 of book 3.
    QTest::newRow("7 puzzles") << 7 << QStringList{"1 r7", "2 r1", "3 r2", "4 r3",
                                                   "5 r4", "6 r5", "7 r6"};
    QTest::newRow("25 puzzles") << 25 << QStringList{"1 r25", "2 r21", "3 r22", "4 r23", "5 r24"};
}

void TestBuilder::smallCollectionsNumberEveryBookFromOne()
{
    QFETCH(int, records);
    QFETCH(QStringList, lastBook);
    ScratchDir dir;
    writeFile(dir.file(kPuzzleFile), numberedFile(records));
    QVERIFY(BuildDatabaseFile(kPuzzleFile, kDatabase, true).ok());
    const int books = (records + 9) / 10;

    test::FakeToolkit toolkit;
    test::FakeLabel lblBook, lblPuzzle, lblStatus, lblTalk;
    test::FakeGrid grid;
    SpriteSet sprites;
    Trainer t(toolkit, TrainerControls{lblBook, lblPuzzle, lblStatus, lblTalk, grid}, sprites);
    t.SetGame();
    // The first screen: book 1, test 1, and the row loaded is test 1.
    QCOMPARE(lblBook.caption(), QStringLiteral("1"));
    QCOMPARE(lblPuzzle.caption(), QStringLiteral("1"));
    QCOMPARE(t.gamesRecordSet().field(QStringLiteral("Puzzle")), QStringLiteral("1"));

    // The last book, test by test, through a grid click and the wrap.
    grid.setRow(books);
    t.GridMouseDown();
    QCOMPARE(grid.col(), 2);
    QStringList seen;
    for (int i = 0; i < lastBook.size(); ++i) {
        QCOMPARE(lblPuzzle.caption(), t.gamesRecordSet().field(QStringLiteral("Puzzle")));
        seen << lblPuzzle.caption() + u' ' + t.gamesRecordSet().field(QStringLiteral("Moves"));
        t.SetNextPuzzle();
        t.LoadChess();
    }
    seen.sort();
    QStringList expected = lastBook;
    expected.sort();
    QCOMPARE(seen, expected);
    QCOMPARE(grid.text(books, lastBook.size() + 1), QStringLiteral("0"));
}

namespace {

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesIn(const QString& folder)
{
    // Lists database journals and temporary files as well, so comparing two listings shows
    // leftovers. entryList sorts by name, which makes the lists comparable directly.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
}

}  // namespace

void TestBuilder::commandRefusesATableThatHoldsPuzzles()
{
    QVERIFY2(QFile::exists(kCommand), "build the target quorvane-build first");
    ScratchDir dir;
    writeFile(dir.file(kPuzzleFile), numberedFile(3));
    QCOMPARE(runCommand(dir.path()).exitCode, 0);

    // The user's own puzzles, built into the same folder.
    writeFile(dir.file(kPuzzleFile), record("u1") + record("u2"));
    // Both snapshots are taken after cmate.dat was rewritten and before the refused run. Comparing
    // bytes is stricter than comparing rows: even a write that changed no puzzle would show.
    const QByteArray before = contentsOf(dir.file(kDatabase));
    const QStringList files = filesIn(dir.path());
    const Run refused = runCommand(dir.path());
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("already holds 3 puzzles")) &&
                 refused.err.contains(QStringLiteral("--replace")),
             qPrintable(refused.err));
    QCOMPARE(refused.out, QString());
    QCOMPARE(contentsOf(dir.file(kDatabase)), before);
    QCOMPARE(filesIn(dir.path()), files);

    const Run replaced = runCommand(dir.path(), {QStringLiteral("--replace")});
    QVERIFY2(replaced.exitCode == 0, qPrintable(replaced.err));
    // Only the two new records are there, u1 as puzzle 2 and u2 as puzzle 1, so --replace drops
    // the old rows instead of adding to them.
    QCOMPARE(storedRows(dir.file(kDatabase)),
             QStringList({QStringLiteral("1|2|%1|u1|X").arg(QString(64, u'*')),
                          QStringLiteral("1|1|%1|u2|X").arg(QString(64, u'*'))}));
    QCOMPARE(filesIn(dir.path()), files);
}

void TestBuilder::stoppedBuildLeavesNoPartialCollection()
{
    QVERIFY2(QFile::exists(kCommand), "build the target quorvane-build first");
    ScratchDir dir;
    writeFile(dir.file(kPuzzleFile), numberedFile(150));
    QString building = dir.file(kDatabase + QLatin1String(kBuildingSuffix));

    // How long a whole first build takes here.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(runCommand(dir.path(), {QStringLiteral("--new")}).exitCode, 0);
    // The lower bound of 20 ms keeps the kill times apart even where the build is very fast.
    const qint64 whole = std::max<qint64>(clock.elapsed(), 20);
    // Each run with --new must start without a collection, because one that finds puzzles there
    // refuses to build.
    QVERIFY(QFile::remove(dir.file(kDatabase)));

    // Killed at moments spread over the build: the collection is there
    // whole, every test new, or not at all.
    for (int step = 0; step < 12; ++step) {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(kCommand, {QStringLiteral("--new")});
        QVERIFY(process.waitForStarted(10000));
        // For a build of 120 ms the kills come after 0, 10, 20 and so on up to 110 ms. The wait
        // for the start comes first, so the time counts from a running process.
        QTest::qSleep(int(whole * step / 12));
        process.kill();
        process.waitForFinished(10000);
        // No collection is a valid result of a kill. If the file is there it must have all 150
        // rows, already marked "x", so the marks too must be complete before the final name
        // appears.
        if (!QFile::exists(dir.file(kDatabase))) continue;
        const QStringList rows = storedRows(dir.file(kDatabase));
        QCOMPARE(rows.size(), 150);
        for (const QString& row : rows)
            QVERIFY2(row.endsWith(QStringLiteral("|x")), qPrintable(row));
        QVERIFY(QFile::remove(dir.file(kDatabase)));
    }

    // A temporary file left by a stopped build goes with the next one.
    building += QStringLiteral("-4194304");  // above any process number
    // Neither file is a real database, so the next build has to clear them away by name and not by
    // opening them. The journal must go together with its database.
    writeFile(building, "half a database");
    writeFile(building + QStringLiteral("-journal"), "its journal");
    const Run build = runCommand(dir.path(), {QStringLiteral("--new")});
    QVERIFY2(build.exitCode == 0, qPrintable(build.err));
    QCOMPARE(storedRows(dir.file(kDatabase)).size(), 150);
    const QStringList left = filesIn(dir.path());
    // Compared as sets, since only the names matter. This also covers whatever the twelve killed
    // builds left behind.
    QCOMPARE(QSet<QString>(left.begin(), left.end()), QSet<QString>({kDatabase, kPuzzleFile}));
}

namespace {

// What PRAGMA integrity_check says of the file, through a connection of its
// own (which rolls back a journal left hot).
QString integrityOf(const QString& path)
{
    test::SqlFile db(path);
    const QVariant answer = db.value(QStringLiteral("PRAGMA integrity_check"));
    return answer.isValid() ? answer.toString() : db.error();
}

// Runs python3's own SQLite on the collection in folder: a transaction that
// changes every row and adds many more, with a page cache so small that the
// changed pages reach the file before the commit, then the writer kills
// itself. The journal is left hot.
void killWriterMidTransaction(const QString& folder)
{
    QProcess writer;
    writer.setWorkingDirectory(folder);
    // isolation_level=None stops Python from opening transactions itself, so the explicit BEGIN
    // spans the update and the inserts. SIGKILL cannot be handled, so neither a rollback nor a
    // removal of the journal can run.
    writer.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral(
             "import os, signal, sqlite3\n"
             "c = sqlite3.connect('Quorbase.mdb', isolation_level=None)\n"
             "c.execute('PRAGMA cache_size = 2')\n"
             "c.execute('BEGIN')\n"
             "c.execute(\"UPDATE Games SET Moves = Moves || ?, Status = ' '\", ('w' * 300,))\n"
             "for i in range(200):\n"
             "    c.execute('INSERT INTO Games VALUES (99, ?, ?, ?, ?)',"
             " (i, '*' * 64, 'old' * 100, 'X'))\n"
             "os.kill(os.getpid(), signal.SIGKILL)\n")});
    QVERIFY(writer.waitForFinished(30000));
    // A Python error, such as a missing table, would end in a normal exit with a code. CrashExit
    // shows that the script got as far as killing itself.
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
}

}  // namespace

// A writer of the old collection was killed in the middle of a transaction:
// its journal is hot. Replacing the collection then leaves the new one, whole
// and alone, however the next program opens it.
void TestBuilder::replaceAfterAWriterWasKilledMidWrite()
{
    ScratchDir dir;
    writeFile(dir.file(kPuzzleFile), numberedFile(150));
    QCOMPARE(runCommand(dir.path(), {QStringLiteral("--new")}).exitCode, 0);
    killWriterMidTransaction(dir.path());
    // QFileInfo gives size 0 for a missing file, so this also stops the test if the writer left no
    // journal.
    QVERIFY(QFileInfo(dir.file(kDatabase + QStringLiteral("-journal"))).size() > 0);

    // With no void records in the file, 'r' occurs only in the labels, so the replacement keeps
    // the record lengths. The u labels tell the new rows from the old ones.
    writeFile(dir.file(kPuzzleFile), numberedFile(12).replace('r', 'u'));
    const Run replaced = runCommand(dir.path(), {QStringLiteral("--replace")});
    QVERIFY2(replaced.exitCode == 0, qPrintable(replaced.err));
    // Opening is the moment SQLite would play a hot journal back. Had the old one stayed beside
    // the new file, its pages would be written over the new collection, so this check comes before
    // the rows are read.
    QCOMPARE(integrityOf(dir.file(kDatabase)), QStringLiteral("ok"));
    // Tests 2..10, 1 of book 1, then 2, 1 of book 2.
    const int puzzles[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 1};
    QStringList expected;
    for (int n = 1; n <= 12; ++n)
        expected << QStringLiteral("%1|%2|%3|u%4|X")
                        .arg(n <= 10 ? 1 : 2)
                        .arg(puzzles[n - 1])
                        .arg(QString(64, u'*'))
                        .arg(n);
    QCOMPARE(storedRows(dir.file(kDatabase)), expected);
    QVERIFY(!QFile::exists(dir.file(kDatabase + QStringLiteral("-journal"))));
}

// While a program has the collection open, --replace changes nothing and
// says why: the program would go on marking a collection that is gone.
void TestBuilder::replaceRefusesACollectionInUse()
{
    ScratchDir dir;
    writeFile(dir.file(kPuzzleFile), numberedFile(20));
    QCOMPARE(runCommand(dir.path()).exitCode, 0);
    const QByteArray before = contentsOf(dir.file(kDatabase));
    // Five records against the twenty already stored, so the final count tells which collection is
    // there.
    writeFile(dir.file(kPuzzleFile), numberedFile(5));
    {
        // The connection stays open for the whole block, and the bytes are compared while it still
        // is. The same command succeeds after the block, which ties the refusal to the open
        // connection.
        Connection program;
        program.open(QString::fromLatin1(kConnectionString));
        const Run refused = runCommand(dir.path(), {QStringLiteral("--replace")});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("is open in another program")),
                 qPrintable(refused.err));
        QCOMPARE(refused.out, QString());
        QCOMPARE(contentsOf(dir.file(kDatabase)), before);
    }
    const Run replaced = runCommand(dir.path(), {QStringLiteral("--replace")});
    QVERIFY2(replaced.exitCode == 0, qPrintable(replaced.err));
    QCOMPARE(storedRows(dir.file(kDatabase)).size(), 5);
}

// Builds and first starts of the launcher, several at once in one folder,
// again and again: each time one collection, whole, is there; only the
// process that built it says it did, and each start opens it.
void TestBuilder::buildsAndFirstStartsAtOnceMakeOneCollection()
{
    QTemporaryDir root;
    const QString bin = root.filePath(QStringLiteral("bin"));
    const QString share = root.filePath(QStringLiteral("share/quorvane"));
    QVERIFY(QDir().mkpath(bin) && QDir().mkpath(share));
    const QString launcher = bin + QStringLiteral("/quorvane-launch");
    QVERIFY(QFile::copy(QStringLiteral(QUORVANE_BINARY_DIR "/desktop/quorvane-launch"), launcher));
    QFile(launcher).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The launcher is a copy while the build command is a link, and both sit in one bin folder
    // with the script named quorvane, beside share/quorvane.
    QVERIFY(QFile::link(kCommand, bin + QStringLiteral("/quorvane-build")));
    // The program itself only says whether it found a collection to open.
    writeFile(bin + QStringLiteral("/quorvane"),
              "#!/bin/sh\ntest -s Quorbase.mdb && echo opened\n");
    QFile(bin + QStringLiteral("/quorvane"))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    writeFile(share + QStringLiteral("/cmate.dat"), numberedFile(150));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the data folder at root/quorvane, so the launcher works in the same folder as the
    // direct builds and leaves the user's own data alone.
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.path());
    const QString data = root.filePath(QStringLiteral("quorvane"));

    for (int round = 0; round < 4; ++round) {
        QDir(data).removeRecursively();
        QVERIFY(QDir().mkpath(data));
        // The direct builds run in this folder and may start before any launcher has done its
        // work, so the puzzle file has to be there already.
        writeFile(data + QStringLiteral("/cmate.dat"), numberedFile(150));
        // QProcess can be neither copied nor moved, so the vector holds pointers.
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int i = 0; i < 6; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(env);
            p->setWorkingDirectory(data);
            // Three launchers and three direct builds take turns. All six are started before the
            // first is waited for, otherwise they would run one after another.
            if (i % 2 == 0)
                p->start(launcher, {});
            else
                p->start(kCommand, {QStringLiteral("--new")});
            runs.push_back(std::move(p));
        }
        int built = 0;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            QProcess& p = *runs[i];
            QVERIFY(p.waitForFinished(60000));
            const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
            const QString err = QString::fromLocal8Bit(p.readAllStandardError());
            if (out.contains(QStringLiteral("Added 150 puzzles"))) ++built;
            // A launcher must succeed whether or not it was the one that built. Its output is
            // checked only at the end, because the message of a build may come before "opened". A
            // direct build may fail, but only by finding the complete collection.
            if (i % 2 == 0) {
                QVERIFY2(p.exitCode() == 0 && out.endsWith(QStringLiteral("opened\n")),
                         qPrintable(out + err));
            } else if (p.exitCode() != 0) {
                // A build that found the collection there says so.
                QVERIFY2(err.contains(QStringLiteral("already holds 150 puzzles")),
                         qPrintable(err));
            }
        }
        QCOMPARE(built, 1);
        QCOMPARE(integrityOf(data + u'/' + kDatabase), QStringLiteral("ok"));
        const QStringList rows = storedRows(data + u'/' + kDatabase);
        QCOMPARE(rows.size(), 150);
        // The labels r1 to r150 differ, so 150 distinct rows show that no puzzle was stored twice
        // and none is missing.
        QCOMPARE(QSet<QString>(rows.begin(), rows.end()).size(), 150);
        for (const QString& row : rows)
            QVERIFY2(row.endsWith(QStringLiteral("|x")), qPrintable(row));
        const QStringList left = filesIn(data);
        QCOMPARE(QSet<QString>(left.begin(), left.end()), QSet<QString>({kDatabase, kPuzzleFile}));
    }
}

// A table built twice by an older version holds two puzzles under one test
// number; --deduplicate keeps one row for each test, the later one, with
// its mark, and the program opens the table again.
void TestBuilder::deduplicateKeepsTheLaterRowOfEachTest()
{
    ScratchDir dir;
    QVector<test::FixtureRow> rows = test::fullBooks(2, QStringLiteral("x"));
    // The first three tests get a second row with another board, other moves and a mark of its
    // own: "X", blank, "X". The different marks show that the status comes from the later row and
    // not from the first.
    for (int i = 0; i < 3; ++i) {
        test::FixtureRow later = rows[i];
        later.board[0] = u'*';
        later.moves = QStringLiteral("7578");
        later.status = i == 1 ? QStringLiteral(" ") : QStringLiteral("X");
        rows.append(later);
    }
    rows.append(rows[5]);  // a plain copy
    test::writeDatabase(dir.file(kDatabase), rows);

    const Run run = runCommand(dir.path(), {QStringLiteral("--deduplicate")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Three later rows and one plain copy make four rows too many, and 20 must remain, one for
    // each test of the two books.
    QVERIFY2(run.out.contains(QStringLiteral("4 rows")), qPrintable(run.out));
    const QStringList stored = storedRows(dir.file(kDatabase));
    QCOMPARE(stored.size(), 20);
    QMap<QString, QString> byTest;
    // The key is "book.puzzle", for example "1.4". A key seen before means two rows still share a
    // test number.
    for (const QString& row : stored) {
        const QStringList f = row.split(u'|');
        QVERIFY2(!byTest.contains(f[0] + u'.' + f[1]), qPrintable(row));
        byTest[f[0] + u'.' + f[1]] = f[3] + u'|' + f[4];
    }
    for (int i = 0; i < 3; ++i)
        QCOMPARE(byTest.value(QStringLiteral("1.%1").arg(rows[i].puzzle)),
                 QStringLiteral("7578|") + (i == 1 ? u' ' : u'X'));
    // A test that had one row keeps its moves and its mark.
    QCOMPARE(byTest.value(QStringLiteral("1.4")), rows[3].moves + QStringLiteral("|x"));
    Connection connection;
    connection.open(QString::fromLatin1(kConnectionString));
    QVERIFY(!sharedTestNumber(connection));
}

// Runs on QCoreApplication, so no display is needed; the Trainer test uses fake controls instead
// of widgets. The moc file is included below because the class with Q_OBJECT is declared in this
// .cpp.
QTEST_GUILESS_MAIN(TestBuilder)
#include "tst_builder.moc"
