// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/statistics/statisticsloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace quorvane {

namespace {

// Loads the statistics library on first use and forwards calls to the two functions found in it by
// name. The pair of pointers is one state for the whole process: either both are set, or both are
// null and the next make() searches again. refresh() does not load anything, so it has an effect
// only after a make() that succeeded. There is no locking around the pointers beyond their first
// construction.
struct Entries {
    MakeStatisticsWindowFn make = nullptr;
    RefreshStatisticsWindowFn refresh = nullptr;
};

Entries& entries()
{
    static Entries loaded;
    return loaded;
}

// Where the library may be, first found first: the installed program's
// private library folder, then beside the program and one folder up.
QStringList candidates()
{
    const QDir here(QCoreApplication::applicationDirPath());
    const QString file = QString::fromLatin1(kStatisticsLibrary);
    return {here.filePath(QStringLiteral(QUORVANE_LIBRARY_DIR_FROM_BIN "/") + file),
            here.filePath(file), here.filePath(QStringLiteral("../") + file)};
}

bool load(QString* why)
{
    Entries& e = entries();
    if (e.make && e.refresh) return true;
    QStringList tried;
    // A missing file moves the search on, but the first file that exists decides: if it fails to
    // load or lacks a function, later folders are not tried.
    for (const QString& path : candidates()) {
        if (!QFileInfo::exists(path)) {
            tried << path;
            continue;
        }
        // Never unloaded: the window's code must outlive every window.
        QLibrary library(path);
        if (!library.load()) {
            *why = library.errorString();
            return false;
        }
        e.make = reinterpret_cast<MakeStatisticsWindowFn>(library.resolve(kMakeStatisticsWindow));
        e.refresh =
            reinterpret_cast<RefreshStatisticsWindowFn>(library.resolve(kRefreshStatisticsWindow));
        if (e.make && e.refresh) return true;
        *why = QStringLiteral("%1 lacks its entry points").arg(QDir::cleanPath(path));
        // One function may have been found without the other; clearing both keeps loaded() from
        // answering true for half a library.
        e = Entries{};
        return false;
    }
    for (QString& path : tried) path = QDir::cleanPath(path);
    *why = QStringLiteral("%1 is not installed (looked for %2)")
               .arg(QString::fromLatin1(kStatisticsLibrary), tried.join(QStringLiteral(", ")));
    return false;
}

}  // namespace

QWidget* StatisticsLoader::make(StatisticsHooks hooks, QWidget* parent, QString* why)
{
    if (!load(why)) return nullptr;
    // The hooks are passed by address and live only for this call, so the library must copy what
    // it keeps.
    return entries().make(&hooks, parent);
}

void StatisticsLoader::refresh(QWidget* window)
{
    if (window && entries().refresh) entries().refresh(window);
}

bool StatisticsLoader::loaded()
{
    return entries().make != nullptr;
}

}  // namespace quorvane
