// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// The application's set-up: its style draws what the desktop's style draws,
// and the way to the first painted main window loads no image plugin.

#include <QFile>
#include <QGroupBox>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QtTest>
#include <memory>

#include "app/application.h"
#include "app/mainwindow.h"
#include "support/fakes.h"
#include "support/testdb.h"

using namespace quorvane;

namespace {

QImage rendered(QWidget& widget)
{
    QImage picture(widget.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    widget.render(&picture);
    return picture;
}

// The image plugins this process has loaded, from its memory map.
QStringList loadedImagePlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return {QStringLiteral("(no memory map)")};
    QStringList plugins;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (line.contains("/imageformats/")) plugins << QString::fromLocal8Bit(line.mid(line.lastIndexOf(' ') + 1));
    }
    plugins.removeDuplicates();
    return plugins;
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
        test::ScratchDir dir;
        test::writeDatabase(dir.file(QStringLiteral("Quorbase.mdb")),
                            test::fullBooks(2, QStringLiteral("x")));
        test::FakeToolkit toolkit;
        MainWindow window(toolkit);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!rendered(window).isNull());
        QVERIFY(!window.lblBook->text().isEmpty());
        QCOMPARE(loadedImagePlugins(), QStringList());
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
