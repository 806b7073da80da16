// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/sourceline.h"

#include <QLabel>
#include <QStatusBar>

#include "store/testsources.h"

namespace quorvane {

QString sourceLine(const QStringList& fields, bool solved)
{
    using namespace manifest;
    const auto field = [&](Field f) { return manifestField(fields.value(f)).trimmed(); };
    const auto known = knownTag;
    QStringList parts;
    if (known(field(White)) || known(field(Black))) {
        parts << QStringLiteral("%1 - %2").arg(
            known(field(White)) ? field(White) : QStringLiteral("?"),
            known(field(Black)) ? field(Black) : QStringLiteral("?"));
        for (Field f : {Event, Date})
            if (known(field(f))) parts << field(f);
    }
    // "31." or "31...": the number alone.
    QString move = field(MoveNumber);
    while (move.endsWith(u'.')) move.chop(1);
    if (!move.isEmpty()) parts << QStringLiteral("move ") + move;
    // The public file names a puzzle "puzzle" and its id.
    const QString place = field(Place);
    if (place.startsWith(QLatin1String("puzzle ")))
        parts << QStringLiteral("Puzzle") + place.mid(6);
    if (!field(Rating).isEmpty()) parts << QStringLiteral("rating ") + field(Rating);
    const QStringList themes = field(Themes).split(u' ', Qt::SkipEmptyParts);
    if (solved && !themes.isEmpty())
        parts << QStringLiteral("themes: ") + themes.join(QStringLiteral(", "));
    return parts.join(QStringLiteral(", "));
}

SourceLine::SourceLine(QStatusBar* bar) : bar_(bar), label_(new QLabel(bar))
{
    label_->setObjectName(QStringLiteral("lblSource"));
    label_->setTextFormat(Qt::PlainText);
    label_->setAccessibleName(QStringLiteral("Source"));
    bar_->setSizeGripEnabled(false);
    bar_->addWidget(label_, 1);
    bar_->hide();
}

void SourceLine::readFrom(const QString& folder)
{
    manifest_ = readManifest(folder);
}

void SourceLine::showTest(int book, int test, bool solved)
{
    const QString text = sourceLine(manifest_.value({book, test}), solved);
    if (text == label_->text() && bar_->isHidden() == text.isEmpty()) return;
    label_->setText(text);
    bar_->setVisible(!text.isEmpty());
}

QString SourceLine::text() const
{
    return bar_->isHidden() ? QString() : label_->text();
}

}  // namespace quorvane
