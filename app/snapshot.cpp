// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/snapshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "app/application.h"
#include "app/mainwindow.h"
#include "app/splashwindow.h"

namespace quorvane {

namespace {

// Waits for the window's first paint, then saves it and ends the run.
class FirstPaint : public QObject {
public:
    // The window becomes the parent, so it deletes this object with itself and nobody has to keep
    // the pointer.
    FirstPaint(MainWindow& window, QString picture)
        : QObject(&window), window_(window), picture_(std::move(picture))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sees the event before the window paints, so the saving is only queued here.
        // seen_ has to be set first: grab() in save() renders the window again, and that paint
        // must not queue a second save.
        if (watched == &window_ && event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Once the paint is done and the activation has run.
            QTimer::singleShot(0, this, &FirstPaint::save);
        }
        // The event is passed on, or the window would never be painted.
        return false;
    }

private:
    MainWindow& window_;
    QString picture_;
    bool seen_ = false;

    void save()
    {
        // The line of text is printed even if saving failed; the exit status tells the two apart,
        // 0 for saved and 1 for not.
        const bool saved = window_.grab().save(picture_, "PNG");
        const QString text =
            QStringLiteral("%1: book %2, test %3\n")
                .arg(QDir::current().absoluteFilePath(QStringLiteral("Quorbase.mdb")),
                     window_.lblBook->text(), window_.lblPuzzle->text());
        std::fputs(text.toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
        if (!saved) std::fprintf(stderr, "quorvane: could not save %s\n", qPrintable(picture_));
        QCoreApplication::exit(saved ? 0 : 1);
    }
};

}  // namespace

bool startSnapshot(ProgramWindows& windows, const QString& picture)
{
    if (picture.isEmpty()) return false;
    // The hook is in place before the click, which runs only once the event loop does.
    windows.mainWindowBuilt = [picture](MainWindow& window) { new FirstPaint(window, picture); };
    QTimer::singleShot(0, windows.splash().cmdStart, &QPushButton::click);
    return true;
}

}  // namespace quorvane
