// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// quorvane-mygames run on small game files, as a user runs it: which mates
// become tests, in which order, with which solution and which game named,
// and what the run says and leaves behind.

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "store/testsources.h"
#include "support/process.h"
#include "support/testdb.h"

namespace {

const QString kBin = QStringLiteral(QUORVANE_BINARY_DIR);
const QString kMyGames = kBin + QStringLiteral("/tools/import/quorvane-mygames");
const QString kCollection = kBin + QStringLiteral("/tools/import/quorvane-collection");
const QString kFixtures = QStringLiteral(QUORVANE_SOURCE_DIR "/tests/fixtures/mygames/");

using Run = quorvane::test::ProcessRun;

// Runs program with its data folder in home.
Run run(const QString& home, const QString& program, const QStringList& arguments,
        const QByteArray& input = {})
{
    return quorvane::test::runProcess(
        program, arguments,
        quorvane::test::ProcessSetup()
            .withEnvironment(quorvane::test::environmentWith(QStringLiteral("XDG_DATA_HOME"), home))
            .withInput(input));
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The manifest's lines cut to what a test here checks: the game, the
// depth, the move number, the move played, found or missed, and the squares
// that mate at each move.
QStringList manifestSummary(const QString& folder)
{
    QStringList lines;
    for (const QByteArray& line : readAll(folder + QStringLiteral("/manifest.tsv")).split('\n')) {
        if (line.isEmpty()) continue;
        const QStringList f = QString::fromUtf8(line).split(u'\t');
        lines << QStringList{f.value(3),  f.value(4),  f.value(12),
                             f.value(13), f.value(14), f.value(16)}
                     .join(u'|');
    }
    return lines;
}

// The moves text of each test in book and test order, from the collection's
// database.
QStringList storedMoves(const QString& folder)
{
    const QString file = folder + QStringLiteral("/Quorbase.mdb");
    if (!QFileInfo::exists(file)) return {};
    return quorvane::test::SqlFile(file).lines(
        QStringLiteral("select Moves from Games order by Book, Puzzle"));
}

}  // namespace

class TestMyGames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QFileInfo(kMyGames).isExecutable()); }

    // games.pgn: a mate in 2 and a mate in 3 missed by white, a mate in 2
    // that black found (the test is its mirror, white to move), and a mate
    // in 3 found and played out, whose later moves are no tests of their
    // own. Missed mates come first within a depth.
    //
    // planted.pgn: games cut from engine games at a low level, each a few
    // moves before a mate that is sound (one square mates at each move):
    // mates in 2, 3 and 4, for white and for black, found and missed. Each
    // is a test at its own move, the first of its mating sequence. Game 2
    // passes a mate in 4 with two keys first (refused with one key asked)
    // and holds the mate in 2 after it; game 12 misses a mate in 2 and
    // still has a mate in 3 after, the same sequence. Stockfish at depth 10
    // saw only the six of games 2, 3, 4, 8, 11 and 12 at their moves.
    void matesOfTheGames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("tests");
        QTest::addColumn<QStringList>("said");

        const QString buckleMissed = QStringLiteral("game 1|2|12.|Kxd1|missed|1,1");
        const QString blackFound = QStringLiteral("game 3|2|18...|Qb1+|found|1,1");
        const QString evansMissed = QStringLiteral("game 2|3|20.|Qc1|missed|1,1,1");
        const QString buckleFound = QStringLiteral("game 4|3|15.|Bb5+|found|1,1,1");
        QTest::newRow("every game")
            << "games.pgn" << QStringList{}
            << QStringList{buckleMissed, blackFound, evansMissed, buckleFound}
            << QStringList{QStringLiteral("4 games read"), QStringLiteral("4 taken (2 missed")};
        QTest::newRow("one player, named in any case")
            << "games.pgn"
            << QStringList{QStringLiteral("--player"), QStringLiteral("hENRY buckle")}
            << QStringList{buckleMissed, blackFound, buckleFound}
            << QStringList{QStringLiteral("3 taken")};
        QStringList planted;
        for (const char* t :
             {"game 6|2|55...|Nc4|missed|1,1", "game 12|2|25.|h4|missed|1,1",
              "game 2|2|39...|Qb3|found|1,1", "game 3|2|34.|Qf6|found|1,1",
              "game 7|3|85...|Ke3|missed|1,1,1", "game 11|3|48.|Qc6|missed|1,1,1",
              "game 4|3|41.|Rg8|found|1,1,1", "game 8|3|56...|Nxh3|found|1,1,1",
              "game 9|4|61...|Kf6|missed|1,1,1,1", "game 10|4|53.|Qe8|missed|1,1,1,1",
              "game 1|4|37.|Qxg7|found|1,1,1,1", "game 5|4|145...|Kc4|found|1,1,1,1"})
            planted << QString::fromLatin1(t);
        QTest::newRow("mates planted in 2, 3 and 4, white's and black's, found and missed")
            << "planted.pgn" << QStringList{QStringLiteral("--keys"), QStringLiteral("unique")}
            << planted
            << QStringList{QStringLiteral("12 taken (6 missed in the game, 6 found), 1 refused"),
                           QStringLiteral("later moves of a mate taken: 10")};
        // With any number of keys game 2's mate in 4, two squares at its
        // second move, is the first of its sequence and the mate in 2 after
        // it a later move of the same mate.
        QStringList plantedAnyKeys = planted;
        plantedAnyKeys.removeAt(2);
        plantedAnyKeys.insert(7, QStringLiteral("game 2|4|38...|Na4|missed|1,2,1,1"));
        QTest::newRow("the same with any number of keys")
            << "planted.pgn" << QStringList{} << plantedAnyKeys
            << QStringList{QStringLiteral("12 taken (7 missed in the game, 5 found), 0 refused"),
                           QStringLiteral("later moves of a mate taken: 11")};
        // Mates in 4 are not searched for with --depth 2-3: a longer mate's
        // first mate in 3 is the first of its sequence (games 1 and 5).
        QStringList plantedTo3 = planted.mid(0, 4);
        for (const char* t : {"game 1|3|38.|Be3|missed|1,1,1", "game 5|3|146...|Qxc2|missed|1,1,1"})
            plantedTo3 << QString::fromLatin1(t);
        plantedTo3 << planted.mid(4, 4);
        QTest::newRow("mates in 2 and 3 only")
            << "planted.pgn"
            << QStringList{QStringLiteral("--keys"), QStringLiteral("unique"),
                           QStringLiteral("--depth"), QStringLiteral("2-3")}
            << plantedTo3
            << QStringList{QStringLiteral("10 taken (6 missed in the game, 4 found)")};
        QTest::newRow("games since a date")
            << "games.pgn" << QStringList{QStringLiteral("--since"), QStringLiteral("2023.02.01")}
            << QStringList{evansMissed, buckleFound}
            << QStringList{QStringLiteral("not the player's or too old: 2")};
        // A game with a move that is not legal and one with a broken tag
        // come first: each is said, counted and passed over; the escape
        // sequence in the first one's Black tag is said as text.
        // copies.pgn: game 1's mate again in game 2, with other move
        // counters (a copy, dropped), and mirrored in game 3 with black to
        // move (another test); game 4, a mate in 2 with three first moves
        // that mate, kept only with --keys any.
        const QString copyKept = QStringLiteral("game 1|2|12.|Kxd1|missed|1,1");
        const QString mirrorKept = QStringLiteral("game 3|2|12...|Kxd8|missed|1,1");
        QTest::newRow("copies, keys unique")
            << "copies.pgn" << QStringList{QStringLiteral("--keys"), QStringLiteral("unique")}
            << QStringList{copyKept, mirrorKept}
            << QStringList{QStringLiteral("2 taken (2 missed in the game, 0 found), 1 refused, 1 "
                                          "copies dropped"),
                           QStringLiteral("refused, not unique: 1")};
        for (const QStringList& keys :
             {QStringList{QStringLiteral("--keys"), QStringLiteral("any")}, QStringList{}})
            QTest::newRow(keys.isEmpty() ? "copies, keys any by default" : "copies, keys any")
                << "copies.pgn" << keys
                << QStringList{copyKept, mirrorKept, QStringLiteral("game 4|2|1.|Qe1|missed|3,1")}
                << QStringList{QStringLiteral("3 taken (3 missed in the game, 0 found), 0 "
                                              "refused, 1 copies dropped"),
                               QStringLiteral("more than one square mating at a move: 1")};
        QStringList after;
        for (QString t : {buckleMissed, blackFound, evansMissed, buckleFound})
            after << t.replace(QRegularExpression(QStringLiteral("^game (\\d)")),
                               QStringLiteral("game %1").arg(t.mid(5, 1).toInt() + 2));
        QTest::newRow("bad games on the way")
            << "broken.pgn" << QStringList{} << after
            << QStringList{
                   QStringLiteral("game 1 (Henry Buckle - Anna Nemo\uFFFD[2J): skipped: move 3"),
                   QStringLiteral("game 2: skipped: unreadable PGN tag [White Henry"),
                   QStringLiteral("a broken tag or a move not legal: 2"),
                   QStringLiteral("6 games read")};
    }
    void matesOfTheGames()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, options);
        QFETCH(QStringList, tests);
        QFETCH(QStringList, said);
        QTemporaryDir home;
        const Run r = run(home.path(), kMyGames,
                          QStringList{QStringLiteral("mine"), kFixtures + file,
                                      QStringLiteral("--jobs"), QStringLiteral("2")} +
                              options);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QString folder = home.filePath(QStringLiteral("quorvane/mine"));
        QCOMPARE(manifestSummary(folder), tests);
        QCOMPARE(readAll(folder + QStringLiteral("/cmate.dat")).size(), 459 * tests.size());
        QCOMPARE(storedMoves(folder).size(), tests.size());
        for (const QString& s : said) QVERIFY2(r.err.contains(s), qPrintable(r.err));
    }

    // Each test keeps its side and the move played before it in the game,
    // on the stored board: black's 11... Bxd1 before white's mate, and
    // white's 18. Qe3 (d3-e3) before black's, mirrored to rank 6.
    void theMoveBeforeInTheGame()
    {
        QTemporaryDir home;
        const Run r = run(home.path(), kMyGames,
                          {QStringLiteral("mine"), kFixtures + QStringLiteral("before.pgn")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QList<QByteArray> lines =
            readAll(home.filePath(QStringLiteral("quorvane/mine/manifest.tsv"))).split('\n');
        QVERIFY(lines.size() >= 2);
        QVERIFY(lines[0].endsWith("\tbefore=4714 "
                                  "r**qc**rppp**ppp***p******bKp*B***Pkk*b****P****PP**KPPPR**QCB*R"));
        QVERIFY(lines[1].endsWith("\tside=black\tbefore=6465 "
                                  "**cr****ppp**ppp*q**********p*******P*b****Q****P**K*PPP****CB*R"));
    }

    // The solution stored is the one shortest mate of the position, white
    // to move: for black's mate, the mirror of the moves black had.
    void solutionsAreTheMates()
    {
        QTemporaryDir home;
        const Run r = run(home.path(), kMyGames,
                          {QStringLiteral("mine"), kFixtures + QStringLiteral("games.pgn")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QStringList moves = storedMoves(home.filePath(QStringLiteral("quorvane/mine")));
        QCOMPARE(moves.size(), 4);
        // 12. Nf6+ gxf6 13. Bxf7#
        QCOMPARE(moves[0], QStringLiteral("5466 7766 4376"));
        // 18... Qb1+ 19. Nxb1 Rd1#, mirrored: Qb8+ Nxb8 Rd8#
        QCOMPARE(moves[1], QStringLiteral("3282 7482 1484"));
        // And the collection's listing names each test's game.
        const Run listed =
            run(home.path(), kCollection, {QStringLiteral("--list"), QStringLiteral("mine")});
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(listed.out.split(u'\n').value(1),
                 QStringLiteral("1\t2\tnew\tPaul Morphy - Henry Buckle, Casual game, 2022.06.01: "
                                "18... Qb1+, mate in 2 found\tkeys 1,1"));

        // A manifest written before the keys were counted lists as it did.
        const QString manifest = home.filePath(QStringLiteral("quorvane/mine/manifest.tsv"));
        QByteArray older;
        for (const QByteArray& line : readAll(manifest).split('\n'))
            if (!line.isEmpty()) older += line.split('\t').mid(0, 2 + quorvane::manifest::Keys).join('\t') + '\n';
        QFile file(manifest);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(older);
        file.close();
        QCOMPARE(run(home.path(), kCollection, {QStringLiteral("--list"), QStringLiteral("mine")})
                     .out.split(u'\n')
                     .value(1),
                 QStringLiteral("1\t2\tnew\tPaul Morphy - Henry Buckle, Casual game, 2022.06.01: "
                                "18... Qb1+, mate in 2 found"));
    }

    // One solver or two, the same collection.
    // The same collection whatever the number of jobs; and a command line
    // that still gives the engine's old depth makes it too, told that the
    // depth does nothing now.
    void sameWhateverTheJobs()
    {
        QTemporaryDir one, two, three;
        const QStringList files = {kFixtures + QStringLiteral("games.pgn"),
                                   kFixtures + QStringLiteral("broken.pgn"),
                                   kFixtures + QStringLiteral("games.pgn")};
        QVERIFY(
            run(one.path(), kMyGames,
                QStringList{QStringLiteral("mine"), QStringLiteral("--jobs"), QStringLiteral("1")} +
                    files)
                .exitCode == 0);
        QVERIFY(
            run(two.path(), kMyGames,
                QStringList{QStringLiteral("mine"), QStringLiteral("--jobs"), QStringLiteral("2")} +
                    files)
                .exitCode == 0);
        const Run old = run(three.path(), kMyGames,
                            QStringList{QStringLiteral("mine"), QStringLiteral("--engine-depth"),
                                        QStringLiteral("12")} +
                                files);
        QCOMPARE(old.exitCode, 0);
        QVERIFY(old.err.contains(QLatin1String("--engine-depth has no effect")));
        for (const char* f : {"/quorvane/mine/cmate.dat", "/quorvane/mine/manifest.tsv"}) {
            const QByteArray a = readAll(one.path() + QLatin1String(f));
            QVERIFY(!a.isEmpty());
            QCOMPARE(a, readAll(two.path() + QLatin1String(f)));
            QCOMPARE(a, readAll(three.path() + QLatin1String(f)));
        }
    }

    // What the window reads: progress lines of eleven fields, the shortfall
    // asked about, and "done" with the folder, or nothing made.
    void forTheWindow()
    {
        QTemporaryDir home;
        const QStringList arguments = {
            QStringLiteral("mine"), kFixtures + QStringLiteral("games.pgn"),
            QStringLiteral("--machine"), QStringLiteral("--if-short"), QStringLiteral("ask")};
        Run r = run(home.path(), kMyGames, arguments, "discard\n");
        QCOMPARE(r.exitCode, 1);
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("quorvane/mine"))));
        const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        const QStringList last = lines.value(lines.size() - 2).split(u'\t');
        QCOMPARE(last.size(), 11);
        QCOMPARE(last[0], QStringLiteral("progress"));
        // games read, positions searched, mates found, taken, refused
        QCOMPARE(last.mid(1, 5),
                 (QStringList{QStringLiteral("4"), QStringLiteral("12"), QStringLiteral("4"),
                              QStringLiteral("4"), QStringLiteral("0")}));
        QCOMPARE(last[8], QStringLiteral("2:2/50 3:2/50 4:0/50"));
        QCOMPARE(last[9], last[10]);  // the whole file read
        QVERIFY2(lines.last().startsWith(QStringLiteral("short\tmate in 2: 2 of 50 found")),
                 qPrintable(lines.last()));

        r = run(home.path(), kMyGames, arguments, "keep\n");
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.split(u'\n', Qt::SkipEmptyParts).last(),
                 QStringLiteral("done\t") + home.filePath(QStringLiteral("quorvane/mine")));
    }

    // Stopped halfway, the run leaves no folder: its games come on
    // standard input, which stays open, so it is still at work when it is
    // stopped.
    void stoppedLeavesNothing()
    {
        QTemporaryDir home;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
        p.setProcessEnvironment(env);
        p.start(kMyGames, {QStringLiteral("mine"), QStringLiteral("-"), QStringLiteral("--machine"),
                           QStringLiteral("--jobs"), QStringLiteral("2")});
        QVERIFY(p.waitForStarted());
        p.write(readAll(kFixtures + QStringLiteral("planted.pgn")));
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += p.readAllStandardOutput()).contains("progress"), 60000);
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 128 + SIGTERM);
        QCOMPARE(QDir(home.filePath(QStringLiteral("quorvane")))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // A manifest line named in one line, whichever command wrote it.
    void testSources_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("source");
        QTest::newRow("own game, tags not known")
            << QStringList{"g.pgn",      "game 2", "3", "",      "Jane Doe", "?",    "?",
                           "2023.01.10", "?",      "?", "31...", "Qh4+",     "found"}
            << "Jane Doe - ?, 2023.01.10: 31... Qh4+, mate in 3 found";
        QTest::newRow("puzzle of a game")
            << QStringList{"mates.pgn",   "game 3",       "2",     "",
                           "Paul Morphy", "Duke Isouard", "Paris", "1858.??.??"}
            << "Paul Morphy - Duke Isouard, 1858.??.??";
        QTest::newRow("puzzle without players")
            << QStringList{"puzzles.csv", "puzzle 0a1b2", "2", "1500", "", "", "", ""}
            << "puzzles.csv, puzzle 0a1b2";
        QTest::newRow("control characters of a manifest written before")
            << QStringList{"g.pgn", "game 1", "2", "", "\x1b[31mJos\u00e9\x1b[0m", "Anna\rNemo\x7f"}
            << "\uFFFD[31mJos\u00e9\uFFFD[0m - Anna Nemo\uFFFD";
        // An override would turn the rest of the line around in the window,
        // a line separator break it; a joiner is part of a Persian name.
        QTest::newRow("bidirectional overrides and line separators")
            << QStringList{"g.pgn",
                           "game 1",
                           "2",
                           "",
                           "\u202eJos\u00e9\u2028Roe",
                           "Ali\u2067Nemo",
                           "?",
                           "?",
                           "Blitz\u2029Cup",
                           "?",
                           "7.",
                           "Qh5",
                           "missed",
                           "1,1"}
            << "\uFFFDJos\u00e9 Roe - Ali\uFFFDNemo, Blitz Cup: 7. Qh5, mate in 2 missed";
        QTest::newRow("joiners stay")
            << QStringList{"g.pgn",
                           "game 1",
                           "2",
                           "",
                           "\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645",
                           "?"}
            << "\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645 - ?";
        QTest::newRow("nothing") << QStringList{} << "";
    }
    void testSources()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, source);
        QCOMPARE(quorvane::testSource(fields), source);
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("said");
        QTest::newRow("date") << QStringList{QStringLiteral("--since"), QStringLiteral("May 2023")}
                              << "--since wants a date";
        QTest::newRow("player") << QStringList{QStringLiteral("--player"), QStringLiteral(" ")}
                                << "--player wants a name";
        QTest::newRow("layout") << QStringList{QStringLiteral("--layout"), QStringLiteral("5:3")}
                                << "--layout wants";
        QTest::newRow("jobs") << QStringList{QStringLiteral("--jobs"), QStringLiteral("0")}
                              << "--jobs wants";
        QTest::newRow("keys") << QStringList{QStringLiteral("--keys"), QStringLiteral("all")}
                              << "--keys wants any or unique";
        QTest::newRow("name") << QStringList{QStringLiteral("--replace")} << "";
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--players"), QStringLiteral("x")} << "Unknown option";
    }
    void badArguments()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, said);
        QTemporaryDir home;
        const QString name = said.isEmpty() ? QStringLiteral("cmate.dat") : QStringLiteral("mine");
        const Run r = run(home.path(), kMyGames,
                          QStringList{name, kFixtures + QStringLiteral("games.pgn")} + options);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.startsWith(QStringLiteral("quorvane-mygames: ") + said), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("quorvane/mine"))));
    }
};

QTEST_GUILESS_MAIN(TestMyGames)
#include "tst_mygames.moc"
