// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/history.h"

#include <QCryptographicHash>

namespace quorvane {

// The key is the first 16 hex digits, or 64 bits, of the SHA-1 of board and moves joined by a bar.
// It is stored with each attempt, so any change to the trimming, the separator or the length would
// stop new keys from matching those already in a database.
QString puzzleKey(const QString& board, const QString& moves)
{
    const QByteArray text = (board.trimmed() + u'|' + moves.trimmed()).toUtf8();
    return QString::fromLatin1(
        QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex().left(16));
}

// For four-digit years this gives the 20 characters that the quick path of parseTime expects, and
// that sort as text in order of time. Fractions of a second are dropped.
QString historyTime(const QDateTime& utc)
{
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

}  // namespace quorvane
