// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application.h"

#include <fontconfig/fontconfig.h>
#include <qdrawutil.h>

#include <QApplication>
#include <QDBusConnection>
#include <QGroupBox>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>
#include <initializer_list>

#include "app/layout/layout.h"
#include "app/mainwindow.h"
#include "app/splashwindow.h"
#include "display/boardpainter.h"
#include "display/pictures.h"
#include "toolkit/toolkit.h"

namespace quorvane {

namespace {

// The desktop's style, with the pictures it reads from its own PNG files
// read as PNG. Left to itself the style names them to QIcon and QPixmap by
// file name, and those ask every image plugin on the machine whether it can
// read them, which loads all of those plugins (and the SVG and JPEG
// libraries behind them) while the main window is built and first painted:
// the arrow a menu bar keeps for menus that do not fit, and the frame of a
// group box, drawn as Fusion draws it.
class ProgramStyle : public QProxyStyle {
public:
    ProgramStyle()
        : groupBoxFrame_(QPixmap::fromImage(readPng(
              QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"))))
    {
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_FrameGroupBox && !groupBoxFrame_.isNull() &&
            baseStyle()->name() == QLatin1String("fusion")) {
            // Below the title, when there is one.
            constexpr int kTopMargin = 3;
            const auto* box = qobject_cast<const QGroupBox*>(widget);
            const int top = box && !box->isCheckable() && box->title().isEmpty()
                                ? kTopMargin
                                : qMax(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget),
                                       option->fontMetrics.height()) +
                                      kTopMargin;
            qDrawBorderPixmap(painter, option->rect.adjusted(0, top, 0, 0), QMargins(6, 6, 6, 6),
                              groupBoxFrame_);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton ||
            which == SP_ToolBarVerticalExtensionButton) {
            const bool rtl = (widget ? widget->layoutDirection()
                                     : QApplication::layoutDirection()) == Qt::RightToLeft;
            const QIcon icon = which == SP_ToolBarVerticalExtensionButton
                                   ? fromFiles({"v-5", "v-10", "v-20"})
                               : rtl ? fromFiles({"h-rtl-8", "h-rtl-16", "h-rtl-32"})
                                     : fromFiles({"h-8", "h-16", "h-32"});
            if (!icon.isNull()) return icon;
        }
        return QProxyStyle::standardIcon(which, option, widget);
    }

private:
    QPixmap groupBoxFrame_;

    static QIcon fromFiles(std::initializer_list<const char*> sizes)
    {
        QIcon icon;
        for (const char* size : sizes) {
            const QImage picture = readPng(
                QStringLiteral(":/qt-project.org/styles/commonstyle/images/toolbar-ext-%1.png")
                    .arg(QLatin1String(size)));
            if (!picture.isNull()) icon.addPixmap(QPixmap::fromImage(picture));
        }
        return icon;
    }
};

}  // namespace

ReadAhead::ReadAhead() : reader_([] { FcInit(); }) {}

ReadAhead::~ReadAhead()
{
    if (reader_.joinable()) reader_.join();
    if (bus_.joinable()) bus_.join();
}

void ReadAhead::wait()
{
    // The first control made asks whether a screen reader listens, and
    // that connects to the desktop's session bus and waits for it. The
    // connection is made here, beside the splash's faces being loaded.
    if (!bus_.joinable()) bus_ = std::thread([] { QDBusConnection::sessionBus(); });
    if (!reader_.joinable()) return;
    reader_.join();
    const qreal scale = qApp->devicePixelRatio();
    if (scale == 1.0) return;
    reader_ = std::thread(SpriteSet::renderAhead(scale));
    // Done before the application that the pieces are drawn with goes.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [this] {
        if (reader_.joinable()) reader_.join();
    });
}

ProgramWindows::ProgramWindows() : splash_(std::make_unique<SplashWindow>())
{
    QObject::connect(splash_.get(), &SplashWindow::startRequested, splash_.get(), [this] {
        mainWindow_ = std::make_unique<MainWindow>(toolkit_);
        toolkit_.setMainWindow(mainWindow_.get());
        if (mainWindowBuilt) mainWindowBuilt(*mainWindow_);
        mainWindow_->show();
        mainWindow_->activateWindow();
    });
}

ProgramWindows::~ProgramWindows() = default;

void ProgramWindows::show()
{
    splash_->show();
}

void prepareApplication()
{
    QApplication::setApplicationName(QString::fromLatin1(kAppTitle));
    QApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision));
    // The menu bar is part of the window's designed layout, also on
    // desktops that would move it into a global menu.
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    QApplication::setStyle(new ProgramStyle);
    QApplication::setWindowIcon(programIcon());
}

}  // namespace quorvane
