// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <QtGlobal>
#include <algorithm>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "display/boardpainter.h"
#include "display/pictures.h"

namespace quorvane {

namespace {

// The picture names of the pairs, in the order of SpriteSet::kLetters.
constexpr std::array<const char*, 12> kSpriteNames = {
    "white_king",  "white_queen", "white_rook", "white_pawn",   "white_knight", "black_king",
    "black_queen", "black_rook",  "black_pawn", "black_knight", "black_bishop", "white_bishop",
};

// A built-in picture; a missing or misshapen one is a broken build, so it is
// reported and the placeholder is kept, which leaves that piece's squares bare.
void loadSprite(Surface& target, const QString& name)
{
    const QString path = QStringLiteral("sprites/%1.png").arg(name);
    QImage picture = builtInPicture(path);
    if (picture.isNull() || picture.size() != QSize(target.width(), target.height())) {
        qWarning("Sprite picture %s is missing or not %d x %d", qPrintable(path), target.width(),
                 target.height());
        return;
    }
    target = Surface(std::move(picture));
}

// A piece drawing rendered for a board at scale: the drawing fills the top-left
// 44 x 44 pixels of the interior, so it keeps clear of the square's edges as
// the pictures drawn for scale 1 do. The piece is every device pixel that the
// drawing covers at least half; those take the drawing over black, the
// outline colour of the whole set, so the silhouette stays crisp. A black
// piece gets a white outline one pixel wide around it, scale device pixels
// wide here. False when the drawing cannot be read.
std::optional<SpritePair> renderSprite(const QString& name, qreal scale, bool blackPiece)
{
    QSvgRenderer drawing(QStringLiteral(":/assets/sprites/%1.svg").arg(name));
    if (!drawing.isValid()) return std::nullopt;

    // Device pixels, as a surface at scale counts them.
    const auto toDevice = [scale](int pixels) {
        return scale == 1.0 ? pixels : qRound(pixels * scale);
    };
    const int side = toDevice(48);
    const int offset = toDevice(1);
    const int pieceSide = toDevice(45) - offset;
    QImage art(pieceSide, pieceSide, QImage::Format_ARGB32_Premultiplied);
    art.fill(Qt::transparent);
    {
        QPainter painter(&art);
        painter.setRenderHint(QPainter::Antialiasing);
        drawing.render(&painter, QRectF(0, 0, pieceSide, pieceSide));
    }

    // Piece pixels of the sprite, row by row.
    std::vector<unsigned char> body(size_t(side) * size_t(side), 0);
    const auto at = [side](int x, int y) { return size_t(y) * size_t(side) + size_t(x); };
    for (int y = 0; y < pieceSide; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(art.constScanLine(y));
        for (int x = 0; x < pieceSide; ++x)
            body[at(x + offset, y + offset)] = qAlpha(line[x]) >= 128 ? 1 : 0;
    }
    // The outline stays within the drawing's square, as the piece does.
    std::vector<unsigned char> ring(body.size(), 0);
    if (blackPiece) {
        const int reach = std::max(1, qRound(scale));
        const int first = offset, last = offset + pieceSide - 1;
        for (int y = first; y <= last; ++y) {
            for (int x = first; x <= last; ++x) {
                if (body[at(x, y)]) continue;
                bool near = false;
                for (int v = std::max(first, y - reach); v <= std::min(last, y + reach) && !near;
                     ++v)
                    for (int u = std::max(first, x - reach);
                         u <= std::min(last, x + reach) && !near; ++u)
                        near = body[at(u, v)];
                ring[at(x, y)] = near;
            }
        }
    }

    QImage image(side, side, QImage::Format_RGB32);
    QImage mask(side, side, QImage::Format_RGB32);
    image.fill(0xff000000);
    mask.fill(0xffffffff);
    for (int y = 0; y < side; ++y) {
        auto* imageLine = reinterpret_cast<QRgb*>(image.scanLine(y));
        auto* maskLine = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < side; ++x) {
            if (ring[at(x, y)]) {
                imageLine[x] = 0xffffffff;
                maskLine[x] = 0xff000000;
            } else if (body[at(x, y)]) {
                // Premultiplied, the drawing's colour over black is the
                // pixel as it stands.
                const QRgb colour =
                    reinterpret_cast<const QRgb*>(art.constScanLine(y - offset))[x - offset];
                imageLine[x] = colour | 0xff000000;
                maskLine[x] = 0xff000000;
            }
        }
    }
    return SpritePair(Surface(48, 48, scale, std::move(image)),
                      Surface(48, 48, scale, std::move(mask)));
}

// A set being rendered ahead for the next fromResources(), at its scale.
struct SetAhead {
    qreal scale = 0.0;
    std::future<SpriteSet> set;
};

SetAhead& coming()
{
    static SetAhead ahead;
    return ahead;
}

}  // namespace

SpritePair::SpritePair(qreal scale)
    : image(48, 48, 0xff000000, scale), mask(48, 48, 0xffffffff, scale)
{
}

SpriteSet SpriteSet::fromResources(qreal scale)
{
    if (SetAhead ahead = std::exchange(coming(), {}); ahead.set.valid() && ahead.scale == scale)
        return ahead.set.get();
    if (scale != 1.0) return rendered(scale);
    SpriteSet set;
    for (size_t i = 0; i < kSpriteNames.size(); ++i) {
        const QString name = QString::fromLatin1(kSpriteNames[i]);
        loadSprite(set.pairs_[i].image, name);
        loadSprite(set.pairs_[i].mask, name + QStringLiteral("_mask"));
    }
    return set;
}

SpriteSet SpriteSet::rendered(qreal scale)
{
    SpriteSet set;
    for (size_t i = 0; i < kSpriteNames.size(); ++i) {
        const QString name = QString::fromLatin1(kSpriteNames[i]);
        std::optional<SpritePair> pair =
            renderSprite(name, scale, name.startsWith(QLatin1String("black")));
        if (!pair) {
            qWarning("Sprite drawing %s is missing", qPrintable(name));
            pair.emplace(scale);
        }
        set.pairs_[i] = std::move(*pair);
    }
    return set;
}

std::function<void()> SpriteSet::renderAhead(qreal scale)
{
    auto promise = std::make_shared<std::promise<SpriteSet>>();
    coming() = {scale, promise->get_future()};
    return [promise, scale] { promise->set_value(rendered(scale)); };
}

const SpritePair* SpriteSet::forLetter(QChar letter) const
{
    for (size_t i = 0; i < kLetters.size(); ++i) {
        if (letter.unicode() == kLetters[i]) return &pairs_[i];
    }
    return nullptr;
}

}  // namespace quorvane
