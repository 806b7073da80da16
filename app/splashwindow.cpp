// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/splashwindow.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWindow>

#include "app/layout/layout.h"
#include "toolkit/toolkit.h"

namespace quorvane {

namespace {

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& rect)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(rect);
    return label;
}

// An auto-size label takes the size of its text; with word wrap it keeps
// its width and takes the height it needs. The desktop's sans is wider than
// the face the splash was drawn for, so a right-aligned label keeps its
// right edge and grows to the left, where the design left it room.
void autoSize(QLabel* label)
{
    if (label->wordWrap()) {
        label->resize(label->width(), label->heightForWidth(label->width()));
        return;
    }
    const QRect designed = label->geometry();
    QRect fitted(designed.topLeft(), label->sizeHint());
    if (label->alignment() & Qt::AlignRight) fitted.moveRight(designed.right());
    label->setGeometry(fitted);
}

}  // namespace

SplashWindow::SplashWindow(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    // A tool window stays out of the task bar; it still counts as one of
    // the program's windows, so closing it alone ends the program.
    setAttribute(Qt::WA_QuitOnClose, true);
    setWindowIcon(programIcon());
    setFont(defaultControlFont());
    // The faces are loaded before the first control: a control made, or a
    // name given, asks whether a screen reader listens, and waits for the
    // desktop's session bus, which ReadAhead connects to meanwhile.
    for (const QFont& face : {font(), classicFont(13.5, true), classicFont(12, true)})
        QFontMetrics(face).horizontalAdvance(QStringLiteral("Quorvane"));
    // No title bar shows a caption; a screen reader names the window still.
    setAccessibleName(QString::fromLatin1(kAppTitle));

    cmdStart = new QPushButton(QStringLiteral("&Start"), this);
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    cmdStart->setGeometry(twipsRect(780, 4260, 1095, 375));
    cmdQuit = new QPushButton(QStringLiteral("&Quit"), this);
    cmdQuit->setObjectName(QStringLiteral("cmdQuit"));
    cmdQuit->setGeometry(twipsRect(3240, 4260, 1095, 375));

    fraMainFrame = new QGroupBox(this);
    fraMainFrame->setObjectName(QStringLiteral("fraMainFrame"));
    fraMainFrame->setGeometry(twipsRect(60, -60, 5100, 4230));

    Picture2 = new QLabel(fraMainFrame);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setGeometry(twipsRect(480, 300, 3930, 2520));

    lblCompanyProduct =
        makeLabel(fraMainFrame, QStringLiteral("lblCompanyProduct"),
                  QStringLiteral("The Quorvane Project"), twipsRect(240, 2940, 3405, 360));
    lblCompanyProduct->setFont(classicFont(13.5, true));
    lblCompanyProduct->setWordWrap(true);
    autoSize(lblCompanyProduct);

    lblPlatform = makeLabel(fraMainFrame, QStringLiteral("lblPlatform"), QStringLiteral("Linux"),
                            twipsRect(120, 3840, 1290, 360));
    lblPlatform->setFont(classicFont(13.5, true));
    lblPlatform->setAlignment(Qt::AlignRight | Qt::AlignTop);
    autoSize(lblPlatform);

    lblVersion = makeLabel(fraMainFrame, QStringLiteral("lblVersion"), QStringLiteral("Version"),
                           twipsRect(3360, 3840, 1410, 300));
    lblVersion->setFont(classicFont(12, true));
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignTop);

    // The licence notice is longer than the line the design left it: it
    // takes two lines on the left, and the two notices beside it keep to
    // the right edge of their boxes, clear of it.
    lblWarning =
        makeLabel(fraMainFrame, QStringLiteral("lblWarning"),
                  QStringLiteral("Free software under the\nGPL-3.0-or-later; no warranty."),
                  twipsRect(240, 3360, 2655, 195));
    autoSize(lblWarning);
    Label2 = makeLabel(fraMainFrame, QStringLiteral("Label2"),
                       QStringLiteral("Engine \u00a9 Quorvane authors"),
                       twipsRect(1920, 3300, 3015, 195));
    lblCopyright =
        makeLabel(fraMainFrame, QStringLiteral("lblCopyright"),
                  QStringLiteral("\u00a9 Quorvane authors"), twipsRect(1920, 3540, 3015, 255));
    for (QLabel* notice : {Label2, lblCopyright})
        notice->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Labels fill no background of their own, so Label2 and lblCopyright,
    // which overlap lblWarning's box, show through as transparent.

    showTitlePicture();

    connect(cmdStart, &QPushButton::clicked, this, &SplashWindow::cmdStart_Click);
    connect(cmdQuit, &QPushButton::clicked, this, &SplashWindow::cmdQuit_Click);

    // No title bar, so the outer size is the window's own size.
    keepDesignedPlacement(this, kOuterSize, kOuterSize);
    Form_Load();
}

void SplashWindow::Form_Load()
{
    lblVersion->setText(versionText());
    autoSize(lblVersion);
}

void SplashWindow::cmdStart_Click()
{
    // For a moment no window of the program is open: the splash has gone
    // and the main window is not shown yet. The program must not end then.
    const bool quitWhenLastCloses = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    close();
    emit startRequested();
    QGuiApplication::setQuitOnLastWindowClosed(quitWhenLastCloses);
}

void SplashWindow::cmdQuit_Click()
{
    close();
}

void SplashWindow::showTitlePicture()
{
    const QPixmap title = builtInPixmap("splash.png", devicePixelRatioF());
    if (title.isNull()) return;
    Picture2->setPixmap(title);
    Picture2->resize(title.deviceIndependentSize().toSize());  // auto-size
}

bool SplashWindow::event(QEvent* event)
{
    if (event->type() == QEvent::ScreenChangeInternal && Picture2 &&
        Picture2->pixmap().devicePixelRatio() != devicePixelRatioF())
        showTitlePicture();
    return QWidget::event(event);
}

}  // namespace quorvane
