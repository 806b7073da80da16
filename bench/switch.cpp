// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Switching collections in the main window against its floor, a SetGame on
// a fresh connection to the same database, alternating between two
// collections of fifteen books; and the peak memory after one switch and
// after ten. Prints one tab-separated line per figure:
//   switch <median us> <floor median us>
//   rss <KiB after 1 switch> <KiB after 10>

#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/collections/collections.h"
#include "app/mainwindow.h"
#include "store/database.h"
#include "support/fakes.h"
#include "support/testdb.h"
#include "training/trainer.h"

using namespace quorvane;

namespace {

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;

    CollectionInfo a, b;
    for (auto [info, name] : {std::pair{&a, "one"}, std::pair{&b, "two"}}) {
        info->name = QString::fromLatin1(name);
        info->folder = collectionFolder(info->name);
        QDir().mkpath(info->folder);
        test::writeDatabase(info->database(), test::fullBooks(15, QStringLiteral("x")));
    }
    QDir::setCurrent(a.folder);
    test::FakeToolkit toolkit;
    MainWindow window(toolkit);
    window.show();

    window.openCollection(b);
    const long afterOne = peakKiB();
    for (int i = 0; i < 9; ++i) window.openCollection(i % 2 ? b : a);
    const long afterTen = peakKiB();

    std::vector<double> switches, floors;
    Trainer& trainer = window.trainer();
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        const CollectionInfo& next = i % 2 ? a : b;
        QElapsedTimer clock;
        clock.start();
        window.openCollection(next);
        switches.push_back(clock.nsecsElapsed() / 1000.0);

        // The floor: what a start does with the database, on a fresh
        // connection to the collection just opened, so that the next
        // switch leaves it for the other one.
        trainer.closeDatabase();
        trainer.setConnectionString(connectionStringFor(next.database()));
        clock.restart();
        trainer.SetGame();
        floors.push_back(clock.nsecsElapsed() / 1000.0);
        // Its repaint is not the next switch's to pay for.
        QCoreApplication::processEvents();
    }
    if (!toolkit.messages.isEmpty() || !toolkit.fatalErrors.isEmpty()) {
        std::fprintf(stderr, "switch: the program reported a failure\n");
        return 1;
    }
    std::printf("switch\t%.1f\t%.1f\n", median(switches), median(floors));
    std::printf("rss\t%ld\t%ld\n", afterOne, afterTen);
    return 0;
}
