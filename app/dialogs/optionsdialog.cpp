// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialogs/optionsdialog.h"

#include <QButtonGroup>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <algorithm>

#include "app/layout/layout.h"
#include "toolkit/toolkit.h"

namespace quorvane {

namespace {

// Lets the user choose how the right move is revealed and keeps the choice as one word on the
// first line of a file. The constructor builds the tabs and buttons, then loads the stored choice
// as its last step, when the radio buttons exist. OK and Apply both save through SaveOptions,
// while Cancel just closes. MoveSetting follows the file: it changes after a successful read or a
// completed write, not when a radio button is clicked. The other two tabs show fixed text.
const QString kShow = QStringLiteral("show");
// The second choice: anything but "show" selects it when read back.
const QString kWait = QStringLiteral("wait");

}  // namespace

OptionsDialog::OptionsDialog(Toolkit& toolkit, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      toolkit_(toolkit)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    setModal(true);
    setFont(defaultControlFont());

    // The tab pages stay empty: the controls belong to the tab control
    // itself, placed relative to its corner, and only the current tab's
    // controls are shown.
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setAccessibleName(QStringLiteral("Options"));
    SSTab1->setGeometry(twipsRect(120, 120, 5775, 1935));
    for (const char* caption : {"How to &Show Me", "&Display", "&Score Tracking"})
        SSTab1->addTab(new QWidget, QString::fromLatin1(caption));

    // The tab control creates its page area first, so children added to it later are stacked above
    // the empty pages and stay visible.
    Option1[0] = new QRadioButton(QStringLiteral("&Immediately show me the right move"), SSTab1);
    Option1[0]->setObjectName(QStringLiteral("Option1_0"));
    Option1[0]->setGeometry(twipsRect(900, 600, 4155, 495));
    Option1[1] =
        new QRadioButton(QStringLiteral("&Wait until I click on the right square"), SSTab1);
    Option1[1]->setObjectName(QStringLiteral("Option1_1"));
    Option1[1]->setGeometry(twipsRect(900, 1080, 4155, 495));
    // The group makes the two choices exclusive, so checking one clears the other.
    auto* group = new QButtonGroup(this);
    group->addButton(Option1[0], 0);
    group->addButton(Option1[1], 1);

    lblDisplay = new QLabel(QStringLiteral("Display is Familiar Set"), SSTab1);
    lblDisplay->setObjectName(QStringLiteral("lblDisplay"));
    lblDisplay->setGeometry(twipsRect(540, 1020, 1695, 315));
    lblScoreTracking = new QLabel(QStringLiteral("Score Tracking is at row level"), SSTab1);
    lblScoreTracking->setObjectName(QStringLiteral("lblScoreTracking"));
    lblScoreTracking->setGeometry(twipsRect(540, 780, 3015, 495));
    for (QLabel* label : {lblDisplay, lblScoreTracking}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        fitToCaption(label);
    }

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(twipsRect(2400, 2160, 1095, 375));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(twipsRect(3600, 2160, 1095, 375));
    cmdApply = new QPushButton(QStringLiteral("&Apply"), this);
    cmdApply->setObjectName(QStringLiteral("cmdApply"));
    cmdApply->setGeometry(twipsRect(4800, 2160, 1095, 375));
    // With auto-default off and no default button, Enter does not press any of the three, so it
    // cannot save or close by accident.
    for (QPushButton* button : {cmdOK, cmdCancel, cmdApply}) button->setAutoDefault(false);

    // Connected after the tabs and controls are made. Adding the first tab already emits
    // currentChanged, and showTab would then use control pointers that are not set yet.
    connect(SSTab1, &QTabWidget::currentChanged, this, &OptionsDialog::showTab);
    connect(cmdOK, &QPushButton::clicked, this, &OptionsDialog::cmdOK_Click);
    // Esc and the title bar's close button reject the dialog too; none of
    // the three writes anything.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdApply, &QPushButton::clicked, this, &OptionsDialog::cmdApply_Click);

    // The signal for the first tab was emitted before the connection above, so the controls of the
    // other tabs have to be hidden by this direct call.
    showTab(SSTab1->currentIndex());
    keepDesignedPlacement(
        this, kOuterSize,
        QSize(cmdApply->geometry().right() + 1, cmdApply->geometry().bottom() + 1), owner);
    // Locks the size the dialog has at this point, so it must follow keepDesignedPlacement.
    setFixedSize(size());
    LoadOptions();
}

void OptionsDialog::showTab(int index)
{
    // The controls are not children of the pages, so the tab control does not hide them itself. A
    // control added to a tab needs a line here as well.
    Option1[0]->setVisible(index == 0);
    Option1[1]->setVisible(index == 0);
    lblDisplay->setVisible(index == 1);
    lblScoreTracking->setVisible(index == 2);
}

void OptionsDialog::LoadOptions()
{
    QFile file(QString::fromLatin1(kOptionsFileName));
    // On a first run without the file, neither choice is selected and MoveSetting stays empty.
    if (!file.open(QIODevice::ReadOnly)) return;
    // A file of zero length has no first line at all.
    if (file.atEnd()) return;
    QByteArray line = file.readLine();
    if (file.error() != QFileDevice::NoError) return;
    // The line ends at the first line break of either kind.
    qsizetype end = line.size();
    // Takes the earlier of the two breaks: for "show\r\n" the line feed is at 5 and the carriage
    // return at 4, so 4 characters remain. The file is opened without text translation, so the
    // carriage return can still be there. A line without a break keeps its full length.
    for (const char lineBreak : {'\n', '\r'}) {
        const qsizetype at = line.indexOf(lineBreak);
        if (at >= 0) end = std::min(end, at);
    }
    line.truncate(end);
    file.close();

    MoveSetting = QString::fromLocal8Bit(line);
    // The comparison is exact, so "Show", "show " with a trailing blank and an empty first line
    // all select the second choice.
    const bool show = MoveSetting == kShow;
    Option1[0]->setChecked(show);
    Option1[1]->setChecked(!show);
}

bool OptionsDialog::SaveOptions()
{
    // When neither button is checked, as after a load that found no file, the second choice is
    // what gets written.
    const QString setting = Option1[0]->isChecked() ? kShow : kWait;
    QFile file(QString::fromLatin1(kOptionsFileName));
    // Opening truncates the file at once, so the old setting is gone from it even if the write
    // below fails.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        toolkit_.messageBox(file.errorString());
        return false;
    }
    const QByteArray line = setting.toLocal8Bit() + '\n';
    // QFile buffers what it is given, so a full disk may not show up until the flush. Both results
    // are needed to know that the line was written.
    if (file.write(line) != line.size() || !file.flush()) {
        // The text is copied before closing because close() clears the file's error state.
        const QString error = file.errorString();
        file.close();
        toolkit_.messageBox(error);
        return false;
    }
    file.close();
    // Reached after a successful flush, so a failed save leaves the previous value in place.
    MoveSetting = setting;
    return true;
}

void OptionsDialog::cmdOK_Click()
{
    // The dialog closes whatever the result is; SaveOptions has already shown the message for a
    // failure.
    SaveOptions();
    accept();
}

void OptionsDialog::cmdApply_Click()
{
    // Apply leaves the dialog open, so success is confirmed with a message. After a failure the
    // error has been shown and nothing more is said.
    if (SaveOptions()) toolkit_.messageBox(QStringLiteral("Saved!"));
}

}  // namespace quorvane
