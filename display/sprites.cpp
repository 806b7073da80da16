// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include <QImage>
#include <QString>
#include <QtGlobal>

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
void loadSprite(Surface& target, const QString& name) {
    const QString path = QStringLiteral("sprites/%1.png").arg(name);
    const QImage picture = builtInPicture(path);
    if (picture.isNull() || picture.size() != QSize(target.width(), target.height())) {
        qWarning("Sprite picture %s is missing or not %d x %d", qPrintable(path), target.width(),
                 target.height());
        return;
    }
    target = Surface(picture);
}

}  // namespace

SpriteSet SpriteSet::fromResources() {
    SpriteSet set;
    for (size_t i = 0; i < kSpriteNames.size(); ++i) {
        const QString name = QString::fromLatin1(kSpriteNames[i]);
        loadSprite(set.pairs_[i].image, name);
        loadSprite(set.pairs_[i].mask, name + QStringLiteral("_mask"));
    }
    return set;
}

const SpritePair* SpriteSet::forLetter(QChar letter) const {
    for (size_t i = 0; i < kLetters.size(); ++i) {
        if (letter.unicode() == kLetters[i]) return &pairs_[i];
    }
    return nullptr;
}

}  // namespace quorvane
