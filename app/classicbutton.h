// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A push button that lays out its caption the way the program's buttons
// were designed: the words wrap inside the button, and a button with a
// picture shows it centred above the caption.

#include <QPushButton>

namespace quorvane {

class ClassicButton : public QPushButton {
    Q_OBJECT
public:
    explicit ClassicButton(const QString& caption, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quorvane
