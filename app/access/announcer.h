// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Tells a screen reader what the instruction panel and the status line say
// the moment they change, without the focus moving to them: each new line
// becomes the label's accessible description, and a description-change event
// is sent for it (the nearest this Qt comes to a live region). Black's reply
// is told as the move itself ("Black plays Kh8").

#include <QPointer>
#include <QString>
#include <functional>

class QLabel;

namespace quorvane {

class Announcer {
public:
    // `blackMove` gives black's reply being played when the panel says
    // "Black moves...", written the usual way, or nothing.
    Announcer(QLabel* panel, QLabel* status, std::function<QString()> blackMove);

    void panelChanged(const QString& before, const QString& after);
    void statusChanged(const QString& before, const QString& after);

    // The last text told.
    QString last() const { return last_; }

private:
    void announce(QLabel* label, const QString& text);

    QPointer<QLabel> panel_;
    QPointer<QLabel> status_;
    std::function<QString()> blackMove_;
    QString last_;
};

}  // namespace quorvane
