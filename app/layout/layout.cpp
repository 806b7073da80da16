// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/layout/layout.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "display/pictures.h"

namespace quorvane {

namespace {

QMargins frameOf(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// Watches a window for its first show and places it then.
class DesignedPlacement : public QObject {
public:
    DesignedPlacement(QWidget* window, QSize outerSize, QSize minimumContents, const QWidget* owner)
        : QObject(window),
          window_(window),
          outerSize_(outerSize),
          minimumContents_(minimumContents),
          owner_(owner)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Show && !shown_) {
            shown_ = true;
            place();
            QTimer::singleShot(250, this, [this] {
                if (frameOf(window_) != placedWith_) place();
            });
        }
        return false;
    }

private:
    void place()
    {
        placedWith_ = frameOf(window_);
        placeWindow(window_, outerSize_, minimumContents_, owner_);
    }

    QWidget* window_;
    QSize outerSize_;
    QSize minimumContents_;
    QPointer<const QWidget> owner_;
    QMargins placedWith_;
    bool shown_ = false;
};

}  // namespace

QFont classicFont(qreal pointSize, bool bold)
{
    QFont font = QApplication::font();
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

void fitToCaption(QLabel* label)
{
    const QRect designed = label->geometry();
    if (label->wordWrap()) {
        label->resize(designed.width(),
                      std::max(designed.height(), label->heightForWidth(designed.width())));
        return;
    }
    const QSize hint = label->sizeHint();
    QRect fitted(designed.topLeft(), QSize(std::max(designed.width(), hint.width()),
                                           std::max(designed.height(), hint.height())));
    if (label->alignment() & Qt::AlignRight) fitted.moveRight(designed.right());
    label->setGeometry(fitted);
}

QPixmap builtInPixmap(const char* fileName, qreal scale)
{
    const QString name = QLatin1String(fileName);
    if (scale == 1.0) return QPixmap::fromImage(builtInPicture(name));

    // The picture drawn at twice or three times its size that is nearest
    // above the scale, brought to the scale's own size when it lies between.
    const int factor = scale <= 2.0 ? 2 : 3;
    QString scaledName = name;
    scaledName.insert(name.lastIndexOf(QLatin1Char('.')), QStringLiteral("@%1x").arg(factor));
    QImage picture = builtInPicture(scaledName);
    if (picture.isNull()) return QPixmap::fromImage(builtInPicture(name));
    const QSize size(qRound(picture.width() * scale / factor),
                     qRound(picture.height() * scale / factor));
    if (size != picture.size())
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The ratio is set while the picture is this function's alone: set on the
    // pixmap, it would copy the pixels the two share.
    picture.setDevicePixelRatio(scale);
    return QPixmap::fromImage(std::move(picture));
}

QIcon builtInIcon(const char* fileName)
{
    const QString name = QLatin1String(fileName);
    QIcon icon(QPixmap::fromImage(builtInPicture(name)));
    // The larger drawings as well when a screen is scaled; the icon picks
    // the one that fits.
    qreal scale = 1.0;
    for (const QScreen* screen : QGuiApplication::screens())
        scale = std::max(scale, screen->devicePixelRatio());
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    for (int factor = 2; factor <= 3 && factor < scale + 1.0; ++factor) {
        QString scaledName = name;
        scaledName.insert(dot, QStringLiteral("@%1x").arg(factor));
        const QImage picture = builtInPicture(scaledName);
        if (!picture.isNull()) icon.addPixmap(QPixmap::fromImage(picture));
    }
    return icon;
}

QIcon programIcon()
{
    // The application's icon is the program's icon once it has been set.
    const QIcon application = QApplication::windowIcon();
    return application.isNull() ? builtInIcon("icon.png") : application;
}

QFont defaultControlFont()
{
    return classicFont(8.25);
}

void placeWindow(QWidget* window, QSize outerSize, QSize minimumContents, const QWidget* owner)
{
    const QMargins frame = frameOf(window);
    const QSize contents(
        std::max(outerSize.width() - frame.left() - frame.right(), minimumContents.width()),
        std::max(outerSize.height() - frame.top() - frame.bottom(), minimumContents.height()));
    if (window->minimumSize() == window->maximumSize())
        window->setFixedSize(contents);
    else
        window->resize(contents);

    QRect area;
    if (owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (const QScreen* screen = window->screen())
        area = screen->availableGeometry();
    const QSize outer = contents.grownBy(frame);
    // For a top-level window, move() places the outer corner of its frame.
    window->move(area.center() - QPoint(outer.width() / 2, outer.height() / 2));
}

void keepDesignedPlacement(QWidget* window, QSize outerSize, QSize minimumContents,
                           const QWidget* owner)
{
    placeWindow(window, outerSize, minimumContents, owner);
    new DesignedPlacement(window, outerSize, minimumContents, owner);
}

}  // namespace quorvane
