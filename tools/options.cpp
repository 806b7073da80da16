// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/options.h"

#include <unistd.h>

#include <QRegularExpression>
#include <thread>

namespace quorvane::import {

namespace {

QCommandLineOption option(const char* name, const char* help, const char* value = nullptr)
{
    return value ? QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help),
                                      QString::fromLatin1(value))
                 : QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help));
}

QStringList words(const QString& text)
{
    return text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
}

}  // namespace

bool readDepthRange(const QString& text, int* minDepth, int* maxDepth, QString* error)
{
    std::optional<int> low, high;
    if (!parseRange(text, &low, &high) || low.value_or(1) < 1 || high.value_or(4) > 4 ||
        low.value_or(1) > high.value_or(4)) {
        *error = QStringLiteral("--depth wants a range within 1-4, such as 2-4");
        return false;
    }
    *minDepth = low.value_or(0);
    *maxDepth = high.value_or(0);
    return true;
}

bool readJobs(const QCommandLineParser& parser, int* jobs, QString* error)
{
    *jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    if (!parser.isSet(QStringLiteral("jobs"))) return true;
    bool ok = false;
    *jobs = parser.value(QStringLiteral("jobs")).toInt(&ok);
    if (!ok || *jobs < 1 || *jobs > 256) {
        *error = QStringLiteral("--jobs wants a number from 1 to 256");
        return false;
    }
    return true;
}

QCommandLineOption keysOption(KeyRule byDefault)
{
    return QCommandLineOption(
        QStringLiteral("keys"),
        QStringLiteral("unique: keep a mate only when one square alone mates at each of white's "
                       "moves; any: keep it however many squares mate, every one of them right "
                       "in training (default %1). The manifest and --list say how many squares "
                       "mate at each move.")
            .arg(byDefault == KeyRule::Any ? QStringLiteral("any") : QStringLiteral("unique")),
        QStringLiteral("any|unique"));
}

bool readKeys(const QCommandLineParser& parser, KeyRule* rule, QString* error)
{
    if (!parser.isSet(QStringLiteral("keys"))) return true;
    const QString value = parser.value(QStringLiteral("keys"));
    if (value == u"any")
        *rule = KeyRule::Any;
    else if (value == u"unique")
        *rule = KeyRule::Unique;
    else {
        *error = QStringLiteral("--keys wants any or unique");
        return false;
    }
    return true;
}

ImportOptionSet::ImportOptionSet()
{
    all = {
        option("no-proof",
               "Check legality and mate only, without proving each line the one shortest mate."),
        option("jobs", "Lines proven at once (default: one per core).", "count"),
        option("rating", "Rating range, e.g. 1200-1600, 1500- or -1800.", "range"),
        option("themes", "Themes a puzzle must all have, e.g. \"fork,short\".", "list"),
        option("any-theme", "Themes of which a puzzle must have at least one.", "list"),
        option("min-popularity", "Lowest popularity (-100 to 100).", "number"),
        option("min-plays", "Fewest times played.", "number"),
        option("depth", "Mate depth range, e.g. 2-4.", "range"),
        option("no-progress", "No progress line, even on a terminal."),
        keysOption(KeyRule::Unique),
    };
}

bool ImportOptionSet::read(const QCommandLineParser& parser, ImportOptions* o, QString* error) const
{
    auto number = [&](const char* name, std::optional<int>* into) {
        if (!parser.isSet(QString::fromLatin1(name))) return true;
        bool ok = false;
        *into = parser.value(QString::fromLatin1(name)).toInt(&ok);
        if (!ok) *error = QStringLiteral("--%1 wants a whole number").arg(QLatin1String(name));
        return ok;
    };
    if (parser.isSet(QStringLiteral("rating")) &&
        !parseRange(parser.value(QStringLiteral("rating")), &o->filter.minRating,
                    &o->filter.maxRating)) {
        *error = QStringLiteral("--rating wants a range such as 1200-1600");
        return false;
    }
    if (parser.isSet(QStringLiteral("depth")) &&
        !readDepthRange(parser.value(QStringLiteral("depth")), &o->filter.minDepth,
                        &o->filter.maxDepth, error))
        return false;
    if (!number("min-popularity", &o->filter.minPopularity) ||
        !number("min-plays", &o->filter.minPlays))
        return false;
    o->filter.allThemes = words(parser.value(QStringLiteral("themes")));
    o->filter.anyThemes = words(parser.value(QStringLiteral("any-theme")));

    if (!readJobs(parser, &o->jobs, error) || !readKeys(parser, &o->keys, error)) return false;
    o->prove = !parser.isSet(QStringLiteral("no-proof"));
    o->progress = !parser.isSet(QStringLiteral("no-progress")) && ::isatty(2);
    return true;
}

}  // namespace quorvane::import
