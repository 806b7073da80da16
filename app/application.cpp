// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application.h"

#include <QApplication>
#include <QProxyStyle>
#include <QWidget>
#include <initializer_list>

#include "app/layout.h"
#include "app/toolkit.h"
#include "display/pictures.h"

namespace quorvane {

namespace {

// The desktop's style, with one change: the arrow a menu bar keeps for menus
// that do not fit is read straight from the style's PNG files. The style
// itself hands them to QIcon by file name, and QIcon then asks every image
// plugin on the machine whether it can read them, which loads all of those
// plugins (and the SVG and JPEG libraries behind them) while the main window
// is being built, before anything is on the screen.
class ProgramStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton ||
            which == SP_ToolBarVerticalExtensionButton) {
            const bool rtl = (widget ? widget->layoutDirection() : QApplication::layoutDirection()) ==
                             Qt::RightToLeft;
            const QIcon icon = which == SP_ToolBarVerticalExtensionButton
                                   ? fromFiles({"v-5", "v-10", "v-20"})
                               : rtl ? fromFiles({"h-rtl-8", "h-rtl-16", "h-rtl-32"})
                                     : fromFiles({"h-8", "h-16", "h-32"});
            if (!icon.isNull()) return icon;
        }
        return QProxyStyle::standardIcon(which, option, widget);
    }

private:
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

void prepareApplication()
{
    QApplication::setApplicationName(QString::fromLatin1(kAppTitle));
    QApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision));
    QApplication::setStyle(new ProgramStyle);
    QApplication::setWindowIcon(programIcon());
}

}  // namespace quorvane
