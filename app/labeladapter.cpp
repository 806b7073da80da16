// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/labeladapter.h"

#include <QLabel>
#include <QPalette>

namespace quorvane {

LabelAdapter::LabelAdapter(QLabel* label)
    : label_(label),
      caption_(label->text()),
      foreColor_(label->palette().color(QPalette::WindowText).rgb())
{
    // Markup in a caption stays literal; Qt's default format would detect rich text and render it.
    label_->setTextFormat(Qt::PlainText);
}

QString LabelAdapter::displayText(const QString& caption)
{
    QString shown = caption;
    // Pairs go first: otherwise "a\r\nb" would become "a\n\nb" and gain an empty line.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    return shown;
}

void LabelAdapter::setCaption(const QString& text)
{
    const QString before = caption_;
    // Stored before the callback runs, so caption() called from there already gives the new text.
    caption_ = text;
    if (label_) label_->setText(displayText(text));
    if (changed_) changed_(before, caption_);
}

void LabelAdapter::setForeColor(QRgb colour)
{
    // Kept even after the label is destroyed, so foreColor() still answers.
    foreColor_ = colour;
    if (!label_) return;
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(colour));
    label_->setPalette(palette);
}

}  // namespace quorvane
