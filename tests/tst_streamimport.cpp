// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// Importing large puzzle files: the reader holds a fixed amount whatever
// the input's size, bad rows are counted with their reason and the run goes
// on, the filters and the layout choose the puzzles, the progress tells the
// time left from the share of the file read, a collection appears whole or
// not at all (one build of a name at a time, in a folder it can write), and
// the launcher opens and lists collections.

#include <sys/inotify.h>
#include <unistd.h>
#include <zstd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "import/bytesource.h"
#include "import/choice.h"
#include "import/importer.h"
#include "import/puzzlesource.h"
#include "store/database.h"
#include "store/testsources.h"
#include "support/process.h"
#include "support/puzzlerows.h"
#include "support/readonly.h"

using namespace quorvane::import;

namespace {

// The programs under test are run from the build tree, found through paths set at compile time, so
// an installed copy on the PATH is not tested by mistake.
const QString kBin = QStringLiteral(QUORVANE_BINARY_DIR);
const QString kImporter = kBin + QStringLiteral("/tools/import/quorvane-import");
const QString kCollection = kBin + QStringLiteral("/tools/import/quorvane-collection");
const QString kBuilder = kBin + QStringLiteral("/tools/quorvane-build");
const QString kLauncher = kBin + QStringLiteral("/desktop/quorvane-launch");
const QString kGenerator = QStringLiteral(QUORVANE_SOURCE_DIR "/bench/gen-puzzles");

const QByteArray kHeader =
    "PuzzleId,FEN,Moves,Rating,RatingDeviation,Popularity,NbPlays,Themes,GameUrl,OpeningTags\n";
const QByteArray kFen = quorvane::test::backRankFen(0);
// A row of the generated kind: a legal line that ends in mate in `depth`,
// in a position of the id's own (the first id given has kFen's).
QByteArray row(const QByteArray& id, int depth, int rating = 1500)
{
    static const char* lines[] = {"", "g8h8 a1a8", "g8h8 g1g2 h8g8 a1a8",
                                  "g8h8 g1g2 h8g8 g2g3 g8h8 a1a8",
                                  "g8h8 g1g2 h8g8 g2g3 g8h8 g3g4 h8g8 a1a8"};
    static QHash<QByteArray, int> positions;
    const int position = positions.value(id, int(positions.size()));
    positions.insert(id, position);
    return id + ',' + quorvane::test::backRankFen(position) + ',' + lines[depth] + ',' +
           QByteArray::number(rating) + ",80,90,1000,mate mateIn" + QByteArray::number(depth) +
           ",https://example.org/" + id + ",\n";
}

QByteArray generated(int rows)
{
    return quorvane::test::runProcess(QStringLiteral("python3"),
                                      {kGenerator, QString::number(rows)},
                                      quorvane::test::ProcessSetup().within(60000))
        .output;
}

// Rows of every depth with ratings spread out; `padding` bytes of opening
// tags make each row longer.
QByteArray manyRows(int rows, int padding = 0)
{
    // The depth goes round 1, 2, 3, 4 and the rating rises by 37 a row, wrapping within 600 to
    // 2799: row 59 has 600 + 2183 = 2783, row 60 has 600 + 20 = 620. A rating filter of 0-1
    // therefore takes none of them.
    QByteArray text = kHeader;
    // About 160 bytes a row besides the padding, reserved at once so that the text is not copied
    // again and again as it grows.
    text.reserve(rows * (160 + padding));
    const QByteArray pad(padding, 'x');
    for (int i = 0; i < rows; ++i)
        text += row("g" + QByteArray::number(i, 16), 1 + i % 4, 600 + (i * 37) % 2200).chopped(1) +
                pad + '\n';
    return text;
}

// Makes one zstd frame in memory. The buffer starts at the library's worst-case size, so input
// that does not shrink still fits.
QByteArray compressed(const QByteArray& bytes)
{
    QByteArray out(qsizetype(ZSTD_compressBound(size_t(bytes.size()))), '\0');
    // The call returns the bytes it wrote, and the buffer is cut to that. Without the cut its
    // unused tail would follow the frame as junk, which the reader is expected to report as
    // corrupt input.
    out.resize(qsizetype(
        ZSTD_compress(out.data(), size_t(out.size()), bytes.constData(), size_t(bytes.size()), 3)));
    return out;
}

using Run = quorvane::test::ProcessRun;

Run run(const QString& program, const QStringList& arguments, const QByteArray& input = {},
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    return quorvane::test::runProcess(
        program, arguments, quorvane::test::ProcessSetup().withEnvironment(env).withInput(input));
}

QProcessEnvironment dataHome(const QString& folder)
{
    return quorvane::test::environmentWith(QStringLiteral("XDG_DATA_HOME"), folder);
}

}  // namespace

class TestStreamImport : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this first and skips the other tests if it fails. A tool that was not built is
    // thus reported once, and not as an exit code of -1 in test after test.
    void initTestCase()
    {
        QVERIFY(QFileInfo(kImporter).isExecutable());
        QVERIFY(QFileInfo(kCollection).isExecutable());
    }

    // Whatever the input's size, plain or compressed, the reader holds its
    // two buffers and one line, and hands out every line.
    void readerHoldsAFixedAmount_data()
    {
        // The same bound is checked for 2,000 and for 50,000 rows, so a reader whose memory grows
        // with the input fails on the larger ones. The compressed row checks that unpacking does
        // not hold the whole text either.
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("zstd");
        QTest::newRow("2,000 rows") << 2000 << false;
        QTest::newRow("50,000 rows") << 50000 << false;
        QTest::newRow("50,000 rows, .zst") << 50000 << true;
    }
    void readerHoldsAFixedAmount()
    {
        QFETCH(int, rows);
        QFETCH(bool, zstd);
        const QByteArray text = manyRows(rows);
        // The source is declared before the stream that reads from it, so it is destroyed after
        // the stream.
        const auto source = ByteSource::fromBuffer(zstd ? compressed(text) : text);
        PuzzleStream stream(*source);
        SourcePuzzle puzzle;
        // Counts the rows that came without a read error, so the comparison below fails for a lost
        // row as well as for one handed out as unreadable.
        qint64 read = 0;
        while (stream.next(&puzzle)) read += puzzle.readError.isEmpty();
        // The loop ends in the same way at the end of the input and on a failure; the empty error
        // text tells that it was the end.
        QCOMPARE(stream.error(), QString());
        QCOMPARE(read, rows);
        // mostHeld() is the peak over the whole run. The bound contains no term for the number of
        // rows.
        QVERIFY2(source->mostHeld() <= 2 * ByteSource::kChunk + ByteSource::kMaxLine,
                 qPrintable(QString::number(source->mostHeld())));
    }

    // The whole importer on an input larger than its memory bound, read
    // from a pipe: its peak resident size, watched while it runs, stays
    // under 64 MiB.
    void importerStaysUnder64MiB()
    {
        QTemporaryDir dir;
        const QString input = dir.filePath(QStringLiteral("big.csv"));
        {
            QFile file(input);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Written in four blocks, so the test itself never builds the whole text in memory.
            // Blocks after the first drop the header, which would otherwise be read as three more
            // rows and spoil the count of 200,000 below.
            for (int block = 0; block < 4; ++block)
                file.write(manyRows(50000, 300).mid(block ? kHeader.size() : 0));
        }
        // Guards the meaning of the test: an importer that loaded this file whole would have to
        // exceed the 64 MiB limit checked at the end.
        QVERIFY(QFileInfo(input).size() > 64 * 1024 * 1024);

        QProcess p;
        p.setStandardInputFile(input);
        // The lowest rating in the file is 600, so the range 0-1 refuses each row. The peak is
        // then that of reading and parsing alone, with no chosen puzzles added to it.
        p.start(kImporter, {QStringLiteral("--no-proof"), QStringLiteral("--rating"),
                            QStringLiteral("0-1"), QStringLiteral("-o"),
                            dir.filePath(QStringLiteral("cmate.dat")), QStringLiteral("-")});
        QVERIFY(p.waitForStarted());
        const QString status = QStringLiteral("/proc/%1/status").arg(p.processId());
        qint64 peakKiB = 0;
        // Looks at the process every 20 ms until it ends. VmHWM is the kernel's own high-water
        // mark, so a peak between two looks still shows in the next one; only growth after the
        // last look is missed.
        while (!p.waitForFinished(20)) {
            QFile f(status);
            // The status file can be gone, or lack the VmHWM line, when the process ends between
            // the wait and this read. Such a look is passed over and the peak so far stands.
            if (!f.open(QIODevice::ReadOnly)) continue;
            static const QRegularExpression hwm(QStringLiteral("VmHWM:\\s+(\\d+) kB"));
            const auto m = hwm.match(QString::fromLatin1(f.readAll()));
            if (m.hasMatch()) peakKiB = qMax(peakKiB, m.captured(1).toLongLong());
        }
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // 4 blocks of 50,000 rows: the importer read to the end, so the peak covers the whole file
        // and not an early stop.
        QVERIFY2(err.contains(QStringLiteral("200,000 rows read, 0 taken")), qPrintable(err));
        // At least one look must have succeeded, or a peak of 0 would pass the limit below without
        // anything having been measured.
        QVERIFY(peakKiB > 0);
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer's shadow memory and quarantine make the resident
        // size of the importer meaningless.
        QSKIP("the importer's resident size is not checked in a sanitizer build");
#endif
        // The kernel gives the figure in units of 1024 bytes, so 64 MiB is 64 * 1024 = 65536 of
        // them.
        QVERIFY2(peakKiB < 64 * 1024, qPrintable(QString::number(peakKiB)));
    }

    // Each bad row is refused with its reason, and the good row after it
    // is still taken.
    void badInput_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("taken");
        const QByteArray good = row("ok", 2);
        QTest::newRow("byte-order mark, CRLF")
            << "\xEF\xBB\xBF" + QByteArray(kHeader + good).replace("\n", "\r\n") << QString() << 1;
        QTest::newRow("columns found by name")
            << "Moves,Themes,FEN,PuzzleId\n\"g8h8 g1g2 h8g8 a1a8\",mateIn2," + kFen + ",q1\n"
            << QString() << 1;
        QTest::newRow("quoted fields") << kHeader + "\"q,1\",\"" + kFen +
                                              "\",\"g8h8 g1g2 h8g8 a1a8\",1500,80,90,10,\"mate, "
                                              "mateIn2\",u,\n"
                                       << QString() << 1;
        QTest::newRow("line break in quotes")
            << kHeader + "q1," + kFen + ",g8h8 g1g2 h8g8 a1a8,1500,80,90,10,\"mate\nmateIn2\",u,\n"
            << QString() << 1;
        QTest::newRow("too few fields") << kHeader + "q1," + kFen + "\n" + good
                                        << "puzzle q1: refused: the row has 2 fields" << 1;
        QTest::newRow("too many fields") << kHeader + row("q1", 2).replace("\n", ",x,y\n") + good
                                         << "more than the header's 10" << 1;
        QTest::newRow("quote not closed")
            << kHeader + "q1,\"" + kFen + ",g8h8\n" + good << "a quoted field is not closed" << 0;
        QTest::newRow("rating not a number")
            << kHeader + row("q1", 2, 0).replace(",0,", ",high,") + good
            << "the Rating field \"high\" is not a number" << 1;
        QTest::newRow("illegal FEN") << kHeader + row("q1", 2).replace("R5K1", "R5K") + good
                                     << "puzzle q1: refused: illegal FEN" << 1;
        QTest::newRow("illegal move")
            << kHeader + row("q1", 2).replace("a1a8", "a1b7") + good
            << "puzzle q1: refused: move 4 of the solution: illegal move" << 1;
        QTest::newRow("binary bytes in a row")
            << kHeader + QByteArray("q1,\0\x01\xff,x\n", 9) + good << "binary bytes" << 1;
        QTest::newRow("overlong row") << kHeader + "q1," + QByteArray(100000, 'a') + "\n" + good
                                      << "the row is longer than 65536 bytes" << 1;
        QTest::newRow("binary junk file") << QByteArray(
                                                 "\x7f"
                                                 "ELF\x02\x01\x01\0\0\0",
                                                 10)
                                          << "neither PGN nor puzzle CSV" << 0;
        QTest::newRow("empty file") << QByteArray() << "the file is empty" << 0;
        QTest::newRow("truncated .zst") << [&] {
            const QByteArray whole = compressed(kHeader + good + generated(3000));
            return whole.left(whole.size() / 2);
        }() << "it is truncated" << -1;
        QTest::newRow("junk after the .zst frame")
            << compressed(kHeader + good + generated(3000)) + "not a frame at all"
            << "compressed input is corrupt" << -1;
        QTest::newRow("PGN game without FEN")
            << QByteArray(
                   "[Event \"x\"]\n\n1. e4 e5 *\n\n[Event \"y\"]\n[FEN \"6k1/5ppp/8/8/8/8/8/R5K1 w "
                   "- - 0 1\"]\n\n"
                   "1. Kg2 Kh8 2. Ra8# *\n")
            << "game 1: refused: the game has no FEN tag" << 1;
        // Moves on one line are PGN as well: a game within the game limit is
        // read whatever its lines' length.
        const auto pgnGame = [](int comment) {
            return "[FEN \"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\"]\n\n{" + QByteArray(comment, 'c') +
                   "} 1. Kg2 Kh8 2. Ra8# *\n\n";
        };
        QTest::newRow("PGN game on one line over 64 KiB") << pgnGame(100000) << QString() << 1;
        QTest::newRow("PGN game on one line over 256 KiB")
            << pgnGame(300000) + pgnGame(0)
            << "game 1: refused: the game is longer than 262144 bytes" << 1;
    }
    void badInput()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QFETCH(int, taken);
        QTemporaryDir dir;
        QFile input(dir.filePath(QStringLiteral("input")));
        QVERIFY(input.open(QIODevice::WriteOnly));
        input.write(bytes);
        input.close();
        const Run r = run(kImporter, {QStringLiteral("--no-proof"), QStringLiteral("-o"),
                                      dir.filePath(QStringLiteral("cmate.dat")), input.fileName()});
        if (!reason.isEmpty()) QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        const QRegularExpression totals(QStringLiteral("rows read, ([\\d,]+) taken"));
        const auto match = totals.match(r.err);
        QVERIFY2(match.hasMatch(), qPrintable(r.err));
        const int count = match.captured(1).remove(u',').toInt();
        if (taken >= 0)
            QCOMPARE(count, taken);
        else
            QVERIFY(count > 0);  // the rows before the damage
        QCOMPARE(r.exitCode, count ? 0 : 1);
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("cmate.dat"))).size(), qint64(count) * 459);
    }

    // A wrong command line ends with status 2 and says what is wrong,
    // before anything is read or made.
    void wrongCommandLine_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        QTest::newRow("import, unknown option") << kImporter << QStringList{"--quite", "-"}
                                                << "quorvane-import: Unknown option 'quite'";
        QTest::newRow("import, no file")
            << kImporter << QStringList{"--quiet"} << "quorvane-import: no input files";
        QTest::newRow("import, --max")
            << kImporter << QStringList{"--max", "0", "-"} << "quorvane-import: --max wants";
        QTest::newRow("collection, unknown option")
            << kCollection << QStringList{"--lits"} << "quorvane-collection: Unknown option 'lits'";
        QTest::newRow("collection, no file")
            << kCollection << QStringList{"mine"} << "quorvane-collection: give a name";
        QTest::newRow("collection, name")
            << kCollection << QStringList{"../mine", "-"} << "quorvane-collection: A name is";
    }
    void wrongCommandLine()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        QTemporaryDir home;
        const Run r = run(program, arguments, kHeader + row("a", 2), dataHome(home.path()));
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.startsWith(said), qPrintable(r.err));
        QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // Text from the games (tags, ids) reaches the manifest and the listing
    // with its letters as they are, and with no control character that a
    // terminal would run or that would break the manifest's lines apart.
    void outsideTextIsShownInert()
    {
        QTemporaryDir home;
        const auto env = dataHome(home.path());
        const QByteArray pgn =
            "[White \"\x1b]0;owned\x07M\xc3\xbcller\x1b[2J\"]\n"
            "[Black \"\xe5\xbc\xa0\xe4\xbc\x9f\x7f\xc2\x9b"
            "31m\"]\n"
            "[Site \"a\tb\"]\n"
            "[FEN \"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\"]\n\n1. Kg2 Kh8 2. Ra8# *\n";
        QCOMPARE(run(kCollection,
                     {QStringLiteral("--no-proof"), QStringLiteral("mine"), QStringLiteral("-")},
                     pgn, env)
                     .exitCode,
                 0);
        QFile manifest(home.filePath(QStringLiteral("quorvane/mine/manifest.tsv")));
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(manifest.readAll());
        QCOMPARE(text.count(u'\n'), 1);
        QCOMPARE(text.count(u'\t'), 9);
        const QString list =
            run(kCollection, {QStringLiteral("--list"), QStringLiteral("mine")}, {}, env).out;
        for (const QString& shown : {text, list})
            for (QChar c : shown)
                QVERIFY2(c == u'\t' || c == u'\n' || c.category() != QChar::Other_Control,
                         qPrintable(QString::number(c.unicode(), 16)));
        QCOMPARE(list, QStringLiteral("1\t1\tnew\t\uFFFD]0;owned\uFFFDM\u00fcller\uFFFD[2J - "
                                      "\u5f20\u4f1f\uFFFD\uFFFD31m\n"));
    }

    // A puzzle of the public file keeps its id, rating and themes in the
    // manifest; the themes come last, after the fields of own games.
    void manifestKeepsThemes()
    {
        QTemporaryDir home;
        const auto env = dataHome(home.path());
        QCOMPARE(run(kCollection,
                     {QStringLiteral("--no-proof"), QStringLiteral("mine"), QStringLiteral("-")},
                     kHeader + row("a1b2", 2, 1620), env)
                     .exitCode,
                 0);
        const auto lines = quorvane::readManifest(home.filePath(QStringLiteral("quorvane/mine")));
        QCOMPARE(lines.size(), 1);
        const QStringList fields = lines.value({1, 1});
        // Up to the themes: a line not proven has no keys counted.
        QCOMPARE(fields.size(), quorvane::manifest::Themes + 1);
        QCOMPARE(fields[quorvane::manifest::Place], QStringLiteral("puzzle a1b2"));
        QCOMPARE(fields[quorvane::manifest::Rating], QStringLiteral("1620"));
        QCOMPARE(fields[quorvane::manifest::Themes], QStringLiteral("mate mateIn2"));
        QCOMPARE(fields[quorvane::manifest::MoveNumber], QString());
    }

    void filters_data()
    {
        // The refusal is the name of the filter that turns the puzzle away, or empty if it passes.
        // Both theme options answer with "themes".
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal");
        // The puzzle: rating 1500, popularity 90, 1000 plays, themes mate mateIn2 short.
        QTest::newRow("rating inside") << "rating"
                                       << "1200-1600"
                                       << "";
        // This value and the next lie one point to either side of the puzzle's rating of 1500, and
        // each leaves the other end of the range open. The popularity rows likewise use 90 and 91,
        // which shows that the limit itself is accepted.
        QTest::newRow("rating above") << "rating"
                                      << "1501-"
                                      << "rating";
        QTest::newRow("rating below") << "rating"
                                      << "-1499"
                                      << "rating";
        QTest::newRow("popularity") << "min-popularity"
                                    << "91"
                                    << "popularity";
        QTest::newRow("popularity met") << "min-popularity"
                                        << "90"
                                        << "";
        QTest::newRow("plays") << "min-plays"
                               << "1001"
                               << "plays";
        QTest::newRow("all themes") << "themes"
                                    << "mate,short"
                                    << "";
        QTest::newRow("all themes, one lacking") << "themes"
                                                 << "mate,fork"
                                                 << "themes";
        QTest::newRow("any theme") << "any-theme"
                                   << "fork,short"
                                   << "";
        QTest::newRow("any theme, none") << "any-theme"
                                         << "fork,pin"
                                         << "themes";
        QTest::newRow("depth") << "depth"
                               << "3-4"
                               << "depth";
        QTest::newRow("depth met") << "depth"
                                   << "2"
                                   << "";
    }
    void filters()
    {
        QFETCH(QString, option);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        SourcePuzzle p;
        p.rating = 1500;
        p.popularity = 90;
        p.plays = 1000;
        p.themes = QStringList{"mate", "mateIn2", "short"};
        p.statedDepth = 2;
        // One option is set per row and the others keep their defaults, so a refusal can come only
        // from the option under test.
        PuzzleFilter f;
        const QStringList list = value.split(u',');
        if (option == u"rating") QVERIFY(parseRange(value, &f.minRating, &f.maxRating));
        if (option == u"min-popularity") f.minPopularity = value.toInt();
        if (option == u"min-plays") f.minPlays = value.toInt();
        if (option == u"themes") f.allThemes = list;
        if (option == u"any-theme") f.anyThemes = list;
        if (option == u"depth") {
            // The depth limits are plain integers, while parseRange() fills optional ones, hence
            // the detour. Reading both without a check needs a value that sets both ends: "3-4"
            // does, and so does "2", which gives 2 and 2.
            std::optional<int> low, high;
            QVERIFY(parseRange(value, &low, &high));
            f.minDepth = *low;
            f.maxDepth = *high;
        }
        QCOMPARE(f.refusal(p), refusal);
        // A puzzle without the column is refused by a filter on it.
        if (option == u"rating" && refusal.isEmpty()) {
            // The row with the range 1200-1600 gets here: the same puzzle that has just passed is
            // refused once its rating is missing.
            p.rating.reset();
            QCOMPARE(f.refusal(p), QStringLiteral("rating"));
        }
    }

    void rangesAndLayouts()
    {
        std::optional<int> low, high;
        QVERIFY(!parseRange(QStringLiteral("abc"), &low, &high));
        QVERIFY(!parseRange(QStringLiteral("-"), &low, &high));
        // An open end leaves its optional empty, so "1200-" sets the low limit and no high one. A
        // dash with no number on either side is no range at all.
        QVERIFY(parseRange(QStringLiteral("1200-"), &low, &high) && *low == 1200 && !high);
        QVERIFY(Layout::parse(QStringLiteral("2:5,3:5,4:5")));
        // A layout lists depth:books and a book holds ten tests, so 2:4 wants 4 * 10 = 40 mates in
        // 2.
        QCOMPARE(Layout::parse(QStringLiteral("1:3,2:4"))->wanted(2), 40);
        // In turn: sixteen books where fifteen are accepted above, depth 5, a depth with no books,
        // the same depth twice, text that is no layout, and an empty one.
        for (const char* bad : {"2:5,3:5,4:6", "5:1", "2:0", "2:5,2:5", "x", ""})
            QVERIFY2(!Layout::parse(QString::fromLatin1(bad)), bad);
    }

    // The manifest says which side a puzzle had to move and the opponent's
    // move before it, on the stored board: the CSV's first move, black's
    // g8h8 before white's mate, and white's g1h1 before black's, mirrored
    // into the same stored move; and a PGN line that white's Kg1 starts
    // before black's mate.
    void manifestKeepsTheSideAndTheMoveBefore()
    {
        QTemporaryDir dir;
        const QString manifest = dir.filePath(QStringLiteral("manifest.tsv"));
        const Run r = run(
            kImporter,
            {QStringLiteral("--no-proof"), QStringLiteral("--quiet"), QStringLiteral("--manifest"),
             manifest, QStringLiteral("-o"), dir.filePath(QStringLiteral("cmate.dat")),
             QStringLiteral("-"),
             QStringLiteral(QUORVANE_SOURCE_DIR "/tests/fixtures/import/puzzles.csv")},
            "[FEN \"r5k1/8/8/8/8/8/5PPP/7K w - - 0 1\"]\n\n1. Kg1 Ra1# *\n\n"
            "[FEN \"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1\"]\n\n1... Ra1# *\n");
        QCOMPARE(r.exitCode, 0);
        QFile file(manifest);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0].section(u'\t', -2), QStringLiteral("side=black\tbefore=8887 r*****c*") +
                                                  QString(40, u'*') +
                                                  QStringLiteral("*****PPP*******C"));
        // The same position with black to move and nothing before it is a
        // copy of the first: the second line is the CSV's first puzzle.
        const QString before = QStringLiteral("before=8788 r*****c*") + QString(40, u'*') +
                               QStringLiteral("*****PPP******C*");
        QCOMPARE(lines[1].section(u'\t', -1), before);
        QCOMPARE(lines[2].section(u'\t', -2), QStringLiteral("side=black\t") + before);
    }

    // The bundled layout: 50 mates in 2, then 50 in 3, then 50 in 4, each
    // easiest first; reading stops once the books are full.
    void layoutFillsTheBooksAndStops()
    {
        QTemporaryDir dir;
        const QString manifest = dir.filePath(QStringLiteral("manifest.tsv"));
        // Far more rows are offered than the 150 needed, so that stopping early can be told from
        // reaching the end of the input.
        const Run r = run(
            kImporter,
            {QStringLiteral("--no-proof"), QStringLiteral("--layout"), QStringLiteral("bundled"),
             QStringLiteral("--quiet"), QStringLiteral("--manifest"), manifest,
             QStringLiteral("-o"), dir.filePath(QStringLiteral("cmate.dat")), QStringLiteral("-")},
            generated(20000));
        QCOMPARE(r.exitCode, 0);
        const QRegularExpression rows(QStringLiteral("([\\d,]+) rows read, 150 taken"));
        const auto match = rows.match(r.err);
        QVERIFY2(match.hasMatch(), qPrintable(r.err));
        // 20,000 rows were offered. Fewer than 1,000 read shows that the importer stopped when its
        // last book was full.
        QVERIFY(match.captured(1).remove(u',').toInt() < 1000);
        QFile file(manifest);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 150);
        for (int i = 0; i < 150; ++i) {
            const QStringList f = lines[i].split(u'\t');
            QCOMPARE(f[0].toInt(), 1 + i / 10);
            QCOMPARE(f[1].toInt(), 1 + i % 10);
            QCOMPARE(f[4].toInt(), 2 + i / 50);
            if (i % 50) QVERIFY(lines[i - 1].split(u'\t')[5].toInt() <= f[5].toInt());
        }
    }

    // Thirteen puzzles, imported and built: the last book, of three, holds
    // puzzles 11 to 13 in the importer's order as tests 1 to 3, as the
    // manifest says, whether the puzzles were written as they were taken or
    // sorted into a layout that fell short.
    void shortLastBookKeepsTheImportersOrder_data()
    {
        QTest::addColumn<QStringList>("choice");
        QTest::newRow("as taken") << QStringList{QStringLiteral("--max"), QStringLiteral("13")};
        QTest::newRow("layout short")
            << QStringList{QStringLiteral("--layout"), QStringLiteral("1:2")};
    }
    void shortLastBookKeepsTheImportersOrder()
    {
        QFETCH(QStringList, choice);
        // Thirteen mates in one, told apart by where white's king stands,
        // easiest first.
        QByteArray input = kHeader;
        QList<int> kings;  // the king's square, counted from a1 = 0
        for (int i = 0; i < 13; ++i) {
            const int square = i < 6 ? 2 + i : 8 + 1 + (i - 6);
            kings << square;
            QByteArray rank1 = "R7", rank2 = "8";
            if (square < 8)
                rank1 = "R" + QByteArray::number(square - 1) + "K" +
                        (square < 7 ? QByteArray::number(7 - square) : QByteArray());
            else
                rank2 = QByteArray::number(square - 8) + "K" +
                        (square < 15 ? QByteArray::number(15 - square) : QByteArray());
            const QByteArray fen = "6k1/5ppp/8/8/8/8/" + rank2 + "/" + rank1 + " b - - 0 1";
            input += "p" + QByteArray::number(i) + "," + fen + ",g8h8 a1a8," +
                     QByteArray::number(1000 + i) + ",80,90,1000,mate mateIn1,,\n";
        }
        QTemporaryDir dir;
        const QString manifest = dir.filePath(QStringLiteral("manifest.tsv"));
        Run r = run(kImporter,
                    QStringList{QStringLiteral("--no-proof"), QStringLiteral("--quiet"),
                                QStringLiteral("--manifest"), manifest, QStringLiteral("-o"),
                                dir.filePath(QStringLiteral("cmate.dat"))} +
                        choice + QStringList{QStringLiteral("-")},
                    input);
        QCOMPARE(r.exitCode, 0);
        const Run build = quorvane::test::runProcess(
            kBuilder, {}, quorvane::test::ProcessSetup().inFolder(dir.path()).within(60000));
        QVERIFY(build.finished);
        QCOMPARE(build.exitCode, 0);

        QFile file(manifest);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 13);
        quorvane::Connection c;
        c.open(QStringLiteral("Data Source=%1;").arg(dir.filePath(QStringLiteral("Quorbase.mdb"))));
        quorvane::RecordSet rows;
        rows.open(QStringLiteral("select Book, Puzzle, Board from Games"), c);
        QCOMPARE(rows.rowCount(), 13);
        QMap<QPair<int, int>, int> kingAt;
        for (rows.moveFirst(); !rows.eof(); rows.moveNext())
            kingAt[{rows.field(QStringLiteral("Book")).toInt(),
                    rows.field(QStringLiteral("Puzzle")).toInt()}] =
                int(rows.field(QStringLiteral("Board")).indexOf(u'c'));
        for (int i = 0; i < 13; ++i) {
            const QStringList f = lines[i].split(u'\t');
            QCOMPARE(f[3], QStringLiteral("puzzle p%1").arg(i));
            const QPair<int, int> test{1 + i / 10, 1 + i % 10};
            QCOMPARE((QPair<int, int>{f[0].toInt(), f[1].toInt()}), test);
            QCOMPARE(kingAt.value(test, -1), kings[i]);
        }
    }

    // The output takes the place of an older file in one rename: at no
    // moment is there no cmate.dat.
    void outputReplacesTheOldFileInOneStep()
    {
        QTemporaryDir dir;
        const QString output = dir.filePath(QStringLiteral("cmate.dat"));
        // The file to be replaced must exist before the run, or there would be no moment at which
        // it could go missing.
        QFile old(output);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        // The watch starts before the importer does, so no event is lost. It does not block: the
        // read loop below ends when the queue is empty instead of waiting for another event.
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        // A failed check returns from the test at once, so the descriptor is closed by a guard and
        // not by a call at the end.
        const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
        // The folder is watched and not the file, because a rename puts another file under the
        // same name and a watch on the old one would not show it.
        QVERIFY(inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(),
                                  IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO) >= 0);
        const Run r =
            run(kImporter,
                {QStringLiteral("--no-proof"), QStringLiteral("-o"), output, QStringLiteral("-")},
                kHeader + row("a", 2));
        QCOMPARE(r.exitCode, 0);
        QStringList events;
        // The kernel packs the events one after another into this buffer, and they are read in
        // place, so it needs the alignment of their structure.
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // The name is padded with zero bytes up to event->len; building the QByteArray
                // from the pointer stops at the first of them. Events for the importer's temporary
                // name are passed over.
                if (event->len > 0 && QByteArray(event->name) == "cmate.dat")
                    events << ((event->mask & IN_DELETE)     ? QStringLiteral("deleted")
                               : (event->mask & IN_MOVED_TO) ? QStringLiteral("renamed to")
                                                             : QStringLiteral("renamed from"));
                // Events vary in length: the next one starts after the fixed part and the padded
                // name.
                at += sizeof(inotify_event) + event->len;
            }
        }
        // Exactly one event is right. Removing the old file first would add "deleted", moving it
        // aside would add "renamed from", and writing into it would leave the list empty.
        QCOMPARE(events, QStringList{QStringLiteral("renamed to")});
        QFile written(output);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.size(), 459);
    }

    void layoutSaysWhatIsShort()
    {
        QTemporaryDir dir;
        const Run r = run(
            kImporter,
            {QStringLiteral("--no-proof"), QStringLiteral("--layout"), QStringLiteral("bundled"),
             QStringLiteral("-o"), dir.filePath(QStringLiteral("cmate.dat")), QStringLiteral("-")},
            kHeader + row("a", 2) + row("b", 3) + row("c", 3) + row("d", 1));
        // A layout that falls short is no failure. The mate in 1 is of a depth the layout does not
        // ask for, and each depth asked for is reported against its 5 books of 10 tests, even one
        // with nothing found.
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains(QStringLiteral("short: mate in 2: 1 of 50 found")),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("short: mate in 3: 2 of 50 found")),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("short: mate in 4: 0 of 50 found")),
                 qPrintable(r.err));
    }

    // The importer writes beside its output under a temporary name: a run
    // that takes nothing leaves no file, and the leftover of a run killed
    // outright is removed by the next.
    void importerLeavesNothingHalfMade()
    {
        QTemporaryDir dir;
        const QString output = dir.filePath(QStringLiteral("cmate.dat"));
        // The suffix is a process number, chosen so that no running process can own the file and
        // the importer may clear it.
        QFile leftover(output + QStringLiteral(".partial-4194304"));  // above any pid
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        Run r = run(kImporter, {QStringLiteral("--no-proof"), QStringLiteral("-o"), output,
                                QStringLiteral("-")},
                    kHeader + row("a", 2).replace("a1a8", "a1b7"));
        QCOMPARE(r.exitCode, 1);
        // Hidden files are listed too, so a temporary name that starts with a dot would be
        // noticed. Both this run's own file and the leftover must be gone.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        r = run(kImporter,
                {QStringLiteral("--no-proof"), QStringLiteral("-o"), output, QStringLiteral("-")},
                kHeader + row("a", 2));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("cmate.dat")});
    }

    // A collection is built under a temporary name: killed in the middle it
    // leaves none, the next run clears the leftover, and an existing
    // collection is replaced only when asked.
    void collectionAppearsWhole()
    {
        QTemporaryDir home;
        const auto env = dataHome(home.path());
        const QString data = home.filePath(QStringLiteral("quorvane"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(kCollection,
                {QStringLiteral("--no-proof"), QStringLiteral("mine"), QStringLiteral("-")});
        QVERIFY(p.waitForStarted());
        // The input is left open after one row, so the tool waits for more and stays in the middle
        // of its build until it is killed.
        p.write(kHeader + row("a", 2));
        // Waits until the temporary folder shows. The wait runs the event loop, which also sends
        // the row written above.
        QTRY_VERIFY(!QDir(data)
                         .entryList({QStringLiteral(".partial-*")}, QDir::Dirs | QDir::Hidden)
                         .isEmpty());
        // A killed process cannot clean up, so its temporary folder stays behind for the next run
        // to find. The list must not show it.
        p.kill();
        p.waitForFinished();
        QVERIFY(!QFileInfo::exists(data + QStringLiteral("/mine")));
        QCOMPARE(run(kCollection, {QStringLiteral("--list")}, {}, env).out, QString());

        const QByteArray input = generated(3000);
        Run r = run(kCollection,
                    {QStringLiteral("--no-proof"), QStringLiteral("mine"), QStringLiteral("-")},
                    input, env);
        QCOMPARE(r.exitCode, 0);
        // Hidden entries count here, so this also shows that the killed run's temporary folder is
        // gone.
        QCOMPARE(QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("mine")});
        for (const char* f : {"cmate.dat", "Quorbase.mdb", "manifest.tsv"})
            QVERIFY(QFileInfo::exists(data + QStringLiteral("/mine/") + QLatin1String(f)));

        {
            // Gives the collection a training record: X marks a miss and a blank a solved test.
            // With ten tests in each of the two books, 150 - 20 = 130 stay new. The block ends the
            // connection before the tool opens the file.
            quorvane::Connection c;
            c.openOrCreate(data + QStringLiteral("/mine/Quorbase.mdb"));
            c.execute(QStringLiteral("update Games set Status='X' where Book=1"));
            c.execute(QStringLiteral("update Games set Status=' ' where Book=2"));
        }
        r = run(kCollection,
                {QStringLiteral("--no-proof"), QStringLiteral("mine"), QStringLiteral("-")}, input,
                env);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("--replace")), qPrintable(r.err));
        // The refused run must leave the record as it was. After --replace below, all 150 tests
        // are new again.
        QCOMPARE(run(kCollection, {QStringLiteral("--list")}, {}, env).out,
                 QStringLiteral("mine\t10 solved, 10 missed, 130 new\n"));
        r = run(kCollection,
                {QStringLiteral("--no-proof"), QStringLiteral("--replace"), QStringLiteral("mine"),
                 QStringLiteral("-")},
                input, env);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(run(kCollection, {QStringLiteral("--list")}, {}, env).out,
                 QStringLiteral("mine\t0 solved, 0 missed, 150 new\n"));

        // Terminated, a run removes its own temporary folder.
        p.start(kCollection,
                {QStringLiteral("--no-proof"), QStringLiteral("other"), QStringLiteral("-")});
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY(!QDir(data)
                         .entryList({QStringLiteral(".partial-*")}, QDir::Dirs | QDir::Hidden)
                         .isEmpty());
        // Unlike kill(), this signal can be caught, so the tool itself has to remove the folder;
        // no later run is there to do it.
        p.terminate();
        p.waitForFinished();
        QCOMPARE(QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("mine")});
    }

    // The time left follows the share of the file read, so it falls as the
    // file nears its end, whatever the books do meanwhile (a 442 MB file
    // read at an even pace in 39 s); once the file is read, it follows the
    // lines still with the engines at the rate they have been answered.
    void timeLeftFromBytesAndProofs_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<qint64>("bytesRead");
        QTest::addColumn<qint64>("bytesTotal");
        QTest::addColumn<bool>("readingDone");
        QTest::addColumn<qint64>("proving");
        QTest::addColumn<qint64>("proved");
        QTest::addColumn<double>("provingSeconds");
        QTest::addColumn<double>("left");
        // A 64-bit number, because the size is multiplied by the seconds before it is divided by
        // 39: 442,000,000 * 31 does not fit in 32 bits.
        const qint64 size = 442'000'000;
        // 5/39 of the file took 5 s, so the remaining 34/39 take 34 s at the same pace.
        QTest::newRow("5 s in") << 5.0 << size * 5 / 39 << size << false << 0LL << 0LL << 0.0
                                << 34.0;
        QTest::newRow("31 s in") << 31.0 << size * 31 / 39 << size << false << 0LL << 0LL << 0.0
                                 << 8.0;
        QTest::newRow("at the end") << 39.0 << size << size << false << 0LL << 0LL << 0.0 << 0.0;
        // -1 as the total means that the size is unknown, and -1 as the result that no estimate
        // can be given. The same answer is expected when nothing has been read or no proof
        // answered, as there is no rate to go by.
        QTest::newRow("pipe, size unknown")
            << 5.0 << 1000LL << -1LL << false << 0LL << 0LL << 0.0 << -1.0;
        QTest::newRow("nothing read yet")
            << 0.1 << 0LL << size << false << 0LL << 0LL << 0.0 << -1.0;
        // 12 lines answered in 24 s make 2 s a line, so the 6 still open take 12 s.
        QTest::newRow("proofs left") << 50.0 << size << size << true << 6LL << 12LL << 24.0 << 12.0;
        QTest::newRow("no proof answered yet")
            << 50.0 << size << size << true << 4LL << 0LL << 3.0 << -1.0;
        QTest::newRow("nothing left to prove")
            << 50.0 << size << size << true << 0LL << 9LL << 30.0 << 0.0;
    }
    void timeLeftFromBytesAndProofs()
    {
        ProgressFigures f;
        QFETCH(double, seconds);
        QFETCH(qint64, bytesRead);
        QFETCH(qint64, bytesTotal);
        QFETCH(bool, readingDone);
        QFETCH(qint64, proving);
        QFETCH(qint64, proved);
        QFETCH(double, provingSeconds);
        QFETCH(double, left);
        f.seconds = seconds;
        f.bytesRead = bytesRead;
        f.bytesTotal = bytesTotal;
        f.readingDone = readingDone;
        f.proving = proving;
        f.proved = proved;
        f.provingSeconds = provingSeconds;
        const double got = estimateSecondsLeft(f);
        // The byte counts in the table are rounded down to whole bytes, so the result is compared
        // within a tenth of a second.
        QVERIFY2(qAbs(got - left) < 0.1, qPrintable(QString::number(got)));
    }

    // Good puzzles passed over because their depth is full are not
    // refusals: the progress and the summary count them apart. The
    // progress line carries the bytes read and the file's size.
    void notNeededIsNoRefusal()
    {
        QTemporaryDir home;
        QByteArray csv = kHeader + "bad,not a fen,a1a2,1500,80,90,1000,mateIn2,,\n";
        // Ten of the 15 mates in 2 fill their book and 5 are passed over. They come before the
        // mates in 3, so they are read while that book is still open. With the bad row, 20 taken +
        // 1 refused + 5 not needed = 26 rows.
        for (int i = 0; i < 15; ++i) csv += row("two" + QByteArray::number(i), 2);
        for (int i = 0; i < 10; ++i) csv += row("three" + QByteArray::number(i), 3);
        const QString file = home.filePath(QStringLiteral("p.csv"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(csv);
        }
        const Run r = run(
            kCollection,
            {QStringLiteral("--no-proof"), QStringLiteral("--machine"), QStringLiteral("--layout"),
             QStringLiteral("2:1,3:1"), QStringLiteral("mine"), file},
            {}, dataHome(home.path()));
        QCOMPARE(r.exitCode, 0);
        QStringList last;
        // Each progress line replaces the one before, so the figures checked are the final ones.
        // Field 0 is the word "progress", which shifts the figures by one.
        for (const QString& line : r.out.split(u'\n'))
            if (line.startsWith(QStringLiteral("progress\t"))) last = line.split(u'\t');
        QCOMPARE(last.size(), 10);
        QCOMPARE(last[2], QStringLiteral("20"));  // taken
        QCOMPARE(last[3], QStringLiteral("1"));   // refused: the bad row only
        QCOMPARE(last[8], QString::number(csv.size()));
        // The bytes read may stay below the size, since reading can stop once the books are full.
        QVERIFY(last[7].toLongLong() > 0 && last[7].toLongLong() <= csv.size());
        QVERIFY2(r.err.contains(QStringLiteral("26 rows read, 20 taken, 1 refused")),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("not needed, their depth full: 5")),
                 qPrintable(r.err));
    }

    // A second build of a name that is being built is refused at its start,
    // and the first one goes on to the end.
    void oneBuildOfANameAtATime()
    {
        QTemporaryDir home;
        const auto env = dataHome(home.path());
        const QString data = home.filePath(QStringLiteral("quorvane"));
        const QStringList arguments = {QStringLiteral("--no-proof"), QStringLiteral("--layout"),
                                       QStringLiteral("2:1"), QStringLiteral("mine"),
                                       QStringLiteral("-")};
        QProcess first;
        first.setProcessEnvironment(env);
        first.start(kCollection, arguments);
        QVERIFY(first.waitForStarted());
        QByteArray head = kHeader;
        // Three of the ten rows that the book needs, with the input left open: the first build has
        // to wait and is still under way when the second starts.
        for (int i = 0; i < 3; ++i) head += row("a" + QByteArray::number(i), 2);
        first.write(head);
        // Only once the temporary folder exists has the first build surely begun; a second one
        // started sooner might come first.
        QTRY_VERIFY(!QDir(data)
                         .entryList({QStringLiteral(".partial-*")}, QDir::Dirs | QDir::Hidden)
                         .isEmpty());
        QByteArray all = kHeader;
        for (int i = 0; i < 10; ++i) all += row("b" + QByteArray::number(i), 2);
        // The second build gets a complete and valid input, so the name in use is the one reason
        // left to refuse it.
        const Run second = run(kCollection, arguments, all, env);
        QCOMPARE(second.exitCode, 1);
        QVERIFY2(
            second.err.contains(QStringLiteral("A collection named mine is being made already.")),
            qPrintable(second.err));
        QByteArray rest;
        // The seven rows still missing, a3 to a9. The first build must finish with them as if the
        // second had never run.
        for (int i = 3; i < 10; ++i) rest += row("a" + QByteArray::number(i), 2);
        first.write(rest);
        first.closeWriteChannel();
        QVERIFY(first.waitForFinished(60000));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("mine")});
    }

    // The reservation of a build killed outright, which no handler of its
    // own could remove, is removed by the next listing or build; that of a
    // build still running is kept.
    void killedBuildsReservationIsRemoved_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("listing") << QStringList{"--list"};
        QTest::newRow("build of another name")
            << QStringList{"--no-proof", "--replace", "other", "-"};
    }
    void killedBuildsReservationIsRemoved()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir home;
        const auto env = dataHome(home.path());
        const QString reservation = home.filePath(QStringLiteral("quorvane/.reserved-mine"));
        QProcess killed;
        killed.setProcessEnvironment(env);
        killed.start(kCollection,
                     {QStringLiteral("--no-proof"), QStringLiteral("mine"), QStringLiteral("-")});
        QVERIFY(killed.waitForStarted());
        QTRY_VERIFY(QFileInfo::exists(reservation));
        run(kCollection, arguments, kHeader + row("a", 2), env);
        QVERIFY(QFileInfo::exists(reservation));
        ::kill(pid_t(killed.processId()), SIGKILL);
        QVERIFY(killed.waitForFinished());
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFileInfo::exists(reservation));
        run(kCollection, arguments, kHeader + row("b", 2), env);
        QVERIFY(!QFileInfo::exists(reservation));
    }

    // A data folder that cannot be written is named, with what is wrong, in
    // the user's words, and not by the build's temporary name.
    void readOnlyDataFolderSaysSo()
    {
        QTemporaryDir home;
        const QString data = home.filePath(QStringLiteral("quorvane"));
        // The data folder is made beforehand, so that the tool fails at writing into it and not at
        // creating it.
        QVERIFY(QDir().mkpath(data));
        const QString file = home.filePath(QStringLiteral("p.csv"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(kHeader + row("a", 2));
        }
        // Declared after the temporary folder, so it is destroyed before that folder is removed.
        // Where no such folder can be had, the test is skipped with the reason.
        quorvane::test::ReadOnlyFolder readOnly(data);
        if (!readOnly.ready())
            QSKIP(qPrintable(QStringLiteral("no read-only folder to be had: ") + readOnly.why()));
        const Run r = run(kCollection,
                          {QStringLiteral("--no-proof"), QStringLiteral("--layout"),
                           QStringLiteral("2:1"), QStringLiteral("mine"), file},
                          {}, dataHome(home.path()));
        QCOMPARE(r.exitCode, 1);
        // Two wordings are accepted because a folder can be unwritable in more than one way. The
        // path must be named in either case.
        QVERIFY2(r.err.contains(data) && (r.err.contains(QStringLiteral("read-only")) ||
                                          r.err.contains(QStringLiteral("not allowed"))),
                 qPrintable(r.err));
        QVERIFY2(!r.err.contains(QStringLiteral(".partial")), qPrintable(r.err));
    }

    // The collection's new name is made durable: the data folder is synced
    // after the folder is renamed into place, as strace sees the tool do.
    void nameInPlaceIsSynced()
    {
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty()) QSKIP("strace is not installed");
        QTemporaryDir home;
        const QString data = home.filePath(QStringLiteral("quorvane"));
        const QString file = home.filePath(QStringLiteral("p.csv"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QByteArray csv = kHeader;
            for (int i = 0; i < 10; ++i) csv += row("a" + QByteArray::number(i), 2);
            out.write(csv);
        }
        const QString log = home.filePath(QStringLiteral("trace"));
        // The leak checker of a sanitizer build cannot run under a tracer.
        QProcessEnvironment env = dataHome(home.path());
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        // The trace goes to a file of its own, so the tool's error text stays apart from it. -f
        // follows child processes and threads, and strace passes on the exit code of the program
        // it ran.
        const Run r =
            run(strace,
                {QStringLiteral("-f"), QStringLiteral("-e"),
                 QStringLiteral("trace=openat,renameat2,fsync"), QStringLiteral("-o"), log,
                 kCollection, QStringLiteral("--no-proof"), QStringLiteral("--layout"),
                 QStringLiteral("2:1"), QStringLiteral("mine"), file},
                {}, env);
        // Some systems forbid tracing, as containers often do. That says nothing about the tool,
        // so the test is skipped there.
        if (r.exitCode != 0 && r.err.contains(QStringLiteral("ptrace")))
            QSKIP(qPrintable(QStringLiteral("strace cannot trace here: ") + r.err));
        QCOMPARE(r.exitCode, 0);
        QFile traced(log);
        QVERIFY(traced.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(traced.readAll()).split(u'\n');
        // The closing quote is part of the text looked for, so a path that merely begins with this
        // one does not match.
        const QString renamed = QStringLiteral("\"%1/mine\"").arg(data);
        qsizetype at = -1;
        // Finds the successful rename from a temporary name to the final one; if there are
        // several, the last counts.
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].contains(QStringLiteral("renameat2(")) &&
                lines[i].contains(QStringLiteral("/.partial-")) && lines[i].contains(renamed) &&
                lines[i].contains(QStringLiteral(") = 0")))
                at = i;
        QVERIFY2(at >= 0, "the folder is renamed into place");
        // Captures the folder opened and the descriptor it got. The pattern is not tied to the
        // start of the line, because -f can put a process number there.
        static const QRegularExpression opened(
            QStringLiteral("openat\\(AT_FDCWD, \"(.*)\", O_RDONLY\\|O_DIRECTORY.*\\) = (\\d+)$"));
        static const QRegularExpression synced(QStringLiteral("fsync\\((\\d+)\\) += 0$"));
        QString dataFd;
        bool syncedAfter = false;
        // Looks only at what follows the rename: the data folder must be opened there and that
        // same descriptor synced. If the open returns 7, only an fsync(7) that returns 0 counts; a
        // sync of another folder or file does not.
        for (qsizetype i = at + 1; i < lines.size() && !syncedAfter; ++i) {
            if (const auto m = opened.match(lines[i]); m.hasMatch() && m.captured(1) == data)
                dataFd = m.captured(2);
            if (const auto m = synced.match(lines[i]);
                m.hasMatch() && !dataFd.isEmpty() && m.captured(1) == dataFd)
                syncedAfter = true;
        }
        QVERIFY2(syncedAfter, "the data folder is synced after the rename");
    }

    // The launcher starts the program in the chosen collection's folder, or
    // the bundled one with no name; --list goes to quorvane-collection.
    void launcherChoosesAndLists()
    {
        QTemporaryDir dir;
        const QString bin = dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        // The launcher is run from a folder of its own, beside a small script that takes the place
        // of the real program, so the test sees what would be started without opening a window.
        QVERIFY(QFile::copy(kLauncher, bin + QStringLiteral("/quorvane-launch")));
        QFile(bin + QStringLiteral("/quorvane-launch"))
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QVERIFY(QFile::link(kCollection, bin + QStringLiteral("/quorvane-collection")));
        QFile fake(bin + QStringLiteral("/quorvane"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        // Prints the folder it was started in and its arguments. With no arguments the space
        // between the two remains, hence the blank before the line feed in the expected texts.
        fake.write("#!/bin/sh\necho \"$PWD $*\"\n");
        // The script must be closed before it is run: Linux refuses to execute a file that is
        // still open for writing.
        fake.close();
        fake.setPermissions(fake.permissions() | QFileDevice::ExeOwner);
        const QString data = dir.filePath(QStringLiteral("home/quorvane"));
        QVERIFY(QDir().mkpath(data + QStringLiteral("/mine")));
        {
            quorvane::Connection c;
            // Two databases without tests, one for the collection and one for the bundled puzzles
            // in the data folder itself. This is why the list at the end shows zeros for both.
            c.openOrCreate(data + QStringLiteral("/mine/Quorbase.mdb"));
            c.openOrCreate(data + QStringLiteral("/Quorbase.mdb"));
        }
        auto env = dataHome(dir.filePath(QStringLiteral("home")));
        const QString config = dir.filePath(QStringLiteral("config"));
        // The launcher looks here for the collection opened last, so the remembered choice of the
        // user running the tests plays no part. At this point nothing is remembered.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        const QString launch = bin + QStringLiteral("/quorvane-launch");
        QCOMPARE(run(launch, {QStringLiteral("mine")}, {}, env).out,
                 data + QStringLiteral("/mine \n"));
        QCOMPARE(run(launch, {}, {}, env).out, data + QStringLiteral(" \n"));
        // Without a name, the collection the window opened last, while it
        // exists; an empty line or a name that is gone or not allowed means
        // the bundled puzzles.
        QVERIFY(QDir().mkpath(config + QStringLiteral("/quorvane")));
        // The last name leads to a folder that does exist, data/../quorvane/mine, so it is turned
        // down for its form and not because nothing is there.
        const QList<QPair<QByteArray, QString>> remembered = {{"mine\n", QStringLiteral("/mine")},
                                                              {"\n", QString()},
                                                              {"gone\n", QString()},
                                                              {"../quorvane/mine\n", QString()}};
        for (const auto& [line, folder] : remembered) {
            QFile file(config + QStringLiteral("/quorvane/collection"));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(line);
            file.close();
            QCOMPARE(run(launch, {}, {}, env).out, data + folder + QStringLiteral(" \n"));
        }
        // An argument that starts with dashes is no collection name: it is handed on to the
        // program, which starts with the bundled puzzles.
        QCOMPARE(run(launch, {QStringLiteral("--fullscreen")}, {}, env).out,
                 data + QStringLiteral(" --fullscreen\n"));
        // A name given by the user is treated more strictly than a remembered one: if it is
        // missing or not allowed, the launcher stops with an error and does not fall back on the
        // bundled puzzles.
        for (const char* bad : {"other", "../quorvane", ".partial-1"}) {
            const Run r = run(launch, {QString::fromLatin1(bad)}, {}, env);
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.err.contains(QStringLiteral("no collection")), qPrintable(r.err));
        }
        QCOMPARE(run(launch, {QStringLiteral("--list")}, {}, env).out,
                 QStringLiteral(
                     "(bundled)\t0 solved, 0 missed, 0 new\nmine\t0 solved, 0 missed, 0 new\n"));
    }
};

// Runs without a GUI, so no display is needed. There is still an event loop, which the waits above
// and the writes to running processes depend on.
QTEST_GUILESS_MAIN(TestStreamImport)
#include "tst_streamimport.moc"
