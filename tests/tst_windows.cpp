#include <QtTest>
#include <QMenuBar>
#include <QScrollBar>
#include "app/flexgrid.h"
#include "app/mainwindow.h"
#include "support/fakes.h"
#include "support/testdb.h"
#include "training/trainer.h"
using namespace quorvane;
class TestWindows : public QObject {
    Q_OBJECT
private slots:
    void dbg()
    {
        test::ScratchDir dir;
        test::writeDatabase(dir.file("Quorbase.mdb"), test::fullBooks(3, "x"));
        test::FakeToolkit tk;
        MainWindow w(tk);
        w.show();
        QCoreApplication::processEvents();
        auto* g = w.MSFlexGrid1;
        qDebug() << "rows" << g->rowCount() << "cols" << g->columnCount() << g->geometry() << "menu" << w.menuBar()->height() << w.size() << w.centralWidget()->geometry();
        for (int c = 0; c < g->columnCount(); ++c) qDebug() << c << g->columnWidth(c) << g->columnViewportPosition(c) << (g->item(0,c)? g->item(0,c)->text() : "null") << (g->item(1,c)? g->item(1,c)->text() : "null");
        qDebug() << tk.messages << tk.fatalErrors << g->horizontalScrollBar()->value();
    }
};
QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
