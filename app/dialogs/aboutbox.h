// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// frmAbout: title, version and description of the program, and a button
// that starts the system-information tool where one is set up.

#include <QDialog>
#include <QPointer>

class QFrame;
class QLabel;
class QPushButton;

namespace quorvane {

class ProgramLauncher;
class SettingsStore;
class Toolkit;

class AboutBox : public QDialog {
    Q_OBJECT
public:
    // The box has no owner, so the main window stays usable beside it and
    // the program keeps running while it is open; `centreOn` only places it.
    AboutBox(Toolkit& toolkit, const SettingsStore& settings, ProgramLauncher& launcher,
             const QWidget* centreOn = nullptr);

    // The designed outer size: 5865 x 3630 twips.
    static constexpr QSize kOuterSize{391, 242};

    // Starts the system-information tool, or says that it cannot.
    void StartSysInfo();

    QLabel* picIcon;
    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* Label1;
    QLabel* lblDescription;
    // Line1(1) and Line1(0), which together draw an etched separator.
    QFrame* Line1[2];
    QLabel* lblDisclaimer;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;

private:
    void Form_Load();

    Toolkit& toolkit_;
    const SettingsStore& settings_;
    ProgramLauncher& launcher_;
};

}  // namespace quorvane
