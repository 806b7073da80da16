// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// The bundled collection, read the way a new user gets it: quorvane-build
// turns data/cmate.dat into a fresh Quorbase.mdb, and every puzzle in it is
// replayed through Stockfish, which must accept each move as legal and see
// mate at the end. Our own chess rules are kept out of it on purpose: the
// importer that wrote the file uses them.

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "chess/matesolver.h"
#include "import/puzzleline.h"
#include "support/process.h"
#include "support/testdb.h"

namespace {

const QString kCollection = QStringLiteral(QUORVANE_SOURCE_DIR "/data/cmate.dat");
const QString kBuilder = QStringLiteral(QUORVANE_BINARY_DIR "/tools/quorvane-build");
const QString kStockfish = QStringLiteral("/usr/games/stockfish");

struct StoredPuzzle {
    int book = 0;
    int puzzle = 0;
    QString board;
    QString moves;
};

// A UCI engine asked only about the rules: legal moves (perft 1) and checkers.
class RulesEngine {
public:
    bool start()
    {
        process_.start(kStockfish, {});
        if (!process_.waitForStarted(5000)) return false;
        return !ask("uci", "uciok").isEmpty();
    }
    ~RulesEngine()
    {
        process_.write("quit\n");
        if (!process_.waitForFinished(3000)) process_.kill();
    }
    void setPosition(const QString& fen, const QStringList& moves)
    {
        QByteArray command = "position fen " + fen.toLatin1();
        if (!moves.isEmpty()) command += " moves " + moves.join(u' ').toLatin1();
        process_.write(command + '\n');
    }
    QStringList legalMoves()
    {
        QStringList moves;
        for (const QByteArray& line : ask("go perft 1", "Nodes searched")) {
            const qsizetype colon = line.indexOf(": ");
            if (colon == 4 || colon == 5) moves << QString::fromLatin1(line.left(colon));
        }
        return moves;
    }
    bool inCheck()
    {
        for (const QByteArray& line : ask("d", "Checkers:"))
            if (line.startsWith("Checkers:")) return !line.mid(9).trimmed().isEmpty();
        return false;
    }

private:
    QList<QByteArray> ask(const QByteArray& command, const QByteArray& until)
    {
        process_.write(command + '\n');
        QList<QByteArray> lines;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            while (process_.canReadLine()) {
                lines << process_.readLine().trimmed();
                if (lines.last().startsWith(until)) return lines;
            }
            process_.waitForReadyRead(100);
        }
        return {};
    }
    QProcess process_;
};

// FEN of a board text with white to move; castling is allowed wherever king
// and rook stand at home, since the line may castle.
QString fenOf(const QString& board)
{
    static const QString letters = QStringLiteral("cqrbkpCQRBKP");
    static const QString fenLetters = QStringLiteral("KQRBNPkqrbnp");
    QString fen;
    for (int row = 8; row >= 1; --row) {
        int empty = 0;
        for (int column = 1; column <= 8; ++column) {
            const qsizetype at = letters.indexOf(board.at(8 * (row - 1) + column - 1));
            if (at < 0) {
                ++empty;
                continue;
            }
            if (empty) fen += QString::number(empty);
            empty = 0;
            fen += fenLetters.at(at);
        }
        if (empty) fen += QString::number(empty);
        if (row > 1) fen += u'/';
    }
    QString rights;
    if (board.at(4) == u'c' && board.at(7) == u'r') rights += u'K';
    if (board.at(4) == u'c' && board.at(0) == u'r') rights += u'Q';
    if (board.at(60) == u'C' && board.at(63) == u'R') rights += u'k';
    if (board.at(60) == u'C' && board.at(56) == u'R') rights += u'q';
    return fen + QStringLiteral(" w %1 - 0 1").arg(rights.isEmpty() ? QStringLiteral("-") : rights);
}

QString square(int row, int column)
{
    return QString(QChar(u'a' + column - 1)) + QChar(u'0' + row);
}

// The line of a moves text as UCI moves: a castling king's entry and the
// rook's entry after it make one move, and a white pawn reaching row 8 is
// a queen, as the trainer plays them. Empty with *error set when the text
// is not a line the trainer can play.
QStringList uciLine(const QString& board, const QString& moves, int* whiteMoves, QString* error)
{
    QString cells = board;
    QStringList line;
    *whiteMoves = 0;
    for (int i = 0, ply = 0;; ++i, ++ply) {
        const QString entry = moves.mid(5 * i, 4).trimmed();
        if (entry.isEmpty() || entry == u"0") break;
        if (entry.size() != 4) {
            *error = QStringLiteral("entry %1 \"%2\" is no move").arg(i + 1).arg(entry);
            return {};
        }
        const int r1 = entry[0].digitValue(), c1 = entry[1].digitValue();
        const int r2 = entry[2].digitValue(), c2 = entry[3].digitValue();
        const QChar piece = cells.at(8 * (r1 - 1) + c1 - 1);
        cells[8 * (r1 - 1) + c1 - 1] = u'*';
        cells[8 * (r2 - 1) + c2 - 1] = piece;
        QString uci = square(r1, c1) + square(r2, c2);
        if (ply % 2 == 0) {
            ++*whiteMoves;
            if (piece == u'p' && r2 == 8) uci += u'q';
            if (piece == u'c' && r1 == 1 && c1 == 5 && r2 == 1 && (c2 == 3 || c2 == 7)) {
                const QString rook = c2 == 3 ? QStringLiteral("1114") : QStringLiteral("1816");
                if (moves.mid(5 * (i + 1), 4) != rook) {
                    *error =
                        QStringLiteral("castling at entry %1 is not followed by the rook's entry")
                            .arg(i + 1);
                    return {};
                }
                ++i;
                cells[rook[0].digitValue() * 8 - 8 + rook[1].digitValue() - 1] = u'*';
                cells[rook[2].digitValue() * 8 - 8 + rook[3].digitValue() - 1] = u'r';
            }
        }
        line << uci;
    }
    if (line.size() % 2 == 0) *error = QStringLiteral("the line does not end with white's move");
    return line;
}

}  // namespace

class TestCollection : public QObject {
    Q_OBJECT

    QVector<StoredPuzzle> puzzles_;

private slots:
    // Builds the database once, through the same command a new user runs.
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(kCollection), qPrintable(kCollection));
        QVERIFY2(QFileInfo(kBuilder).isExecutable(),
                 qPrintable("build quorvane-build first: " + kBuilder));
        QTemporaryDir dir;
        QVERIFY(QFile::copy(kCollection, dir.filePath(QStringLiteral("cmate.dat"))));
        const quorvane::test::ProcessRun builder = quorvane::test::runProcess(
            kBuilder, {}, quorvane::test::ProcessSetup().inFolder(dir.path()).within(60000));
        QVERIFY(builder.finished);
        QVERIFY2(builder.exitCode == 0, qPrintable(builder.err));

        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("Quorbase.mdb"))));
        quorvane::test::SqlFile db(dir.filePath(QStringLiteral("Quorbase.mdb")));
        for (const QVariantList& row : db.rows(QStringLiteral(
                 "SELECT Book, Puzzle, Board, Moves FROM Games ORDER BY Book, Puzzle")))
            puzzles_.push_back(
                {row[0].toInt(), row[1].toInt(), row[2].toString(), row[3].toString()});
    }

    // Fifteen books of ten, in the order the depths were meant to come.
    void booksHoldTenTestsOfOneDepth()
    {
        QCOMPARE(puzzles_.size(), 150);
        for (int i = 0; i < puzzles_.size(); ++i) {
            const StoredPuzzle& p = puzzles_[i];
            QCOMPARE(p.book, i / 10 + 1);
            QCOMPARE(p.puzzle, i % 10 + 1);
            QCOMPARE(p.board.size(), 64);
            int whiteMoves = 0;
            QString error;
            uciLine(p.board, p.moves, &whiteMoves, &error);
            QVERIFY2(
                error.isEmpty(),
                qPrintable(
                    QStringLiteral("book %1 test %2: %3").arg(p.book).arg(p.puzzle).arg(error)));
            QCOMPARE(whiteMoves, (p.book - 1) / 5 + 2);
        }
    }

    void everyLineIsLegalAndMates()
    {
        if (!QFileInfo(kStockfish).isExecutable())
            QSKIP(
                "Stockfish is not installed at /usr/games/stockfish: the collection's lines were "
                "not checked");
        RulesEngine engine;
        QVERIFY2(engine.start(), "Stockfish did not start");
        for (const StoredPuzzle& p : std::as_const(puzzles_)) {
            const QString where = QStringLiteral("book %1 test %2: ").arg(p.book).arg(p.puzzle);
            int whiteMoves = 0;
            QString error;
            const QStringList line = uciLine(p.board, p.moves, &whiteMoves, &error);
            QVERIFY2(error.isEmpty(), qPrintable(where + error));
            const QString fen = fenOf(p.board);
            for (int i = 0; i < line.size(); ++i) {
                engine.setPosition(fen, line.mid(0, i));
                QVERIFY2(engine.legalMoves().contains(line[i]),
                         qPrintable(where + QStringLiteral("%1 is not legal after %2")
                                                .arg(line[i], line.mid(0, i).join(u' '))));
            }
            engine.setPosition(fen, line);
            QVERIFY2(
                engine.legalMoves().isEmpty() && engine.inCheck(),
                qPrintable(where + QStringLiteral("%1 does not end in mate").arg(line.join(u' '))));
        }
    }

    // Every line is one the importer's proofs take and rebuild move for move,
    // with the board's castling rights and without: the stated depth is the
    // shortest mate, one square alone keeps it at each white move, and each
    // black reply is a longest defence. The solver is exact, so no engine
    // and no run can decide otherwise.
    void everyLineIsProven()
    {
        quorvane::chess::MateSolver solver;
        for (const StoredPuzzle& p : std::as_const(puzzles_)) {
            const QString where = QStringLiteral("book %1 test %2: ").arg(p.book).arg(p.puzzle);
            int whiteMoves = 0;
            QString error;
            const QStringList uci = uciLine(p.board, p.moves, &whiteMoves, &error);
            QVERIFY2(error.isEmpty(), qPrintable(where + error));
            const auto start = quorvane::chess::Board::fromFen(fenOf(p.board), &error);
            QVERIFY2(start, qPrintable(where + error));
            quorvane::import::PuzzleLine stored;
            stored.start = *start;
            stored.depth = whiteMoves;
            quorvane::chess::Board board = *start;
            for (const QString& text : uci) {
                const auto move = board.parseUci(text, &error);
                QVERIFY2(move, qPrintable(where + error));
                stored.moves.push_back(*move);
                board = board.after(*move);
            }
            std::vector<std::uint8_t> rightsToTry{start->castlingRights()};
            if (start->castlingRights() != 0) rightsToTry.push_back(0);
            for (const std::uint8_t rights : rightsToTry) {
                quorvane::import::PuzzleLine proven = stored;
                proven.start = start->withCastlingRights(rights);
                QVERIFY2(quorvane::import::verifyLine(solver, &proven, &error),
                         qPrintable(where + error));
                QVERIFY2(proven.moves == stored.moves, qPrintable(where + uci.join(u' ')));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestCollection)
#include "tst_collection.moc"
