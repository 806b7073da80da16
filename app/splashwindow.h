// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// frmSplash: the window the program opens with. Start leads on to the main
// window; Quit ends the program before anything else has been touched.

#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;

namespace quorvane {

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);

    // The designed outer size: 5175 x 4710 twips.
    static constexpr QSize kOuterSize{345, 314};

    QPushButton* cmdStart;
    QPushButton* cmdQuit;
    QGroupBox* fraMainFrame;
    QLabel* Picture2 = nullptr;
    QLabel* lblCompanyProduct;
    QLabel* lblPlatform;
    QLabel* lblVersion;
    QLabel* lblWarning;
    QLabel* Label2;
    QLabel* lblCopyright;

signals:
    // Start was pressed and the splash is gone: the main window is to be
    // shown now, while the program is kept from ending.
    void startRequested();

protected:
    // On a screen of another scale the title picture is made again for it.
    bool event(QEvent* event) override;

private:
    // The title picture at the window's scale.
    void showTitlePicture();
    void Form_Load();
    void cmdStart_Click();
    void cmdQuit_Click();
};

}  // namespace quorvane
