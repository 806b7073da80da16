// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// The application's set-up: its style draws what the desktop's style draws,
// the way to the first painted main window loads no image plugin, and the
// chart library comes with the statistics window, not before.

#include <QFile>
#include <QGroupBox>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QtTest>
#include <memory>

#include "app/application.h"
#include "app/mainwindow.h"
#include "app/statistics/statisticswindow.h"
#include "support/testdb.h"
#include "support/window.h"

using namespace quorvane;

namespace {

QImage rendered(QWidget& widget)
{
    QImage picture(widget.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    widget.render(&picture);
    return picture;
}

// The files this process has mapped whose path holds `fragment`, from its
// memory map.
QStringList mapped(const char* fragment)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return {QStringLiteral("(no memory map)")};
    QStringList files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (line.contains(fragment))
            files << QString::fromLocal8Bit(line.mid(line.lastIndexOf(' ') + 1));
    }
    files.removeDuplicates();
    return files;
}

QStringList loadedImagePlugins()
{
    return mapped("/imageformats/");
}

}  // namespace

class TestApplication : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ReadAhead readAhead;
        readAhead.wait();
        prepareApplication();
        const auto* style = qobject_cast<const QProxyStyle*>(QApplication::style());
        QVERIFY(style);
        if (style->baseStyle()->name() != QLatin1String("fusion"))
            QSKIP("the desktop's style is not Fusion");
    }

    // Runs first: nothing else in this process has read a picture yet.
    void firstMainWindowLoadsNoImagePlugin()
    {
        test::WindowFixture w(test::fullBooks(2, QStringLiteral("x")));
        MainWindow& window = *w.window;
        QVERIFY(w.exposed());
        QVERIFY(!rendered(window).isNull());
        QVERIFY(!window.lblBook->text().isEmpty());
        QCOMPARE(loadedImagePlugins(), QStringList());
    }

    // The chart library, and the OpenGL libraries behind it, are loaded
    // with the statistics window the first time it opens, and it draws.
    void statisticsLoadedOnFirstOpening()
    {
        test::WindowFixture w(test::fullBooks(2, QStringLiteral("x")));
        MainWindow& window = *w.window;
        QVERIFY(w.exposed());
        for (const char* library : {"libQt6Charts", "libQt6OpenGL", "quorvane-statistics"})
            QVERIFY2(mapped(library).isEmpty(), library);

        window.mnuStatistics->trigger();
        QWidget* statistics = window.statisticsWindow();
        QVERIFY(statistics);
        QVERIFY(QTest::qWaitForWindowExposed(statistics));
        QCOMPARE(w.toolkit.messages, QStringList());
        for (const char* library : {"libQt6Charts", "quorvane-statistics"})
            QVERIFY2(!mapped(library).isEmpty(), library);
        // Its chart is drawn: more than a few colours.
        auto* chart = statistics->findChild<QWidget*>(QStringLiteral("chart"));
        QVERIFY(chart);
        const QImage image = chart->grab().toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));

        // Asked for again, the same window comes forward.
        window.mnuStatistics->trigger();
        QCOMPARE(static_cast<QWidget*>(window.statisticsWindow()), statistics);
    }

    void groupBoxDrawnAsFusion_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("with a title") << QStringLiteral("State");
        QTest::newRow("without a title") << QString();
    }

    void groupBoxDrawnAsFusion()
    {
        QFETCH(QString, title);
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("fusion")));
        QGroupBox ours(title), theirs(title);
        theirs.setStyle(fusion.get());
        for (QGroupBox* box : {&ours, &theirs}) box->resize(150, 120);
        QCOMPARE(rendered(ours), rendered(theirs));
    }
};

QTEST_MAIN(TestApplication)
#include "tst_application.moc"
