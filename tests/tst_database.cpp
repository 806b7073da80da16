// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// The puzzle store: opening only real puzzle databases and never touching
// anything else, the book query, snapshots that change only on requery, and
// marks that are on the disk when update() returns.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <cstdio>

#include "store/database.h"
#include "support/testdb.h"

using namespace quorvane;
using quorvane::test::FixtureRow;
using quorvane::test::ScratchDir;

namespace {

// The name goes to the scratch folder's file() and is also what every refusal message must start
// with. The tests open the store with kConnectionString alone, which carries no folder of theirs,
// so the file is found through the current directory.
const QString kDatabase = QStringLiteral("Quorbase.mdb");
// First argument of the child run. The folder to work in follows it, which makes three arguments
// with the program name, the count main() checks for.
const char* const kChildArgument = "--record-miss-and-wait";

// A plain SQLite connection of the test's own, beside the store's, that
// never waits for a lock.
class RawConnection : public quorvane::test::SqlFile {
public:
    explicit RawConnection(const QString& path) : SqlFile(path, 0) {}
    bool exec(const QString& sql)
    {
        if (SqlFile::exec(sql)) return true;
        qWarning("%s: %s", qPrintable(sql), qPrintable(error()));
        return false;
    }
    // Every row as "book|puzzle|board|moves|status", in table order.
    QStringList rows()
    {
        return lines(
            QStringLiteral("SELECT Book, Puzzle, Board, Moves, Status FROM Games ORDER BY rowid"));
    }
};

// Name, size and content hash of every file in a folder: what "nothing was
// created or changed" is checked against.
QStringList folderState(const QString& folder)
{
    // The list is sorted by name and includes hidden files, so a stray journal or temporary file
    // shows up as an extra line. It does not descend: a subfolder cannot be opened as a file and
    // appears with an empty hash, so changes inside it need a check of their own.
    QStringList state;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        QFile file(dir.filePath(name));
        QByteArray hash;
        if (file.open(QIODevice::ReadOnly))
            hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        state
            << QStringLiteral("%1 %2 %3").arg(name).arg(file.size()).arg(QString::fromLatin1(hash));
    }
    return state;
}

// The bytes are flushed and the file closed when the local QFile goes out of scope, before the
// caller records the folder's state.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Rows whose moves text tells them apart: "b<book>p<puzzle>".
QVector<FixtureRow> labelledBooks(int books, const QString& status)
{
    // Book 2, puzzle 7 gets the moves text "b2p7", so a row returned for the wrong book or in the
    // wrong place is recognised by its text alone.
    QVector<FixtureRow> rows = quorvane::test::fullBooks(books, status);
    for (FixtureRow& row : rows) row.moves = QStringLiteral("b%1p%2").arg(row.book).arg(row.puzzle);
    return rows;
}

// The child side of the durability test: records a miss on book 1, puzzle 3
// of the database in `folder`, says so, and waits to be killed.
int recordMissAndWait(const char* folder)
{
    // The child has its own current directory, so it must enter the folder before open() looks for
    // the file there.
    QDir::setCurrent(QString::fromLocal8Bit(folder));
    try {
        Connection connection;
        connection.open(QString::fromLatin1(kConnectionString));
        RecordSet adoGamesRS;
        adoGamesRS.open(bookQuery(1), connection);
        // The record set opens on puzzle 1, so two steps lead to puzzle 3, the row the parent
        // checks after the kill.
        adoGamesRS.moveNext();
        adoGamesRS.moveNext();
        adoGamesRS.setField(QStringLiteral("status"), QString::fromLatin1(kMarkMissed));
        adoGamesRS.update();
        // Printed only after update() has returned: this line is the parent's signal that the mark
        // must already be on the disk. The flush is needed because stdout is a pipe here and would
        // otherwise hold the text back.
        std::printf("written\n");
        std::fflush(stdout);
        // Never returning keeps the connection and record set alive, so no destructor can finish
        // the write before the kill comes.
        for (;;) QThread::sleep(60);
    } catch (const DatabaseError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}

}  // namespace

class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    void init();
    void bookQueryGivesTheBookInPuzzleOrder();
    void updateWritesOneRowAndTheOtherSnapshotWaitsForRequery();
    void marksAreToldApartByCase();
    void resetStatementMarksEveryRowNew_data();
    void resetStatementMarksEveryRowNew();
    void missIsReadBackByASecondConnection();
    void opensDespiteCaseAndAnAwkwardFolderName();
    void numbersReadAsTheirTextReadsThem();
    void badFilesAreRefusedAndLeftAlone_data();
    void badFilesAreRefusedAndLeftAlone();
    void refusedUpdateThrowsAndKeepsEarlierWrites_data();
    void refusedUpdateThrowsAndKeepsEarlierWrites();
    void missSurvivesAKillRightAfterTheWrite();
    void updateWritesAgainAfterTheConnectionReopens();
};

// Qt Test drops these warning filters after each test function, so the filter is set again here
// each time. It covers the store's connections as well as those of RawConnection.
void TestDatabase::init()
{
    // A connection removed while still in use would leave the file open.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("connection .* is still in use")));
}

void TestDatabase::bookQueryGivesTheBookInPuzzleOrder()
{
    // The whole statement is compared as text, including the two spaces before the book number, so
    // any rewording of the query fails here.
    QCOMPARE(bookQuery(1),
             QStringLiteral("SELECT Games.Book, Games.Puzzle, Games.Board, Games.Moves, "
                            "Games.Status From Games Where Games.book =  1 GROUP BY Games.Book, "
                            "Games.Puzzle, Games.Board, Games.Moves, Games.Status ORDER BY "
                            "Games.Puzzle"));

    ScratchDir dir;
    // Stored out of order and interleaved with other books.
    QVector<FixtureRow> rows = labelledBooks(3, QStringLiteral("x"));
    // Reversed, the rows reach the table with the highest puzzle first, so the ascending order
    // checked below can only come from the query.
    std::reverse(rows.begin(), rows.end());
    std::swap(rows[3], rows[17]);
    quorvane::test::writeDatabase(dir.file(kDatabase), rows);
    // The temporary RawConnection is closed at the end of this statement, before the store opens
    // the file. The NULL board must later read as an empty text and not drop the row: puzzle 4 is
    // still counted among the ten.
    QVERIFY(
        RawConnection(dir.file(kDatabase))
            .exec(QStringLiteral("UPDATE Games SET Board = NULL WHERE Book = 1 AND Puzzle = 4")));

    Connection connection;
    connection.open(QString::fromLatin1(kConnectionString));
    RecordSet adoGamesRS;
    adoGamesRS.open(bookQuery(1), connection);
    QVERIFY(adoGamesRS.isOpen());
    QCOMPARE(adoGamesRS.rowCount(), 10);
    QCOMPARE(adoGamesRS.position(), 0);

    // The field names are spelled in mixed case on purpose, "Book", "PUZZLE" and "moves", since
    // looking up a field must not depend on case.
    for (int puzzle = 1; puzzle <= 10; ++puzzle) {
        QVERIFY(!adoGamesRS.eof());
        QCOMPARE(adoGamesRS.field(QStringLiteral("Book")), QStringLiteral("1"));
        QCOMPARE(adoGamesRS.field(QStringLiteral("PUZZLE")), QString::number(puzzle));
        QCOMPARE(adoGamesRS.field(QStringLiteral("moves")), QStringLiteral("b1p%1").arg(puzzle));
        const QString board = adoGamesRS.field(QStringLiteral("board"));
        QCOMPARE(board, puzzle == 4 ? QString() : quorvane::test::startingBoardText());
        adoGamesRS.moveNext();
    }
    // Ten steps from position 0 lead past the last row. From there moveFirst() must still find its
    // way back to puzzle 1.
    QVERIFY(adoGamesRS.eof());
    adoGamesRS.moveFirst();
    QCOMPARE(adoGamesRS.field(QStringLiteral("Puzzle")), QStringLiteral("1"));

    // A book with no rows is simply empty.
    adoGamesRS.close();
    // An empty result still counts as open, unlike a statement without a result, and is at its end
    // from the start. moveFirst() has no row to go to and must leave it there.
    adoGamesRS.open(bookQuery(7), connection);
    QVERIFY(adoGamesRS.isOpen());
    QVERIFY(adoGamesRS.eof());
    adoGamesRS.moveFirst();
    QVERIFY(adoGamesRS.eof());
}

void TestDatabase::updateWritesOneRowAndTheOtherSnapshotWaitsForRequery()
{
    ScratchDir dir;
    quorvane::test::writeDatabase(dir.file(kDatabase), labelledBooks(2, QStringLiteral("x")));
    // The full table is kept as it was before the change. Comparing all rows later proves that
    // update() wrote its one row and touched no other.
    QStringList expected = RawConnection(dir.file(kDatabase)).rows();

    Connection connection;
    connection.open(QString::fromLatin1(kConnectionString));
    RecordSet adoGamesRS;
    RecordSet adoScoresRS;
    adoGamesRS.open(bookQuery(1), connection);
    // This snapshot is taken before the update, so it holds the old mark of puzzle 3 until it is
    // requeried.
    adoScoresRS.open(QString::fromLatin1(kScoreQuery), connection);
    // Searches the score snapshot from its first row, so it does not depend on where the last
    // search stopped, but it does move the record set's position. The text for a missing row
    // matches no mark, so a lost row fails the comparison.
    const auto scoreOf = [&](int book, int puzzle) {
        for (adoScoresRS.moveFirst(); !adoScoresRS.eof(); adoScoresRS.moveNext()) {
            if (adoScoresRS.field(QStringLiteral("book")) == QString::number(book) &&
                adoScoresRS.field(QStringLiteral("puzzle")) == QString::number(puzzle))
                return adoScoresRS.field(QStringLiteral("status"));
        }
        return QStringLiteral("<no row>");
    };

    adoGamesRS.moveNext();
    adoGamesRS.moveNext();  // puzzle 3
    adoGamesRS.setField(QStringLiteral("Status"), QString::fromLatin1(kMarkMissed));
    adoGamesRS.update();

    // Writing must neither move the position nor need a requery in the record set that made the
    // change: index 2 is still puzzle 3 and already shows the new mark.
    QCOMPARE(adoGamesRS.position(), 2);
    QCOMPARE(adoGamesRS.field(QStringLiteral("Puzzle")), QStringLiteral("3"));
    QCOMPARE(adoGamesRS.field(QStringLiteral("Status")), QStringLiteral("X"));

    // Only the last field of one line differs, "x" before and "X" after, with the board and moves
    // text unchanged.
    expected.replace(
        expected.indexOf(QStringLiteral("1|3|%1|b1p3|x").arg(quorvane::test::startingBoardText())),
        QStringLiteral("1|3|%1|b1p3|X").arg(quorvane::test::startingBoardText()));
    QCOMPARE(RawConnection(dir.file(kDatabase)).rows(), expected);

    // The file already holds "X" at this point, so reading "x" shows that the second record set
    // answers from its snapshot and not from the table.
    QCOMPARE(scoreOf(1, 3), QStringLiteral("x"));
    adoScoresRS.requery();
    // Two books of ten puzzles each.
    QCOMPARE(adoScoresRS.rowCount(), 20);
    QCOMPARE(scoreOf(1, 3), QStringLiteral("X"));
    QCOMPARE(scoreOf(1, 4), QStringLiteral("x"));
}

void TestDatabase::marksAreToldApartByCase()
{
    ScratchDir dir;
    QVector<FixtureRow> rows = labelledBooks(1, QStringLiteral("x"));
    // Puzzles 1, 2 and 3 now hold "x", "X" and a space, so the three reads below meet each mark
    // once. QCOMPARE on texts is case-sensitive.
    rows[1].status = QStringLiteral("X");
    rows[2].status = QStringLiteral(" ");
    quorvane::test::writeDatabase(dir.file(kDatabase), rows);

    Connection connection;
    connection.open(QString::fromLatin1(kConnectionString));
    RecordSet adoGamesRS;
    adoGamesRS.open(bookQuery(1), connection);
    QCOMPARE(adoGamesRS.field(QStringLiteral("status")), QStringLiteral("x"));
    adoGamesRS.moveNext();
    QCOMPARE(adoGamesRS.field(QStringLiteral("status")), QStringLiteral("X"));
    adoGamesRS.moveNext();
    QCOMPARE(adoGamesRS.field(QStringLiteral("status")), QStringLiteral(" "));

    // "x" to "X" is a real change, not one to skip as equal.
    adoGamesRS.moveFirst();
    adoGamesRS.setField(QStringLiteral("status"), QString::fromLatin1(kMarkMissed));
    adoGamesRS.update();
    QCOMPARE(quorvane::test::storedStatus(dir.file(kDatabase), 1, 1), QStringLiteral("X"));
    QCOMPARE(quorvane::test::storedStatus(dir.file(kDatabase), 1, 4), QStringLiteral("x"));
}

// The same statement is sent by two routes: as the query of a reopened record set, and straight
// through the connection.
void TestDatabase::resetStatementMarksEveryRowNew_data()
{
    QTest::addColumn<bool>("throughRecordSet");
    QTest::newRow("record set") << true;
    QTest::newRow("connection") << false;
}

void TestDatabase::resetStatementMarksEveryRowNew()
{
    QFETCH(bool, throughRecordSet);
    ScratchDir dir;
    QVector<FixtureRow> rows = labelledBooks(15, QStringLiteral("X"));
    // Every third row starts as a space and the others as "X", 50 and 100 of the 150. No row
    // starts as "x", so a row the statement misses cannot pass by chance.
    for (int i = 0; i < rows.size(); i += 3) rows[i].status = QStringLiteral(" ");
    quorvane::test::writeDatabase(dir.file(kDatabase), rows);

    Connection connection;
    connection.open(QString::fromLatin1(kConnectionString));
    RecordSet adoGamesRS;
    adoGamesRS.open(bookQuery(1), connection);
    if (throughRecordSet) {
        // The record set is closed before it is opened again with another statement. An UPDATE
        // returns no rows, so the record set must stay closed afterwards.
        adoGamesRS.close();
        adoGamesRS.open(QString::fromLatin1(kResetStatement), connection);
        QVERIFY(!adoGamesRS.isOpen());
    } else {
        connection.execute(QString::fromLatin1(kResetStatement));
    }

    const QStringList stored = RawConnection(dir.file(kDatabase)).rows();
    // Fifteen books of ten puzzles. The separator in "|x" ties the match to the complete status
    // field, and endsWith() tells "x" from "X".
    QCOMPARE(stored.size(), 150);
    for (const QString& row : stored) QVERIFY2(row.endsWith(QStringLiteral("|x")), qPrintable(row));
    // SQLite deletes its rollback journal on commit, so a journal left here would mean that the
    // reset is not finished.
    QVERIFY(!QFile::exists(dir.file(kDatabase + QStringLiteral("-journal"))));
}

void TestDatabase::missIsReadBackByASecondConnection()
{
    ScratchDir dir;
    quorvane::test::writeDatabase(dir.file(kDatabase), labelledBooks(2, QStringLiteral("x")));
    const QStringList openBefore = quorvane::test::openDescriptors(dir.file(kDatabase));
    {
        Connection writer;
        Connection reader;
        writer.open(QString::fromLatin1(kConnectionString));
        reader.open(QString::fromLatin1(kConnectionString));
        RecordSet adoGamesRS;
        adoGamesRS.open(bookQuery(2), writer);
        RecordSet readBack;
        readBack.open(bookQuery(2), reader);

        adoGamesRS.moveNext();
        adoGamesRS.setField(QStringLiteral("Status"), QString::fromLatin1(kMarkMissed));
        adoGamesRS.update();

        readBack.requery();
        readBack.moveNext();
        QCOMPARE(readBack.field(QStringLiteral("Puzzle")), QStringLiteral("2"));
        QCOMPARE(readBack.field(QStringLiteral("Status")), QStringLiteral("X"));
        readBack.moveFirst();
        QCOMPARE(readBack.field(QStringLiteral("Status")), QStringLiteral("x"));
    }
    QCOMPARE(quorvane::test::openDescriptors(dir.file(kDatabase)), openBefore);
    QCOMPARE(quorvane::test::storedStatus(dir.file(kDatabase), 2, 2), QStringLiteral("X"));
}

void TestDatabase::opensDespiteCaseAndAnAwkwardFolderName()
{
    // Read as a URI, "%20" would turn into a space, "?" would start the parameters and "#" the
    // fragment, so SQLite would open or create a different file.
    ScratchDir dir;
    // Characters that mean something in a URI must reach SQLite as a path.
    const QString folder = dir.file(QStringLiteral("a b%20c?d#e é"));
    QVERIFY(QDir().mkpath(folder));
    QDir::setCurrent(folder);
    {
        // Table and columns are created in lower case, while the store's query and the field names
        // below use capitals. The block closes this connection before the folder's state is
        // recorded.
        RawConnection raw(QDir(folder).filePath(kDatabase));
        QVERIFY(
            raw.exec(QStringLiteral("CREATE TABLE games (book INTEGER, puzzle INTEGER, "
                                    "board TEXT, moves TEXT, status TEXT)")));
        QVERIFY(raw.exec(QStringLiteral("INSERT INTO games VALUES (1, 1, 'b', 'm', 'x')")));
    }
    const QStringList before = folderState(dir.path());

    Connection connection;
    connection.open(QString::fromLatin1(kConnectionString));
    QCOMPARE(connection.fileName(), QDir(folder).filePath(kDatabase));
    RecordSet adoGamesRS;
    adoGamesRS.open(bookQuery(1), connection);
    QCOMPARE(adoGamesRS.field(QStringLiteral("Moves")), QStringLiteral("m"));
    connection.close();
    // Nothing was created beside it, in the folder or above it.
    QCOMPARE(folderState(dir.path()), before);
    // The state compared above covers only the outer folder, so the inner one is listed
    // separately, hidden files included.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{kDatabase});
}

void TestDatabase::numbersReadAsTheirTextReadsThem()
{
    ScratchDir dir;
    quorvane::test::writeDatabase(dir.file(kDatabase), {});
    // What a damaged or hand-made file can hold where a number belongs.
    const QStringList stored{QStringLiteral("7"),          QStringLiteral("-12"),
                             QStringLiteral("2147483647"), QStringLiteral("-2147483648"),
                             QStringLiteral("2147483648"), QStringLiteral("-9223372036854775808"),
                             QStringLiteral("1.5"),        QStringLiteral("'7x'"),
                             QStringLiteral("' 7 '"),      QStringLiteral("X'37'"),
                             QStringLiteral("''"),         QStringLiteral("NULL")};
    {
        RawConnection raw(dir.file(kDatabase));
        for (const QString& value : stored)
            QVERIFY(raw.exec(QStringLiteral("INSERT INTO Games VALUES (1, %1, 'b', 'm', 'x')")
                                 .arg(value)));
    }
    Connection connection;
    connection.open(QString::fromLatin1(kConnectionString));
    RecordSet rs;
    rs.open(QStringLiteral("SELECT Puzzle FROM Games ORDER BY rowid"), connection);
    for (const QString& value : stored) {
        QVERIFY(!rs.eof());
        bool asNumber = false, asText = false;
        const int number = rs.number(QStringLiteral("puzzle"), &asNumber);
        QCOMPARE(number, rs.field(QStringLiteral("Puzzle")).toInt(&asText));
        QVERIFY2(asNumber == asText, qPrintable(value));
        rs.moveNext();
    }
    QVERIFY(rs.eof());
    connection.close();
}

// A schema takes precedence over contents. The expected text is only a part of the message, since
// the test also checks that it starts with the file name.
void TestDatabase::badFilesAreRefusedAndLeftAlone_data()
{
    QTest::addColumn<QByteArray>("contents");  // empty with create=false: no file
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("schema");  // SQL run on a fresh SQLite file instead
    QTest::addColumn<QString>("expected");

    QByteArray random(4096, '\0');
    // The fixed seed gives the same 4096 bytes on every run, so a failure can be repeated.
    QRandomGenerator generator(7);
    for (char& byte : random) byte = static_cast<char>(generator.bounded(256));
    // Four bytes, the 15 characters of the name and a zero byte make 20, and the filler brings the
    // file to 2048. Jet databases commonly carry the .mdb ending, so such a file may well lie
    // under the expected name.
    QByteArray jet = QByteArray::fromHex("00010000") + QByteArray("Standard Jet DB") + '\0';
    jet += QByteArray(2048 - jet.size(), '\x5a');

    QTest::newRow("no file") << QByteArray() << false << QString()
                             << QStringLiteral("was not found in");
    // SQLite itself accepts an empty file as a new database, so this case needs a check in the
    // store and a message of its own.
    QTest::newRow("zero bytes") << QByteArray() << true << QString()
                                << QStringLiteral("the file is empty");
    QTest::newRow("random bytes")
        << random << true << QString()
        << QStringLiteral("is not a Quorvane puzzle database: file is not a database");
    QTest::newRow("Jet database")
        << jet << true << QString()
        << QStringLiteral("is not a Quorvane puzzle database: file is not a database");
    QTest::newRow("no table Games")
        << QByteArray() << true << QStringLiteral("CREATE TABLE Scores (Book INTEGER)")
        << QStringLiteral("is not a Quorvane puzzle database: it has no table Games.");
    const QStringList columns{"Book", "Puzzle", "Board", "Moves", "Status"};
    // One case per column. Without Board, for example, the table is created as Games (Book,
    // Puzzle, Moves, Status), and the message must name Board. SQLite accepts columns without a
    // type.
    for (const QString& missing : columns) {
        QStringList kept = columns;
        kept.removeOne(missing);
        QTest::addRow("Games without %s", qPrintable(missing))
            << QByteArray() << true
            << QStringLiteral("CREATE TABLE Games (%1)").arg(kept.join(QStringLiteral(", ")))
            << QStringLiteral("its table Games has no column %1.").arg(missing);
    }
}

void TestDatabase::badFilesAreRefusedAndLeftAlone()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, create);
    QFETCH(QString, schema);
    QFETCH(QString, expected);

    ScratchDir dir;
    if (!schema.isEmpty())
        QVERIFY(RawConnection(dir.file(kDatabase)).exec(schema));
    else if (create)
        writeBytes(dir.file(kDatabase), contents);
    const QStringList before = folderState(dir.path());
    const QStringList openBefore = quorvane::test::openDescriptors(dir.file(kDatabase));

    Connection connection;
    try {
        connection.open(QString::fromLatin1(kConnectionString));
        QFAIL("the file was opened");
    } catch (const DatabaseError& error) {
        QVERIFY2(error.message().startsWith(kDatabase), qPrintable(error.message()));
        QVERIFY2(error.message().contains(expected), qPrintable(error.message()));
    }
    QVERIFY(!connection.isOpen());
    QCOMPARE(quorvane::test::openDescriptors(dir.file(kDatabase)), openBefore);
    QCOMPARE(folderState(dir.path()), before);
}

// The two cases fail in different ways. A held lock makes SQLite return an error, whereas an
// UPDATE whose row is gone succeeds with no row changed, so the store has to notice that itself.
void TestDatabase::refusedUpdateThrowsAndKeepsEarlierWrites_data()
{
    QTest::addColumn<QString>("interference");
    QTest::addColumn<QString>("expected");
    QTest::newRow("write lock held elsewhere")
        << QStringLiteral("BEGIN EXCLUSIVE") << QStringLiteral("database is locked");
    QTest::newRow("row deleted elsewhere")
        << QStringLiteral("DELETE FROM Games WHERE Book = 1 AND Puzzle = 2")
        << QStringLiteral("is no longer in the table Games");
}

void TestDatabase::refusedUpdateThrowsAndKeepsEarlierWrites()
{
    QFETCH(QString, interference);
    QFETCH(QString, expected);
    ScratchDir dir;
    quorvane::test::writeDatabase(dir.file(kDatabase), labelledBooks(1, QStringLiteral("x")));

    Connection connection;
    connection.open(QString::fromLatin1(kConnectionString));
    // Nobody is told about the wait for the other lock: the write gives up
    // after the unattended wait, here made short.
    connection.setUnattendedWait(200);
    RecordSet adoGamesRS;
    adoGamesRS.open(bookQuery(1), connection);
    adoGamesRS.setField(QStringLiteral("Status"), QString::fromLatin1(kMarkMissed));
    adoGamesRS.update();

    {
        RawConnection other(dir.file(kDatabase));
        QVERIFY(other.exec(interference));
        adoGamesRS.moveNext();
        adoGamesRS.setField(QStringLiteral("Status"), QString::fromLatin1(kMarkMissed));
        try {
            adoGamesRS.update();
            QFAIL("the refused update was reported as written");
        } catch (const DatabaseError& error) {
            QVERIFY2(error.message().startsWith(kDatabase), qPrintable(error.message()));
            QVERIFY2(error.message().contains(expected), qPrintable(error.message()));
        }
        // The snapshot does not claim a mark the table does not hold.
        QCOMPARE(adoGamesRS.field(QStringLiteral("Status")), QStringLiteral("x"));
        if (interference.startsWith(QStringLiteral("BEGIN")))
            QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
    }
    QCOMPARE(quorvane::test::storedStatus(dir.file(kDatabase), 1, 1), QStringLiteral("X"));
    QCOMPARE(quorvane::test::storedStatus(dir.file(kDatabase), 1, 3), QStringLiteral("x"));

    // Once the lock is gone the same connection writes again.
    adoGamesRS.moveNext();
    adoGamesRS.setField(QStringLiteral("Status"), QString::fromLatin1(kMarkMissed));
    adoGamesRS.update();
    QCOMPARE(quorvane::test::storedStatus(dir.file(kDatabase), 1, 3), QStringLiteral("X"));
}

void TestDatabase::missSurvivesAKillRightAfterTheWrite()
{
    ScratchDir dir;
    quorvane::test::writeDatabase(dir.file(kDatabase), labelledBooks(1, QStringLiteral("x")));

    QProcess child;
    // An error the child prints on stderr appears in this test's own output, while stdout stays a
    // pipe for the signal line.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kChildArgument), dir.path()});
    QVERIFY(child.waitForStarted());
    // The loop ends at the first newline, or when ten seconds pass without output or the child
    // exits. In the latter cases the comparison fails, and nothing is killed before the write was
    // reported.
    QByteArray said;
    while (!said.contains('\n') && child.waitForReadyRead(10000)) said += child.readAll();
    QCOMPARE(said, QByteArray("written\n"));
    child.kill();  // SIGKILL: no clean-up of any kind
    QVERIFY(child.waitForFinished());
    // CrashExit proves that the child was still waiting when it was killed. Had it failed and
    // returned 1, this would be NormalExit.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    // No hot journal waiting to roll the write back.
    QVERIFY(!QFile::exists(dir.file(kDatabase + QStringLiteral("-journal"))));
    QCOMPARE(quorvane::test::storedStatus(dir.file(kDatabase), 1, 3), QStringLiteral("X"));
    QCOMPARE(quorvane::test::storedStatus(dir.file(kDatabase), 1, 2), QStringLiteral("x"));
}

// The statement a change is written with is kept by the connection: it must
// not outlive it, and the reopened connection writes with a fresh one.
void TestDatabase::updateWritesAgainAfterTheConnectionReopens()
{
    ScratchDir dir;
    quorvane::test::writeDatabase(dir.file(kDatabase), labelledBooks(1, QStringLiteral("x")));
    const QStringList openBefore = quorvane::test::openDescriptors(dir.file(kDatabase));
    Connection connection;
    connection.open(QString::fromLatin1(kConnectionString));
    RecordSet adoGamesRS;
    adoGamesRS.open(bookQuery(1), connection);
    for (int puzzle = 1; puzzle <= 2; ++puzzle) {
        adoGamesRS.setField(QStringLiteral("Status"), QString::fromLatin1(kMarkMissed));
        adoGamesRS.update();
        adoGamesRS.moveNext();
    }
    connection.close();
    QCOMPARE(quorvane::test::openDescriptors(dir.file(kDatabase)), openBefore);

    connection.open(QString::fromLatin1(kConnectionString));
    adoGamesRS.setField(QStringLiteral("Status"), QString::fromLatin1(kMarkMissed));
    adoGamesRS.update();
    for (int puzzle = 1; puzzle <= 3; ++puzzle)
        QCOMPARE(quorvane::test::storedStatus(dir.file(kDatabase), 1, puzzle), QStringLiteral("X"));
    QCOMPARE(quorvane::test::storedStatus(dir.file(kDatabase), 1, 4), QStringLiteral("x"));
}

// The main function is written by hand because the child's arguments must be caught before Qt Test
// parses them.
int main(int argc, char* argv[])
{
    // The durability test runs this binary again as the process to kill.
    if (argc == 3 && qstrcmp(argv[1], kChildArgument) == 0) {
        // Qt needs an application object to load the SQLite driver, so the child creates one as
        // well.
        QCoreApplication app(argc, argv);
        return recordMissAndWait(argv[2]);
    }
    QCoreApplication app(argc, argv);
    TestDatabase test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_database.moc"
