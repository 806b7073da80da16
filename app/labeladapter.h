// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A label of the main window as the training logic sees it.

#include <QLabel>
#include <QPointer>
#include <functional>

#include "toolkit/toolkit.h"

namespace quorvane {

class LabelAdapter : public Label {
public:
    explicit LabelAdapter(QLabel* label);

    // The panel separates its lines with a single carriage return; the label
    // shows them as line breaks, while caption() gives the text back exactly.
    void setCaption(const QString& text) override;
    QString caption() const override { return caption_; }
    void setForeColor(QRgb colour) override;
    QRgb foreColor() const override { return foreColor_; }

    QLabel* label() const { return label_; }

    // Called with the caption before and after each setCaption.
    using Changed = std::function<void(const QString& before, const QString& after)>;
    void setChangedCallback(Changed changed) { changed_ = std::move(changed); }

    // The text as the label shows it.
    static QString displayText(const QString& caption);

private:
    QPointer<QLabel> label_;
    QString caption_;
    QRgb foreColor_;
    Changed changed_;
};

}  // namespace quorvane
