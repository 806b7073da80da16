// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialogs/aboutbox.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "app/dialogs/sysinfo.h"
#include "app/layout/layout.h"
#include "toolkit/toolkit.h"

namespace quorvane {

namespace {

// Builds a fixed-size window with the program's title, version and licence notes, and tries to
// start a system-information tool on request. Two helpers create the labels and the separator
// lines at given rectangles, and the constructor places everything from measurements in twips, 15
// to the pixel going by the designed size. Form_Load fills in the title and version afterwards, so
// it needs the labels to exist. StartSysInfo looks up the tool in two settings in turn and shows
// this one message when it cannot be started.
const QString kSysInfoUnavailable =
    QStringLiteral("System Information Is Unavailable At This Time");

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& rect)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Plain text keeps Qt from guessing the format, so characters that look like markup appear as
    // they are.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setGeometry(rect);
    return label;
}

// A line drawn as a thin filled box.
QFrame* makeLine(QWidget* parent, const QString& name, const QRect& rect, QRgb colour)
{
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    line->setGeometry(rect);
    // A child widget normally lets its parent's background show through. Without this the Window
    // colour set below would not be painted and the line would be invisible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(colour));
    line->setPalette(palette);
    return line;
}

}  // namespace

// The toolkit, settings and launcher are kept as references, so they must outlive the box.
AboutBox::AboutBox(Toolkit& toolkit, const SettingsStore& settings, ProgramLauncher& launcher,
                   const QWidget* centreOn)
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      toolkit_(toolkit),
      settings_(settings),
      launcher_(launcher)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Quorvane"));
    setWindowIcon(programIcon());
    setModal(false);
    setFont(defaultControlFont());

    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    // 540 twips are 36 pixels. The frame takes 2 on each side, which leaves exactly 32 for the
    // icon.
    picIcon->setGeometry(twipsRect(240, 240, 540, 540));
    picIcon->setAlignment(Qt::AlignCenter);
    picIcon->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picIcon->setLineWidth(2);
    picIcon->setAutoFillBackground(true);
    {
        QPalette palette = picIcon->palette();
        palette.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
        picIcon->setPalette(palette);
    }
    // Passing the device pixel ratio yields a pixmap with enough detail for high-density screens
    // while it still occupies 32 by 32 logical pixels.
    picIcon->setPixmap(programIcon().pixmap(QSize(32, 32), devicePixelRatioF()));

    lblTitle =
        makeLabel(this, QStringLiteral("lblTitle"), QString(), twipsRect(1050, 240, 4092, 480));
    lblVersion = makeLabel(this, QStringLiteral("lblVersion"), QStringLiteral("Version"),
                           twipsRect(1050, 780, 4092, 225));
    Label1 = makeLabel(this, QStringLiteral("Label1"),
                       QStringLiteral("Copyright the Quorvane authors. Licensed under the GNU "
                                      "General Public License, version 3 or later."),
                       twipsRect(1020, 1140, 4815, 480));
    lblDescription =
        makeLabel(this, QStringLiteral("lblDescription"), QStringLiteral("Chess Training System"),
                  twipsRect(1020, 1680, 4095, 510));
    // The text colour is fixed to black here, so these labels do not follow the text colour of the
    // desktop theme.
    for (QLabel* label : {Label1, lblDescription}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(palette);
    }

    // Line1(1) from (225, 2430) to (5657, 2430), one pixel; Line1(0) from
    // (240, 2445) to (5657, 2445), two pixels: grey over white, etched.
    Line1[1] =
        makeLine(this, QStringLiteral("Line1_1"),
                 QRect(twips(225), twips(2430), twips(5657) - twips(225) + 1, 1), 0xff808080);
    // This one starts at pixel row 163, directly beneath the grey line, and covers two rows, so
    // the two lines touch without overlapping.
    Line1[0] =
        makeLine(this, QStringLiteral("Line1_0"),
                 QRect(twips(240), twips(2445), twips(5657) - twips(240) + 1, 2), 0xffffffff);

    lblDisclaimer = makeLabel(
        this, QStringLiteral("lblDisclaimer"),
        QStringLiteral("This program is free software and comes with ABSOLUTELY NO WARRANTY. "
                       "You may share and change it under the terms of its licence."),
        twipsRect(255, 2625, 3870, 825));
    {
        QPalette palette = lblDisclaimer->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        lblDisclaimer->setPalette(palette);
    }

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(twipsRect(4245, 2625, 1467, 345));
    // Enter presses OK as the default button; Esc rejects the dialog, which
    // closes it the same way.
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setGeometry(twipsRect(4260, 3075, 1452, 345));
    // An auto-default button takes over Enter while it has the focus. Turning that off keeps Enter
    // on OK even after the user has tabbed to this button.
    cmdSysInfo->setAutoDefault(false);

    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, &AboutBox::StartSysInfo);

    setFixedSize(kOuterSize);
    // QRect's right() and bottom() name the last pixel inside the rectangle, so 1 is added to get
    // the extent measured from the window's corner.
    keepDesignedPlacement(
        this, kOuterSize,
        QSize(cmdSysInfo->geometry().right() + 1, cmdSysInfo->geometry().bottom() + 1), centreOn);
    // Runs last because it writes to lblTitle and lblVersion, replacing the empty title and the
    // bare word "Version" they were created with.
    Form_Load();
}

void AboutBox::Form_Load()
{
    lblVersion->setText(versionText());
    lblTitle->setText(QString::fromLatin1(kAppTitle));
}

void AboutBox::StartSysInfo()
{
    QString SysInfoPath;
    // This setting holds the complete path of the program. Once it is found the search ends here:
    // a failed start shows the message and the second setting is not consulted.
    if (GetKeyValue(settings_, kLocalMachineRoot,
                    QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                    QStringLiteral("PATH"), SysInfoPath)) {
        if (!launcher_.start(SysInfoPath)) toolkit_.messageBox(kSysInfoUnavailable);
        return;
    }
    // This setting holds a folder, so the program name has to be appended before it can be
    // started.
    if (GetKeyValue(settings_, kLocalMachineRoot,
                    QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                    QStringLiteral("MSINFO"), SysInfoPath)) {
        // The stored folder is joined to the tool's name with this
        // platform's separator.
        const QString program =
            QDir::toNativeSeparators(SysInfoPath + QStringLiteral("/MSINFO32.EXE"));
        // The file test comes first, so the launcher is not called for a path where no file
        // exists. If either step fails, control falls through to the message below.
        if (QFileInfo(program).isFile() && launcher_.start(program)) return;
    }
    toolkit_.messageBox(kSysInfoUnavailable);
}

}  // namespace quorvane
