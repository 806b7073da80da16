// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/testsources.h"

#include <QFile>
#include <QRegularExpression>
#include <functional>

namespace quorvane {

namespace {

// The manifest's fields after book and test.
enum Field {
    File,
    Place,
    Depth,
    Rating,
    White,
    Black,
    Site,
    Date,
    Event,
    Round,
    MoveNumber,
    Played,
    Found,
    Keys,
};

// PGN writes "?" for a tag not known, and "????.??.??" for a date.
bool known(const QString& value)
{
    return !value.isEmpty() && value != QLatin1String("?") && !value.startsWith(u"????");
}

}  // namespace

QString manifestField(QString text)
{
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u == u'\t' || u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029)
            c = u' ';
        else if (c.category() == QChar::Other_Control || (u >= 0x202a && u <= 0x202e) ||
                 (u >= 0x2066 && u <= 0x2069))
            c = QChar::ReplacementCharacter;
    }
    return text;
}

QString testSource(const QStringList& fields)
{
    const auto field = [&](Field f) { return manifestField(fields.value(f)).trimmed(); };
    QString text;
    if (known(field(White)) || known(field(Black))) {
        text =
            QStringLiteral("%1 - %2").arg(known(field(White)) ? field(White) : QStringLiteral("?"),
                                          known(field(Black)) ? field(Black) : QStringLiteral("?"));
        QStringList about;
        for (Field f : {Event, Date})
            if (known(field(f))) about << field(f);
        if (known(field(Round))) about << QStringLiteral("round ") + field(Round);
        if (!about.isEmpty()) text += QStringLiteral(", ") + about.join(QStringLiteral(", "));
    } else if (!field(File).isEmpty()) {
        text = field(File) +
               (field(Place).isEmpty() ? QString() : QStringLiteral(", ") + field(Place));
    }
    if (!field(MoveNumber).isEmpty())
        text += QStringLiteral(": %1 %2, mate in %3 %4")
                    .arg(field(MoveNumber), field(Played), field(Depth), field(Found));
    return text;
}

namespace {

// Each line of the manifest in `folder` whose book and test can be read:
// (book, test) to what `text` makes of the fields after them, where it
// makes a text.
QMap<QPair<int, int>, QString> readManifest(
    const QString& folder, const std::function<QString(const QStringList&)>& text)
{
    QMap<QPair<int, int>, QString> texts;
    QFile file(folder + QStringLiteral("/manifest.tsv"));
    if (!file.open(QIODevice::ReadOnly)) return texts;
    while (!file.atEnd()) {
        QStringList fields = QString::fromUtf8(file.readLine()).trimmed().split(u'\t');
        if (fields.size() < 3) continue;
        bool bookOk = false, testOk = false;
        const int book = fields[0].toInt(&bookOk), test = fields[1].toInt(&testOk);
        if (!bookOk || !testOk) continue;
        fields.remove(0, 2);
        const QString made = text(fields);
        if (!made.isEmpty()) texts.insert({book, test}, made);
    }
    return texts;
}

}  // namespace

QMap<QPair<int, int>, QString> readTestSources(const QString& folder)
{
    return readManifest(folder, testSource);
}

QMap<QPair<int, int>, QString> readTestKeys(const QString& folder)
{
    // Only counts: a field that holds anything else was not written here.
    static const QRegularExpression counts(QStringLiteral("^[1-9]\\d*(,[1-9]\\d*)*$"));
    return readManifest(folder, [](const QStringList& fields) {
        const QString keys = fields.value(Keys).trimmed();
        return counts.match(keys).hasMatch() ? keys : QString();
    });
}

}  // namespace quorvane
