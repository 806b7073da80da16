// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "training/historytext.h"

#include <QStringList>
#include <cmath>

namespace quorvane {

QString durationText(double seconds)
{
    // Times come from the history's whole tenths; anything beyond a
    // hundred years is not a time.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 3.2e9) return QStringLiteral("-");
    if (seconds < 0) return u'-' + durationText(-seconds);
    const qint64 whole = std::llround(seconds);
    const qint64 h = whole / 3600, m = whole / 60 % 60, s = whole % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QLatin1Char('0'))
            .arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

namespace {
QString cycleColumns(const QStringList& cells)
{
    static const int widths[] = {5, 10, 10, 4, 6, 7, 10, 8, 8};
    QStringList padded;
    for (int i = 0; i < cells.size(); ++i)
        padded << (i == 1 || i == 2 ? cells[i].leftJustified(widths[i])
                                    : cells[i].rightJustified(widths[i]));
    QString line = padded.join(u' ');
    while (line.endsWith(u' ')) line.chop(1);
    return line;
}
}  // namespace

QString cycleLineHeader()
{
    return cycleColumns({QStringLiteral("cycle"), QStringLiteral("started"),
                         QStringLiteral("finished"), QStringLiteral("days"), QStringLiteral("done"),
                         QStringLiteral("clean%"), QStringLiteral("time"), QStringLiteral("median"),
                         QStringLiteral("change%")});
}

QString cycleLine(const CycleFigures& f)
{
    // The player's own days, as the window shows them.
    const QString day = QStringLiteral("yyyy-MM-dd");
    return cycleColumns(
        {QString::number(f.cycle), f.started.toLocalTime().toString(day),
         f.finished.isValid() ? f.finished.toLocalTime().toString(day) : QStringLiteral("running"),
         QString::number(f.calendarDays), QString::number(f.testsDone),
         f.cleanPercent ? QString::number(*f.cleanPercent, 'f', 1) : QStringLiteral("-"),
         durationText(double(f.totalTenths) / 10.0), QString::number(f.medianSeconds, 'f', 1),
         f.changePercent ? QString::asprintf("%+.1f", *f.changePercent) : QStringLiteral("-")});
}

QString dueLineHeader()
{
    return QStringLiteral("book\ttest\tdue\tstability\tdifficulty\treviews");
}

QString dueLine(const TestMemory& m)
{
    return QStringList{QString::number(m.book),
                       QString::number(m.puzzle),
                       m.due.toString(QStringLiteral("yyyy-MM-dd")),
                       QString::number(m.stability, 'f', 2),
                       QString::number(m.difficulty, 'f', 2),
                       QString::number(m.reviews)}
        .join(u'\t');
}

QString dueTotalsLine(const DueCounts& counts)
{
    return QStringLiteral("due today\t%1\toverdue\t%2\tnew\t%3")
        .arg(counts.dueToday)
        .arg(counts.overdue)
        .arg(counts.fresh);
}

QString csvField(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\r') &&
        !text.contains(u'\n'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString tenthsText(qint64 tenths)
{
    const QString sign = tenths < 0 ? QStringLiteral("-") : QString();
    // The magnitude as unsigned, so the lowest number has one too.
    const quint64 magnitude = tenths < 0 ? 0 - static_cast<quint64>(tenths) : quint64(tenths);
    return sign + QString::number(magnitude / 10) + u'.' + QString::number(magnitude % 10);
}

QString attemptCsvLine(const Attempt& a)
{
    // Field by field: a text that holds a comma, a quote or "%1" stays one
    // field and changes no other.
    return QStringList{QString::number(a.cycle),  QString::number(a.book),
                       QString::number(a.puzzle), csvField(historyTime(a.started)),
                       tenthsText(a.tenths),      csvField(a.result),
                       QString::number(a.wrong),  QString::number(a.drill ? 1 : 0)}
        .join(u',');
}

}  // namespace quorvane
