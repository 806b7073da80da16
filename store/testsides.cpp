// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/testsides.h"

#include <QFile>

namespace quorvane {

namespace {

// An entry r1 c1 r2 c2 of four digits 1 to 8.
bool isMoveEntry(const QString& text)
{
    if (text.size() != 4) return false;
    for (QChar c : text)
        if (c < u'1' || c > u'8') return false;
    return true;
}

}  // namespace

bool isSideField(const QString& field)
{
    return field.startsWith(QLatin1String(kSideField)) ||
           field.startsWith(QLatin1String(kBeforeField));
}

TestSide testSide(const QStringList& fields)
{
    TestSide side;
    for (const QString& field : fields) {
        if (field.startsWith(QLatin1String(kSideField))) {
            side.black = field.mid(qstrlen(kSideField)).trimmed() == QLatin1String(kBlackSide);
        } else if (field.startsWith(QLatin1String(kBeforeField))) {
            const QStringList words =
                field.mid(qstrlen(kBeforeField)).split(u' ', Qt::SkipEmptyParts);
            // A move before that cannot be played is no move before.
            if (words.size() == 2 && isMoveEntry(words[0]) && words[1].size() == 64) {
                side.moveBefore = words[0];
                side.boardBefore = words[1];
            }
        }
    }
    return side;
}

QMap<QPair<int, int>, TestSide> readTestSides(const QString& folder)
{
    QMap<QPair<int, int>, TestSide> sides;
    QFile file(folder + QStringLiteral("/manifest.tsv"));
    if (!file.open(QIODevice::ReadOnly)) return sides;
    while (!file.atEnd()) {
        const QStringList fields = QString::fromUtf8(file.readLine()).trimmed().split(u'\t');
        if (fields.size() < 3) continue;
        bool bookOk = false, testOk = false;
        const int book = fields[0].toInt(&bookOk), test = fields[1].toInt(&testOk);
        if (!bookOk || !testOk) continue;
        const TestSide side = testSide(fields.mid(2));
        if (side.black || !side.moveBefore.isEmpty()) sides.insert({book, test}, side);
    }
    return sides;
}

}  // namespace quorvane
