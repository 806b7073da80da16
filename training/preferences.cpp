// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "training/preferences.h"

#include <QDir>
#include <QSettings>
#include <utility>

namespace quorvane {

namespace {

const QString kFindMoveAfterMiss = QStringLiteral("preferences/findMoveAfterMiss");
const QString kBoardSide = QStringLiteral("preferences/boardSide");
const QString kMoveBeforePause = QStringLiteral("preferences/moveBeforePause");

// The words of the file for each side at the bottom.
constexpr std::pair<Preferences::Coordinates, const char*> kCoordinates[] = {
    {Preferences::Coordinates::WhenTurned, "whenTurned"},
    {Preferences::Coordinates::Always, "always"},
    {Preferences::Coordinates::Never, "never"},
};

constexpr std::pair<BoardSide, const char*> kBoardSides[] = {
    {BoardSide::SideToMove, "sideToMove"},
    {BoardSide::White, "white"},
    {BoardSide::Black, "black"},
};
const QString kMovePiece = QStringLiteral("preferences/movePiece");
const QString kBoardCoordinates = QStringLiteral("preferences/boardCoordinates");
const QString kRetention = QStringLiteral("preferences/retention");

QSettings settingsFile()
{
    return QSettings(configurationFile(), QSettings::IniFormat);
}

// A yes or no as written by save(); anything else keeps `fallback`.
bool readFlag(const QSettings& settings, const QString& key, bool fallback)
{
    const QString text = settings.value(key).toString().trimmed().toLower();
    if (text == QLatin1String("true")) return true;
    if (text == QLatin1String("false")) return false;
    return fallback;
}

// A number from `low` to `high` as written by save(); anything else keeps
// `fallback`.
double readNumber(const QSettings& settings, const QString& key, double low, double high,
                  double fallback)
{
    bool ok = false;
    const double value = settings.value(key).toString().trimmed().toDouble(&ok);
    return ok && value >= low && value <= high ? value : fallback;
}

}  // namespace

QString configurationFile()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/quorvane/quorvane.conf");
}

Preferences Preferences::load()
{
    Preferences preferences;
    const QSettings settings = settingsFile();
    preferences.findMoveAfterMiss =
        readFlag(settings, kFindMoveAfterMiss, preferences.findMoveAfterMiss);
    const QString side = settings.value(kBoardSide).toString().trimmed();
    for (const auto& [value, word] : kBoardSides)
        if (side == QLatin1String(word)) preferences.boardSide = value;
    preferences.moveBeforePause =
        int(readNumber(settings, kMoveBeforePause, 0, 1000, preferences.moveBeforePause));
    preferences.movePiece = readFlag(settings, kMovePiece, preferences.movePiece);
    const QString coordinates = settings.value(kBoardCoordinates).toString().trimmed();
    for (const auto& [value, word] : kCoordinates)
        if (coordinates == QLatin1String(word)) preferences.boardCoordinates = value;
    preferences.retention =
        readNumber(settings, kRetention, kLeastRetention, kMostRetention, preferences.retention);
    return preferences;
}

bool Preferences::save() const
{
    QSettings settings = settingsFile();
    settings.setValue(kFindMoveAfterMiss, findMoveAfterMiss);
    settings.setValue(kMovePiece, movePiece);
    for (const auto& [value, word] : kBoardSides)
        if (boardSide == value) settings.setValue(kBoardSide, QString::fromLatin1(word));
    settings.setValue(kMoveBeforePause, moveBeforePause);
    for (const auto& [value, word] : kCoordinates)
        if (boardCoordinates == value) settings.setValue(kBoardCoordinates, QString::fromLatin1(word));
    settings.setValue(kRetention, retention);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace quorvane
