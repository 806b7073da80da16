// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// The built-in pictures: every piece letter finds its own sprite pair, and
// every pair obeys the mask-and-invert rules the board relies on, so a piece
// drawn with AND then XOR shows its square around it and stays inside it.

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

#include "display/boardpainter.h"
#include "display/pictures.h"

using namespace quorvane;

namespace {

constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kWhite = 0xffffffff;
// Only the interior at (1, 1) is copied onto the board.
constexpr int kInteriorFirst = 1;
constexpr int kInteriorLast = 46;

bool isPiece(const SpritePair& pair, int x, int y)
{
    return pair.mask.pixel(x, y) == kBlack;
}

bool isLight(QRgb colour)
{
    return qRed(colour) + qGreen(colour) + qBlue(colour) >= 3 * 128;
}

// A piece pixel all of whose four neighbours are piece too: part of the body,
// away from the outline.
bool isInside(const SpritePair& pair, int x, int y)
{
    return isPiece(pair, x, y) && isPiece(pair, x - 1, y) && isPiece(pair, x + 1, y) &&
           isPiece(pair, x, y - 1) && isPiece(pair, x, y + 1);
}

}  // namespace

class TestAssets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void letterFindsItsOwnPicture_data();
    void letterFindsItsOwnPicture();
    void spriteFollowsMaskRules_data();
    void spriteFollowsMaskRules();
    void scaledSpriteFollowsMaskRules_data();
    void scaledSpriteFollowsMaskRules();
    void otherCharactersHaveNoSprite_data();
    void otherCharactersHaveNoSprite();
    void programPictures_data();
    void programPictures();
    void readPngMatchesQt();
    void readPngRefusesWhatIsNoPng_data();
    void readPngRefusesWhatIsNoPng();
    void piecesRenderedAheadOnAnotherThread();
    void placeholdersApartOnceDrawnOn();

private:
    SpriteSet sprites_;
};

void TestAssets::initTestCase()
{
    sprites_ = SpriteSet::fromResources();
}

void TestAssets::letterFindsItsOwnPicture_data()
{
    QTest::addColumn<QChar>("letter");
    QTest::addColumn<QString>("name");
    QTest::newRow("c") << QChar(u'c') << "white_king";
    QTest::newRow("q") << QChar(u'q') << "white_queen";
    QTest::newRow("r") << QChar(u'r') << "white_rook";
    QTest::newRow("b") << QChar(u'b') << "white_bishop";
    QTest::newRow("k") << QChar(u'k') << "white_knight";
    QTest::newRow("p") << QChar(u'p') << "white_pawn";
    QTest::newRow("C") << QChar(u'C') << "black_king";
    QTest::newRow("Q") << QChar(u'Q') << "black_queen";
    QTest::newRow("R") << QChar(u'R') << "black_rook";
    QTest::newRow("B") << QChar(u'B') << "black_bishop";
    QTest::newRow("K") << QChar(u'K') << "black_knight";
    QTest::newRow("P") << QChar(u'P') << "black_pawn";
}

void TestAssets::letterFindsItsOwnPicture()
{
    QFETCH(QChar, letter);
    QFETCH(QString, name);

    const SpritePair* pair = std::as_const(sprites_).forLetter(letter);
    QVERIFY(pair);
    QCOMPARE(sprites_.forLetter(letter), pair);

    const QImage image(QStringLiteral(":/assets/sprites/%1.png").arg(name));
    const QImage mask(QStringLiteral(":/assets/sprites/%1_mask.png").arg(name));
    QCOMPARE(image.size(), QSize(48, 48));
    QCOMPARE(mask.size(), QSize(48, 48));
    QCOMPARE(pair->image.image(), image.convertToFormat(QImage::Format_RGB32));
    QCOMPARE(pair->mask.image(), mask.convertToFormat(QImage::Format_RGB32));
}

void TestAssets::spriteFollowsMaskRules_data()
{
    QTest::addColumn<QChar>("letter");
    for (char16_t letter : SpriteSet::kLetters) {
        const QChar c(letter);
        QTest::newRow(qPrintable(QString(c))) << c;
    }
}

void TestAssets::spriteFollowsMaskRules()
{
    QFETCH(QChar, letter);
    const SpritePair* pair = sprites_.forLetter(letter);
    QVERIFY(pair);
    QCOMPARE(pair->image.width(), 48);
    QCOMPARE(pair->image.height(), 48);
    QCOMPARE(pair->mask.width(), 48);
    QCOMPARE(pair->mask.height(), 48);

    int piecePixels = 0;
    for (int y = kInteriorFirst; y <= kInteriorLast; ++y) {
        for (int x = kInteriorFirst; x <= kInteriorLast; ++x) {
            const QRgb mask = pair->mask.pixel(x, y);
            const QRgb image = pair->image.pixel(x, y);
            const QString where = QStringLiteral("at (%1, %2)").arg(x).arg(y);
            // AND keeps the square or clears it; any other mask colour would
            // tint the square.
            QVERIFY2(mask == kBlack || mask == kWhite, qPrintable("grey mask " + where));
            // XOR over a kept square must leave it as it is.
            if (mask == kWhite)
                QVERIFY2(image == kBlack, qPrintable("image colour outside the piece " + where));
            // A piece drawn 2 pixels into its square must not reach the next.
            if (x >= kInteriorLast - 1 || y >= kInteriorLast - 1)
                QVERIFY2(mask == kWhite, qPrintable("piece in the last two lines " + where));
            if (mask == kBlack) ++piecePixels;
        }
    }
    // A recognisable piece, neither a speck nor a filled square.
    QVERIFY2(piecePixels >= 300 && piecePixels <= 1400,
             qPrintable(QStringLiteral("%1 piece pixels").arg(piecePixels)));

    // White pieces have a light body with a dark outline, black pieces a dark
    // body with a light outline.
    const bool white = letter.isLower();
    int body = 0, lightBody = 0, edge = 0, lightEdge = 0;
    for (int y = kInteriorFirst; y <= kInteriorLast; ++y) {
        for (int x = kInteriorFirst; x <= kInteriorLast; ++x) {
            if (!isPiece(*pair, x, y)) continue;
            const bool light = isLight(pair->image.pixel(x, y));
            if (isInside(*pair, x, y)) {
                ++body;
                lightBody += light;
            } else {
                ++edge;
                lightEdge += light;
            }
        }
    }
    if (white) {
        QVERIFY2(2 * lightBody > body,
                 qPrintable(QStringLiteral("%1 of %2 light").arg(lightBody).arg(body)));
        QVERIFY2(2 * lightEdge < edge,
                 qPrintable(QStringLiteral("%1 of %2 light").arg(lightEdge).arg(edge)));
    } else {
        QVERIFY2(2 * lightBody < body,
                 qPrintable(QStringLiteral("%1 of %2 light").arg(lightBody).arg(body)));
        QVERIFY2(2 * lightEdge > edge,
                 qPrintable(QStringLiteral("%1 of %2 light").arg(lightEdge).arg(edge)));
    }
}

void TestAssets::scaledSpriteFollowsMaskRules_data()
{
    QTest::addColumn<QChar>("letter");
    QTest::addColumn<qreal>("scale");
    for (qreal scale : {1.25, 1.5, 2.0, 3.0}) {
        for (char16_t letter : SpriteSet::kLetters) {
            const QChar c(letter);
            QTest::addRow("%s at %s", qPrintable(QString(c)), qPrintable(QString::number(scale)))
                << c << scale;
        }
    }
}

// The pieces of a scaled display, rendered from their drawings: the same
// rules on device pixels, about as much piece as the picture of scale 1
// holds, and edges drawn at the device's own pixels, not doubled ones.
void TestAssets::scaledSpriteFollowsMaskRules()
{
    QFETCH(QChar, letter);
    QFETCH(qreal, scale);
    const SpriteSet scaled = SpriteSet::fromResources(scale);
    const SpritePair* pair = scaled.forLetter(letter);
    QVERIFY(pair);
    QCOMPARE(scaled.scale(), scale);
    QCOMPARE(pair->mask.width(), 48);
    const QImage& mask = pair->mask.image();
    const QImage& image = pair->image.image();
    QCOMPARE(mask.size(), QSize(qRound(48 * scale), qRound(48 * scale)));
    QCOMPARE(image.size(), mask.size());

    const int first = pair->mask.toDevice(kInteriorFirst);
    const int end = pair->mask.toDevice(kInteriorLast + 1);
    // Where a piece drawn 2 pixels into its square would reach the next.
    const int tooFar = pair->mask.toDevice(kInteriorLast - 1);
    const auto piece = [&](int x, int y) { return (mask.pixel(x, y) | kBlack) == kBlack; };
    int piecePixels = 0, edge = 0, lightEdge = 0;
    for (int y = first; y < end; ++y) {
        for (int x = first; x < end; ++x) {
            const QRgb m = mask.pixel(x, y) | kBlack;
            const QRgb colour = image.pixel(x, y) | kBlack;
            const QString where = QStringLiteral("at device (%1, %2)").arg(x).arg(y);
            QVERIFY2(m == kBlack || m == kWhite, qPrintable("grey mask " + where));
            if (m == kWhite) {
                QVERIFY2(colour == kBlack, qPrintable("image colour outside the piece " + where));
                continue;
            }
            QVERIFY2(x < tooFar && y < tooFar, qPrintable("piece in the last two lines " + where));
            ++piecePixels;
            if (!piece(x - 1, y) || !piece(x + 1, y) || !piece(x, y - 1) || !piece(x, y + 1)) {
                ++edge;
                lightEdge += isLight(colour);
            }
        }
    }

    // As much piece as at scale 1, in device pixels.
    int plainPixels = 0;
    const SpritePair* plain = sprites_.forLetter(letter);
    for (int y = kInteriorFirst; y <= kInteriorLast; ++y)
        for (int x = kInteriorFirst; x <= kInteriorLast; ++x) plainPixels += isPiece(*plain, x, y);
    const double ratio = piecePixels / (plainPixels * scale * scale);
    QVERIFY2(ratio > 0.8 && ratio < 1.25, qPrintable(QStringLiteral("ratio %1").arg(ratio)));

    // A white piece has a dark outline, a black one a light outline.
    if (letter.isLower())
        QVERIFY2(2 * lightEdge < edge,
                 qPrintable(QStringLiteral("%1 of %2 light").arg(lightEdge).arg(edge)));
    else
        QVERIFY2(2 * lightEdge > edge,
                 qPrintable(QStringLiteral("%1 of %2 light").arg(lightEdge).arg(edge)));

    // Smooth edges: a piece enlarged from its scale-1 picture is made of
    // whole blocks of scale x scale device pixels, so no block is part piece
    // and part square. Drawn at the device's pixels, the blocks along the
    // slanted and curved edges are: at least a quarter of all edge blocks,
    // even for the rooks, whose edges are mostly straight.
    const int block = qRound(scale);
    if (block != scale) return;
    int mixed = 0, boundary = 0;
    for (int y = first; y + block <= end; y += block) {
        for (int x = first; x + block <= end; x += block) {
            int count = 0;
            for (int v = y; v < y + block; ++v)
                for (int u = x; u < x + block; ++u) count += piece(u, v);
            const bool next = count == 0 && x + block < end && y + block < end &&
                              (piece(x + block, y) || piece(x, y + block));
            if (count > 0 && count < block * block) ++mixed;
            if ((count > 0 && count < block * block) || next) ++boundary;
        }
    }
    QVERIFY2(
        4 * mixed > boundary,
        qPrintable(QStringLiteral("%1 of %2 edge blocks part piece").arg(mixed).arg(boundary)));
}

void TestAssets::otherCharactersHaveNoSprite_data()
{
    QTest::addColumn<QChar>("letter");
    QTest::newRow("empty square") << QChar(u'*');
    QTest::newRow("blank") << QChar(u' ');
    QTest::newRow("nul") << QChar(u'\0');
    // The knight's letter in the usual notation is not this program's.
    QTest::newRow("n") << QChar(u'n');
    QTest::newRow("N") << QChar(u'N');
    QTest::newRow("x") << QChar(u'x');
    QTest::newRow("digit") << QChar(u'1');
    // A Cyrillic letter that looks like the king's.
    QTest::newRow("cyrillic es") << QChar(u'\u0441');
    // The king letter plus 256: a lookup on the low byte would take it.
    QTest::newRow("c + 256") << QChar(char16_t(u'c' + 256));
}

void TestAssets::otherCharactersHaveNoSprite()
{
    QFETCH(QChar, letter);
    QCOMPARE(std::as_const(sprites_).forLetter(letter), nullptr);
    QCOMPARE(sprites_.forLetter(letter), nullptr);
}

void TestAssets::programPictures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("maximum");
    QTest::newRow("icon") << ":/assets/icon.png" << QSize(32, 32) << QSize(256, 256);
    QTest::newRow("splash") << ":/assets/splash.png" << QSize(262, 168) << QSize(262, 168);
    // It sits on a 45 x 45 button with room for the caption.
    QTest::newRow("show") << ":/assets/show.png" << QSize(16, 16) << QSize(36, 36);
    // The same pictures drawn larger for scaled displays.
    for (int factor : {2, 3}) {
        const QString suffix = QStringLiteral("@%1x").arg(factor);
        QTest::addRow("icon%s", qPrintable(suffix))
            << ":/assets/icon" + suffix + ".png" << QSize(64, 64) * factor
            << QSize(64, 64) * factor;
        QTest::addRow("splash%s", qPrintable(suffix))
            << ":/assets/splash" + suffix + ".png" << QSize(262, 168) * factor
            << QSize(262, 168) * factor;
        QTest::addRow("show%s", qPrintable(suffix))
            << ":/assets/show" + suffix + ".png" << QSize(32, 32) * factor
            << QSize(32, 32) * factor;
    }
}

void TestAssets::programPictures()
{
    QFETCH(QString, path);
    QFETCH(QSize, minimum);
    QFETCH(QSize, maximum);
    const QImage picture(path);
    QVERIFY2(!picture.isNull(), qPrintable(path));
    QVERIFY(picture.width() >= minimum.width() && picture.height() >= minimum.height());
    QVERIFY(picture.width() <= maximum.width() && picture.height() <= maximum.height());
}

// Every built-in picture, opaque and transparent, read with libpng gives the
// pixels Qt's own reader gives.
void TestAssets::readPngMatchesQt()
{
    int drawnForScaleOne = 0;
    QDirIterator files(QStringLiteral(":/assets"), {QStringLiteral("*.png")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (!path.contains(QLatin1Char('@'))) ++drawnForScaleOne;
        const QImage picture = builtInPicture(path.mid(QStringLiteral(":/assets/").size()));
        QImage expected(path);
        // Qt takes a ratio from an "@2x" in the name; the pixels are what count.
        expected.setDevicePixelRatio(1.0);
        QVERIFY2(!picture.isNull(), qPrintable(path));
        QCOMPARE(picture.format(),
                 expected.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        QCOMPARE(picture.convertToFormat(QImage::Format_ARGB32),
                 expected.convertToFormat(QImage::Format_ARGB32));
    }
    QCOMPARE(drawnForScaleOne, 27);
}

void TestAssets::readPngRefusesWhatIsNoPng_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("not a picture");
    QFile png(QStringLiteral(":/assets/icon.png"));
    QVERIFY(png.open(QIODevice::ReadOnly));
    QTest::newRow("cut short") << png.readAll().left(200);
}

void TestAssets::readPngRefusesWhatIsNoPng()
{
    QFETCH(QByteArray, contents);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("picture.png")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();
    QVERIFY(readPng(file.fileName()).isNull());
    QVERIFY(readPng(dir.filePath(QStringLiteral("missing.png"))).isNull());
}

// Pieces rendered ahead on another thread are those the main thread would
// have rendered itself; pieces rendered for another scale than the one
// asked for are not used.
void TestAssets::piecesRenderedAheadOnAnotherThread()
{
    const auto compareSets = [](const SpriteSet& a, const SpriteSet& b) {
        for (const char16_t letter : SpriteSet::kLetters) {
            QCOMPARE(a.forLetter(letter)->image.image(), b.forLetter(letter)->image.image());
            QCOMPARE(a.forLetter(letter)->mask.image(), b.forLetter(letter)->mask.image());
        }
    };
    // Asked for while the other thread may still be rendering them.
    std::thread rendering(SpriteSet::renderAhead(2.0));
    const SpriteSet taken = SpriteSet::fromResources(2.0);
    QCOMPARE(taken.scale(), 2.0);
    QVERIFY(taken.forLetter(u'K'));
    rendering.join();
    compareSets(taken, SpriteSet::rendered(2.0));

    rendering = std::thread(SpriteSet::renderAhead(2.0));
    const SpriteSet other = SpriteSet::fromResources(1.5);
    rendering.join();
    QCOMPARE(other.scale(), 1.5);
    compareSets(other, SpriteSet::rendered(1.5));
}

// The placeholders of a set are blank pieces; drawing on one piece's leaves
// every other piece's as it was.
void TestAssets::placeholdersApartOnceDrawnOn()
{
    SpriteSet blank;
    const QImage whiteMask = blank.forLetter(u'Q')->mask.image().copy();
    blank.forLetter(u'K')->mask.fillBox(0, 0, 47, 47, 0xff000000);
    blank.forLetter(u'K')->image.fillBox(1, 1, 10, 10, 0xff00ff00);
    QCOMPARE(blank.forLetter(u'K')->mask.pixel(5, 5), QRgb(0xff000000));
    QCOMPARE(blank.forLetter(u'Q')->mask.image(), whiteMask);
    QCOMPARE(SpritePair().mask.image(), whiteMask);
    QCOMPARE(SpritePair().image.pixel(5, 5), QRgb(0xff000000));
    for (const SpritePair& pair : {SpritePair(), SpritePair(2.0)}) {
        QCOMPARE(pair.image.width(), 48);
        QCOMPARE(pair.mask.image().width(), pair.mask.toDevice(48));
    }
}

QTEST_GUILESS_MAIN(TestAssets)
#include "tst_assets.moc"
