// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// frmOptions: how the right move is revealed, kept as one line in the file
// Options.Dat in the working directory.

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace quorvane {

class Toolkit;

// The options file; the name carries no folder.
inline constexpr const char* kOptionsFileName = "Options.Dat";

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    // Modal over `owner`, centred on it. Opening it reads Options.Dat.
    explicit OptionsDialog(Toolkit& toolkit, QWidget* owner = nullptr);

    // The designed outer size: 5985 x 2625 twips.
    static constexpr QSize kOuterSize{399, 175};

    // Reads the first line of Options.Dat into MoveSetting and selects the
    // matching choice; any failure leaves everything as it was.
    void LoadOptions();
    // Writes the selected choice to Options.Dat; a failure is shown to the
    // user and false is returned.
    bool SaveOptions();

    // The setting as last read or written: "show" for the first choice.
    QString MoveSetting;

    QTabWidget* SSTab1;
    QRadioButton* Option1[2];
    QLabel* lblDisplay;
    QLabel* lblScoreTracking;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QPushButton* cmdApply;

private:
    void showTab(int index);
    void cmdOK_Click();
    void cmdApply_Click();

    Toolkit& toolkit_;
};

}  // namespace quorvane
