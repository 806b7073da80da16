// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/statistics/statisticswindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <map>

#include "store/database.h"
#include "toolkit/toolkit.h"
#include "training/historytext.h"
#include "training/preferences.h"

namespace quorvane {

namespace {

// Shows the training history as a chart, a line of summary and four tables. refresh() is the one
// way in for data: it reads the history through a callback, has the figures computed from it, and
// hands them to display(), which rebuilds the chart and refills every table. The helpers here make
// and fill the tables and turn figures into text. The constructor creates all controls before its
// first refresh(), since display() writes to them. A double click on a test goes the other way,
// out through the second callback.
QTableWidget* makeTable(const QStringList& headers, const char* name, const QString& spoken)
{
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()));
    table->setObjectName(QString::fromLatin1(name));
    table->setAccessibleName(spoken);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The arrows move in the table; Tab goes on to the next control.
    table->setTabKeyNavigation(false);
    return table;
}

// Replaces the whole contents of the table. The rows may be of different lengths, but none may be
// longer than the header made in makeTable(). The table owns the items it is given and deletes
// them when they are cleared.
void fill(QTableWidget* table, const QVector<QStringList>& rows)
{
    // Filled with the columns fixed and sized once at the end: sized to
    // their contents item by item, a long table takes the square of its
    // length.
    QHeaderView* header = table->horizontalHeader();
    table->setUpdatesEnabled(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    table->clearContents();
    table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            auto* item = new QTableWidgetItem(rows[r][c]);
            // The first column, a cycle or book number, names the row and stays at the left; the
            // rest line up at the right.
            if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    }
    table->resizeColumnsToContents();
    // Interactive keeps the widths just computed and lets the player drag them; the next fill
    // computes them again.
    header->setSectionResizeMode(QHeaderView::Interactive);
    table->setUpdatesEnabled(true);
}

// A dash means there is no figure, which is different from a real zero, shown as "0.0 %".
QString percentText(const std::optional<double>& percent)
{
    if (!percent) return QStringLiteral("-");
    return QString::number(*percent, 'f', 1) + QStringLiteral(" %");
}

// A rise gets an explicit plus, while a fall brings its own minus: 12.34 gives "+12.3 %", -50
// gives "-50.0 %", and zero has no sign.
QString changeText(const std::optional<double>& change)
{
    if (!change) return QStringLiteral("-");
    return (*change > 0 ? QStringLiteral("+") : QString()) + QString::number(*change, 'f', 1) +
           QStringLiteral(" %");
}

// The player's own day.
QString dateText(const QDateTime& time)
{
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// Times are kept as whole tenths of a second and durationText() is given seconds, so 754 is passed
// on as 75.4.
QString timeText(qint64 tenths)
{
    return durationText(double(tenths) / 10.0);
}

}  // namespace

StatisticsWindow::StatisticsWindow(std::function<History()> read,
                                   std::function<void(int, int)> chooseTest, QWidget* parent)
    : QWidget(parent, Qt::Window), read_(std::move(read)), chooseTest_(std::move(chooseTest))
{
    setObjectName(QStringLiteral("frmStatistics"));
    setWindowTitle(QStringLiteral("Statistics - %1").arg(QLatin1String(kAppTitle)));
    resize(760, 640);

    chart_ = new QChartView(this);
    chart_->setObjectName(QStringLiteral("chart"));
    chart_->setAccessibleName(QStringLiteral("Chart of the cycles"));
    chart_->setAccessibleDescription(
        QStringLiteral("Thinking time per cycle as bars, the clean share as a line, and the "
                       "target of half the previous cycle's time"));
    chart_->viewport()->setAccessibleName(chart_->accessibleName());
    chart_->setRenderHint(QPainter::Antialiasing);
    chart_->setMinimumHeight(280);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("summary"));
    due_ = new QLabel(this);
    due_->setObjectName(QStringLiteral("due"));
    dueChart_ = new QChartView(this);
    dueChart_->setObjectName(QStringLiteral("dueChart"));
    dueChart_->setAccessibleName(QStringLiteral("Chart of the reviews due"));
    dueChart_->setRenderHint(QPainter::Antialiasing);

    cycles_ = makeTable(
        {QStringLiteral("Cycle"), QStringLiteral("Started"), QStringLiteral("Finished"),
         QStringLiteral("Days"), QStringLiteral("Tests done"), QStringLiteral("Clean"),
         QStringLiteral("Total time"), QStringLiteral("Median s"), QStringLiteral("Change")},
        "cycles", QStringLiteral("Cycles"));
    books_ = makeTable({QStringLiteral("Book"), QStringLiteral("Done"), QStringLiteral("Clean"),
                        QStringLiteral("Time"), QStringLiteral("Done before"),
                        QStringLiteral("Clean before"), QStringLiteral("Time before")},
                       "books", QStringLiteral("Books, this cycle against the last"));
    slowest_ = makeTable({QStringLiteral("Book"), QStringLiteral("Test"), QStringLiteral("Seconds"),
                          QStringLiteral("Result"), QStringLiteral("Game")},
                         "slowest", QStringLiteral("Slowest tests of the last cycle"));
    missed_ = makeTable({QStringLiteral("Book"), QStringLiteral("Test"), QStringLiteral("Seconds"),
                         QStringLiteral("Result"), QStringLiteral("Game")},
                        "missed", QStringLiteral("Missed tests of the last cycle"));
    for (QTableWidget* table : {slowest_, missed_}) {
        table->setToolTip(QStringLiteral("Double click a test to go to it."));
        connect(table, &QTableWidget::cellDoubleClicked, this,
                [this, table](int row, int) { testDoubleClicked(table, row); });
    }

    auto* tabs = new QTabWidget(this);
    tabs->setAccessibleName(QStringLiteral("Tables of the cycles"));
    tabs->addTab(cycles_, QStringLiteral("&Cycles"));
    tabs->addTab(books_, QStringLiteral("&Books"));
    tabs->addTab(slowest_, QStringLiteral("S&lowest"));
    tabs->addTab(missed_, QStringLiteral("&Missed"));
    tabs->addTab(dueChart_, QStringLiteral("&Due"));

    // Escape closes the window, as it closes a dialog.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chart_, 3);
    layout->addWidget(summary_);
    layout->addWidget(due_);
    layout->addWidget(tabs, 2);
    refresh();
}

void StatisticsWindow::refresh()
{
    History history;
    readError_.clear();
    try {
        if (read_) history = read_();
    } catch (const DatabaseError& error) {
        // Only reading: the training goes on, and the window says why it
        // shows nothing.
        readError_ = error.message();
        history = History{};
    }
    sources_ = history.sources;
    display(statistics(history, QDateTime::currentDateTimeUtc()));
    TestMemories memories(Preferences::load().retention);
    memories.replay(history);
    showDue(memories, history.tests);
}

void StatisticsWindow::showDue(const TestMemories& memories,
                               const QVector<QPair<int, int>>& collection)
{
    const QDate today = QDate::currentDate();
    const DueCounts counts = dueCounts(memories, today, collection);
    due_->setText(QStringLiteral("Reviews: %1 due today, %2 overdue, %3 new.")
                      .arg(counts.dueToday)
                      .arg(counts.overdue)
                      .arg(counts.fresh));

    // Tests due per day, the overdue ones today; a bar for every day, named
    // by its day of the month, and the same in words for a screen reader.
    const QVector<int> perDay = dueByDay(memories, today, kDueDays);
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Tests due per day, the next %1 weeks").arg(kDueDays / 7));
    auto* tests = new QBarSet(QStringLiteral("Tests due"));
    QStringList days;
    QStringList spoken;
    int top = 0;
    for (int i = 0; i < perDay.size(); ++i) {
        const QDate day = today.addDays(i);
        tests->append(perDay[i]);
        days << QString::number(day.day());
        top = std::max(top, perDay[i]);
        if (perDay[i] > 0)
            spoken << QStringLiteral("%1: %2")
                          .arg(i == 0 ? QStringLiteral("today") : day.toString(u"ddd d MMM"))
                          .arg(perDay[i]);
    }
    auto* bars = new QBarSeries;
    bars->setBarWidth(0.8);
    bars->append(tests);
    chart->addSeries(bars);
    tests->setColor(QColor(70, 110, 180));
    tests->setBorderColor(QColor(70, 110, 180));
    auto* dayAxis = new QBarCategoryAxis;
    dayAxis->append(days);
    // Four weeks of two-digit days side by side in a window of the usual
    // width: the axis would cut them to dots.
    QFont small = dayAxis->labelsFont();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    dayAxis->setLabelsFont(small);
    dayAxis->setTruncateLabels(false);
    dayAxis->setTitleText(QStringLiteral("Day, from today (%1) on; overdue tests count today")
                              .arg(today.toString(u"ddd d MMM")));
    auto* countAxis = new QValueAxis;
    // Whole numbers of tests: a tick for each while there are few.
    countAxis->setRange(0, std::max(1, top));
    if (top <= 5)
        countAxis->setTickCount(std::max(1, top) + 1);
    else
        countAxis->applyNiceNumbers();
    countAxis->setLabelFormat(QStringLiteral("%.0f"));
    countAxis->setTitleText(QStringLiteral("Tests"));
    chart->addAxis(dayAxis, Qt::AlignBottom);
    chart->addAxis(countAxis, Qt::AlignLeft);
    bars->attachAxis(dayAxis);
    bars->attachAxis(countAxis);
    chart->legend()->hide();
    QChart* old = dueChart_->chart();
    dueChart_->setChart(chart);
    delete old;
    const QString words =
        spoken.isEmpty()
            ? QStringLiteral("No test falls due in the next %1 weeks.").arg(kDueDays / 7)
            : QStringLiteral("Tests due per day: ") + spoken.join(u", ") + QStringLiteral(".");
    dueChart_->setAccessibleDescription(words);
    dueChart_->viewport()->setAccessibleDescription(words);
}

// The book and test numbers are read back from the text of the cells, so columns 0 and 1 must hold
// plain numbers. A row without those cells, or a window made without the callback, ignores the
// double click.
void StatisticsWindow::testDoubleClicked(QTableWidget* table, int row)
{
    const QTableWidgetItem* book = table->item(row, 0);
    const QTableWidgetItem* test = table->item(row, 1);
    if (book && test && chooseTest_) chooseTest_(book->text().toInt(), test->text().toInt());
}

// Builds a complete new chart on each call and swaps it in at the end, rather than changing the
// series of the old one.
void StatisticsWindow::showChart(const Statistics& s)
{
    // The chart: minutes per cycle, the clean share, and the target, for
    // the last cycles only, so the bars stay bars and every one is named.
    const qsizetype first = std::max<qsizetype>(0, s.cycles.size() - kChartCycles);
    auto* chart = new QChart;
    chart->setTitle(first > 0 ? QStringLiteral("Thinking time and clean share per cycle (the "
                                               "last %1 of %2 cycles)")
                                    .arg(s.cycles.size() - first)
                                    .arg(s.cycles.size())
                              : QStringLiteral("Thinking time and clean share per cycle"));
    auto* minutes = new QBarSet(QStringLiteral("Thinking minutes"));
    auto* bars = new QBarSeries;
    auto* clean = new QLineSeries;
    clean->setName(QStringLiteral("Clean %"));
    clean->setPointsVisible(true);
    auto* target = new QScatterSeries;
    target->setName(QStringLiteral("Target: half the previous time"));
    target->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    target->setMarkerSize(9);
    QStringList categories;
    QList<qreal> values;
    QList<QPointF> cleanPoints;
    QList<QPointF> targetPoints;
    std::map<int, qint64> tenthsOf;
    // All cycles go into the map, not just those drawn: the first bar shown may be compared with a
    // cycle that is too old to have a bar.
    for (const CycleFigures& c : s.cycles) tenthsOf[c.cycle] = c.totalTenths;
    double top = 0;
    for (qsizetype i = first; i < s.cycles.size(); ++i) {
        const CycleFigures& c = s.cycles[i];
        // Tenths of a second to minutes: 9000 tenths are 900 seconds, or 15 minutes. The target
        // below divides by 1200 to halve as well, so the same 9000 as the earlier time gives 7.5.
        const double value = double(c.totalTenths) / 600.0;
        // A bar category axis puts its categories at 0, 1, 2 and so on, so the points count from
        // the first cycle drawn and not by cycle number.
        const qreal x = qreal(i - first);
        values << value;
        top = std::max(top, value);
        categories << QString::number(c.cycle);
        // A cycle without a clean share adds no point, and the line runs straight between its
        // neighbours.
        if (c.cleanPercent) cleanPoints << QPointF(x, *c.cleanPercent);
        // Zero stands for no cycle to compare with, and such a cycle gets no target.
        if (c.comparedCycle) {
            const double half = double(tenthsOf[c.comparedCycle]) / 1200.0;
            targetPoints << QPointF(x, half);
            // The target can lie above every bar and must fit too: after a cycle of 40 minutes,
            // one of 10 has its target at 20.
            top = std::max(top, half);
        }
    }
    minutes->append(values);
    clean->append(cleanPoints);
    target->append(targetPoints);
    bars->append(minutes);
    chart->addSeries(bars);
    chart->addSeries(target);
    chart->addSeries(clean);
    // Colours after the series joined the chart, whose theme sets its own.
    minutes->setColor(QColor(70, 110, 180));
    minutes->setBorderColor(QColor(70, 110, 180));
    target->setColor(QColor(200, 60, 40));
    clean->setColor(QColor(40, 150, 60));
    auto* cycleAxis = new QBarCategoryAxis;
    // With no cycles at all a single category is put in, so that the axis is not left empty.
    cycleAxis->append(categories.isEmpty() ? QStringList{QStringLiteral("1")} : categories);
    cycleAxis->setTitleText(QStringLiteral("Cycle"));
    auto* minuteAxis = new QValueAxis;
    // A tenth of headroom is left above the highest value. If every value is zero, the range is 0
    // to 1 instead of having no height.
    minuteAxis->setRange(0, top > 0 ? top * 1.1 : 1);
    minuteAxis->applyNiceNumbers();
    // As many decimals as the steps between the labels need, so no two
    // labels read the same.
    const double step =
        (minuteAxis->max() - minuteAxis->min()) / std::max(1, minuteAxis->tickCount() - 1);
    // The step is taken after applyNiceNumbers(), which may change both the range and the number
    // of ticks. An axis from 0 to 2 with five ticks has a step of 0.5 and gets one decimal; a step
    // of 0.05 gets two.
    const int decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : 2;
    minuteAxis->setLabelFormat(QStringLiteral("%.%1f").arg(decimals));
    minuteAxis->setTitleText(QStringLiteral("Minutes"));
    auto* percentAxis = new QValueAxis;
    percentAxis->setRange(0, 100);
    percentAxis->setTitleText(QStringLiteral("Clean %"));
    percentAxis->setLabelFormat(QStringLiteral("%.0f"));
    // An axis must belong to the chart before a series can be attached to it, and the series were
    // added above for the same reason.
    chart->addAxis(cycleAxis, Qt::AlignBottom);
    chart->addAxis(minuteAxis, Qt::AlignLeft);
    chart->addAxis(percentAxis, Qt::AlignRight);
    for (QAbstractSeries* series :
         {static_cast<QAbstractSeries*>(bars), static_cast<QAbstractSeries*>(target),
          static_cast<QAbstractSeries*>(clean)})
        series->attachAxis(cycleAxis);
    // Bars and targets are both minutes and share the left scale, so their heights can be compared
    // directly. The clean share is read on the right, from 0 to 100.
    bars->attachAxis(minuteAxis);
    target->attachAxis(minuteAxis);
    clean->attachAxis(percentAxis);
    chart->legend()->setAlignment(Qt::AlignBottom);
    // setChart() makes the view the owner of the new chart and gives up the old one, which then
    // has to be deleted here. Its series and axes go with it.
    QChart* old = chart_->chart();
    chart_->setChart(chart);
    delete old;
}

// Puts one set of figures into every part of the window. It also uses readError_ and sources_, so
// refresh() sets both before calling it.
void StatisticsWindow::display(const Statistics& s)
{
    showChart(s);

    QString summary;
    // The error comes first, because a failed read leaves an empty history, which would otherwise
    // be reported as no attempt recorded.
    if (!readError_.isEmpty())
        summary = readError_;
    else if (s.reviewedCycle == 0)
        summary = QStringLiteral("No attempt has been recorded yet.");
    else if (s.previousCycle == 0)
        summary = QStringLiteral("Cycle %1 by book; slowest and missed tests of cycle %2.")
                      .arg(s.currentCycle)
                      .arg(s.reviewedCycle);
    else
        summary = QStringLiteral(
                      "Cycle %1 against cycle %2 by book; slowest and missed tests of "
                      "cycle %3.")
                      .arg(s.currentCycle)
                      .arg(s.previousCycle)
                      .arg(s.reviewedCycle);
    // Added to whichever sentence was chosen above, so rows left out are mentioned even when no
    // usable attempt remains.
    if (s.skipped > 0)
        summary += QStringLiteral(
                       " %1 rows of the history hold impossible values and are left "
                       "out.")
                       .arg(s.skipped);
    summary_->setText(summary);

    QVector<QStringList> rows;
    rows.reserve(s.cycles.size());
    // A cycle without a valid finish is shown as running. With no tests done there is no median,
    // so a dash stands in its place.
    for (const CycleFigures& c : s.cycles) {
        rows.append({QString::number(c.cycle), dateText(c.started),
                     c.finished.isValid() ? dateText(c.finished) : QStringLiteral("running"),
                     QString::number(c.calendarDays), QString::number(c.testsDone),
                     percentText(c.cleanPercent), timeText(c.totalTenths),
                     c.testsDone ? QString::number(c.medianSeconds, 'f', 1) : QStringLiteral("-"),
                     changeText(c.changePercent)});
    }
    fill(cycles_, rows);

    rows.clear();
    for (int i = 0; i < s.currentBooks.size(); ++i) {
        const BookFigures& now = s.currentBooks[i];
        // The two lists are matched by position, not by book number, so both must be in the same
        // order. Where the earlier list is shorter, empty figures stand in.
        const BookFigures before = i < s.previousBooks.size() ? s.previousBooks[i] : BookFigures{};
        // A book with nothing in either cycle gets no row. Time alone is enough to keep it: 0 done
        // with 50 tenths spent is still shown.
        if (now.done == 0 && now.tenths == 0 && before.done == 0 && before.tenths == 0) continue;
        // Without an earlier cycle the three columns on the right show dashes, since zeros would
        // read as a cycle in which nothing was done.
        const bool compared = s.previousCycle != 0;
        rows.append({QString::number(now.book), QString::number(now.done),
                     QString::number(now.clean), timeText(now.tenths),
                     compared ? QString::number(before.done) : QStringLiteral("-"),
                     compared ? QString::number(before.clean) : QStringLiteral("-"),
                     compared ? timeText(before.tenths) : QStringLiteral("-")});
    }
    fill(books_, rows);

    // The lists are reached through pointers, so the loop does not copy them.
    for (auto [table, tests] : {std::pair{slowest_, &s.slowest}, std::pair{missed_, &s.missed}}) {
        rows.clear();
        // Seconds are shown with one decimal, 123 tenths as "12.3". A test without a known source
        // gets an empty last cell.
        for (const TestFigure& t : *tests)
            rows.append({QString::number(t.book), QString::number(t.puzzle),
                         QString::number(double(t.tenths) / 10.0, 'f', 1), t.result,
                         sources_.value({t.book, t.puzzle})});
        fill(table, rows);
        // The game a test came from, for a collection made of games.
        table->setColumnHidden(4, sources_.isEmpty());
    }
}

}  // namespace quorvane
