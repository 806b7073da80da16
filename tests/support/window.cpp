// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/window.h"

#include <QtTest>

#include "app/boardview.h"
#include "app/flexgrid.h"
#include "training/trainer.h"

namespace quorvane::test {

namespace {

// Returns the earlier value, or nullopt if the variable was not set, which restore() turns back
// into an unset variable.
std::optional<QByteArray> replace(const char* name, const QString& value)
{
    std::optional<QByteArray> before;
    // qgetenv gives an empty array for an unset variable and for an empty one alike, so the two
    // are told apart here.
    if (qEnvironmentVariableIsSet(name)) before = qgetenv(name);
    qputenv(name, value.toLocal8Bit());
    return before;
}

void restore(const char* name, const std::optional<QByteArray>& before)
{
    if (before)
        qputenv(name, *before);
    else
        qunsetenv(name);
}

}  // namespace

// file() reads dir_, which is declared before data_ and config_ and so exists when they are
// initialised. Keep that order.
PrivateHome::PrivateHome()
    : data_(replace("XDG_DATA_HOME", file(QStringLiteral("data")))),
      config_(replace("XDG_CONFIG_HOME", file(QStringLiteral("config"))))
{
}

PrivateHome::~PrivateHome()
{
    restore("XDG_DATA_HOME", data_);
    restore("XDG_CONFIG_HOME", config_);
}

// The database is written before the window is made. An empty vector still writes one; only
// nullopt leaves the file out.
WindowFixture::WindowFixture(const FixtureRows& rows, Start start)
{
    if (rows) writeDatabase(file(), *rows);
    if (start != Start::Later) make(start);
}

MainWindow& WindowFixture::make(Start start)
{
    window = std::make_unique<MainWindow>(toolkit);
    if (start == Start::Shown) window->show();
    return *window;
}

bool WindowFixture::exposed() const
{
    return QTest::qWaitForWindowExposed(window.get());
}

void clickSquare(MainWindow& window, int x, int y)
{
    QTest::mouseClick(window.PicBoard, Qt::LeftButton, {},
                      QPoint(squareCentre(x), squareCentre(y)));
}

void solve(MainWindow& window)
{
    Trainer& t = window.trainer();
    for (int click = 0; click < 10 && !t.lineFinished(); ++click) {
        const MoveEntry next = t.currentLine().peek();
        clickSquare(window, next.endX(), next.endY());
    }
}

void clickWrong(MainWindow& window)
{
    const MoveEntry next = window.trainer().currentLine().peek();
    clickSquare(window, next.endX() % 8 + 1, next.endY());
}

void clickBookRow(MainWindow& window, int book)
{
    FlexGrid* grid = window.MSFlexGrid1;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(book, 3)).center());
}

}  // namespace quorvane::test
