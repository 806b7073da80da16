// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/testsources.h"

#include <QFile>
#include <QRegularExpression>

#include "store/testsides.h"

namespace quorvane {

using namespace manifest;

namespace {

const auto known = knownTag;

}  // namespace

bool knownTag(const QString& value)
{
    return !value.isEmpty() && value != QLatin1String("?") && !value.startsWith(u"????");
}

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
    const auto field = [&](manifest::Field f) { return manifestField(fields.value(f)).trimmed(); };
    QString text;
    if (known(field(White)) || known(field(Black))) {
        text =
            QStringLiteral("%1 - %2").arg(known(field(White)) ? field(White) : QStringLiteral("?"),
                                          known(field(Black)) ? field(Black) : QStringLiteral("?"));
        QStringList about;
        for (manifest::Field f : {Event, Date})
            if (known(field(f))) about << field(f);
        if (known(field(Round))) about << QStringLiteral("round ") + field(Round);
        if (!about.isEmpty()) text += QStringLiteral(", ") + about.join(QStringLiteral(", "));
    } else if (!field(File).isEmpty()) {
        text = field(File) +
               (field(Place).isEmpty() ? QString() : QStringLiteral(", ") + field(Place));
    }
    if (fields.size() > Found && !field(MoveNumber).isEmpty())
        text += QStringLiteral(": %1 %2, mate in %3 %4")
                    .arg(field(MoveNumber), field(Played), field(Depth), field(Found));
    return text;
}

QMap<QPair<int, int>, QStringList> readManifest(const QString& folder)
{
    QMap<QPair<int, int>, QStringList> lines;
    QFile file(folder + QStringLiteral("/manifest.tsv"));
    if (!file.open(QIODevice::ReadOnly)) return lines;
    while (!file.atEnd()) {
        QStringList fields = QString::fromUtf8(file.readLine()).trimmed().split(u'\t');
        if (fields.size() < 3) continue;
        bool bookOk = false, testOk = false;
        const int book = fields[0].toInt(&bookOk), test = fields[1].toInt(&testOk);
        if (!bookOk || !testOk) continue;
        fields.remove(0, 2);
        // The side and the move before, named fields at the end, are no
        // part of where the test came from.
        fields.removeIf(isSideField);
        lines.insert({book, test}, fields);
    }
    return lines;
}

QMap<QPair<int, int>, QString> readTestSources(const QString& folder)
{
    QMap<QPair<int, int>, QString> sources;
    const auto lines = readManifest(folder);
    for (auto line = lines.begin(); line != lines.end(); ++line) {
        const QString source = testSource(line.value());
        if (!source.isEmpty()) sources.insert(line.key(), source);
    }
    return sources;
}

QMap<QPair<int, int>, QString> readTestKeys(const QString& folder)
{
    // Only counts: a field that holds anything else was not written here.
    static const QRegularExpression counts(QStringLiteral("^[1-9]\\d*(,[1-9]\\d*)*$"));
    QMap<QPair<int, int>, QString> keys;
    const auto lines = readManifest(folder);
    for (auto line = lines.begin(); line != lines.end(); ++line) {
        const QString counted = line.value().value(Keys).trimmed();
        if (counts.match(counted).hasMatch()) keys.insert(line.key(), counted);
    }
    return keys;
}

}  // namespace quorvane
