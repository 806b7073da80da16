// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// frmQuorvane: the training window. It owns the controls, the menu bar and
// the training session, and routes every event of its controls to the
// session; the training itself happens there.

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

#include "app/collections/collections.h"
#include "app/flexgrid.h"
#include "app/labeladapter.h"
#include "display/boardpainter.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QWindow;

namespace quorvane {

class AboutBox;
class AccessLayer;
class Announcer;
class CollectionSwitch;
class MyGamesDialog;
class Narrator;
class SourceLine;
class NewCollectionDialog;
class BoardView;
class ClassicButton;
class KeyboardInput;
class ProgramLauncher;
class SettingsStore;
class StatisticsCommand;
class Toolkit;
class Trainer;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Every message goes through `toolkit`; the about box finds the
    // system-information tool through `settings` and starts it with
    // `launcher`.
    MainWindow(Toolkit& toolkit, const SettingsStore& settings, ProgramLauncher& launcher,
               QWidget* parent = nullptr);
    // The platform's own settings store and launcher.
    explicit MainWindow(Toolkit& toolkit, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The designed outer size: 9480 x 6510 twips, frame and menu bar included.
    static constexpr QSize kOuterSize{632, 434};

    Trainer& trainer() { return *trainer_; }
    // Draws the board again with device pixels of the given scale: the
    // board view asks for it when it is shown at another scale than its
    // surface's.
    void applyDeviceScale(qreal scale);
    // The about box while it is open.
    AboutBox* aboutBox() const;
    // Answers typed on the keyboard, and what a screen reader is told.
    KeyboardInput* keyboard() const;
    Announcer* announcer() const;
    // What a screen reader is told of the play, a message per command.
    Narrator* narrator() const;

    // Switches the training to another collection without a restart: the
    // old connection and record sets are closed, the new database set up as
    // at start, and the choice remembered for the launcher. A switch asked
    // for while a command is handled or a piece slides waits for it to end.
    // A collection that cannot be opened, or whose marks could not be
    // saved, is reported and the current one stays.
    void openCollection(const CollectionInfo& collection);
    bool switchPending() const;
    // The folder of the database in training.
    QString collectionFolder() const;
    // The New Collection dialog while it is up (it is not modal).
    NewCollectionDialog* newCollectionDialog() const;
    // The New Collection from My Games dialog while it is up.
    MyGamesDialog* myGamesDialog() const;
    // The statistics window while it is open.
    QWidget* statisticsWindow() const;

    // --- Controls ----------------------------------------------------------
    ClassicButton* cmdShowMe;
    // Plays the move before the test again.
    ClassicButton* cmdMoveBefore = nullptr;
    ClassicButton* cmdHint;
    QGroupBox* Frame3;
    QLabel* lblTalk;
    ClassicButton* cmdMakeDatabase;
    BoardView* PicBoard;
    QGroupBox* Frame1;
    QLabel* Label4;
    QLabel* lblStatus;
    QLabel* Label1;
    QLabel* lblBook;
    QLabel* Label2;
    QLabel* lblPuzzle;
    QGroupBox* Frame2;
    // Elements 0 to 3 of the book buttons; all share one handler.
    ClassicButton* cmdOrder[4];
    FlexGrid* MSFlexGrid1;
    QGroupBox* Frame5;
    // The running cycle, at the right of the menu bar.
    QLabel* lblCycle;

    // --- Menu bar ----------------------------------------------------------
    QMenu* Filex;
    // Questions asked of the board, answered in the panel.
    QMenu* mnuPosition;
    QAction* mnuPageSetup;
    QAction* mnuPrintPreview;
    QAction* mnuPrint;
    QAction* mnuOpenCollection;
    QAction* mnuNewCollection;
    QAction* mnuNewFromGames;
    QAction* Exitx;
    QAction* mnuStatistics;
    QAction* mnuDrill;
    QAction* mnuReviewDue;
    QAction* mnuPreferences;
    QAction* mnuOptions;
    QAction* mnuReset;
    QAction* mnuHelp;
    QAction* mnuAbout;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void connectRoutes();
    // Keyboard answers, the board cursor and the screen reader's names and
    // announcements.
    void setUpKeyboardAndReader();
    // A click from the keyboard on the centre of screen square (x, y).
    void keyboardClick(int x, int y);

    // Runs one routed handler. A failure that the training logic does not
    // handle itself is reported by name and ends the program.
    void route(const std::function<void()>& handler);
    // After every command: the controls as the side of the test on the
    // board needs them (the coordinates, Show's words, the move before
    // button), and a move before due is played.
    void testSideShown();

    // Whether an activation of this window counts: the first one, and every
    // return from another window of the program; not a return from another
    // application or from a message box.
    bool activationCounts();
    void focusWindowChanged(QWindow* window);

    // --- Handlers ----------------------------------------------------------
    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    void PicBoard_MouseDown(int x, int y);
    void cmdShowMe_Click();
    void cmdHint_Click();
    // The player moved a piece on the board (as the preferences allow).
    void PicBoard_PieceMoved(QPoint from, QPoint to);
    // Whether a press on the board picks up a piece, as the preferences say.
    void applyPiecePicking();
    void cmdOrder_Click(int Index);
    void cmdMakeDatabase_Click();
    void MSFlexGrid1_MouseDown();
    void Exitx_Click();
    void mnuOptions_Click();
    void mnuReset_Click();
    void mnuHelp_Click();
    void mnuAbout_Click();
    // The training switched to another collection: it goes on there.
    void collectionSwitched();
    // The statistics window.
    void mnuStatistics_Click();
    void mnuDrill_Click();
    void mnuReviewDue_Click();
    // Shows the running cycle as it stands.
    void refreshCycle();
    // Asks the board the question typed in a small dialog.
    void mnuAsk_Click();
    void mnuPreferences_Click();

    Toolkit& toolkit_;
    const SettingsStore& settings_;
    ProgramLauncher& launcher_;
    SpriteSet sprites_;
    std::unique_ptr<LabelAdapter> lblBookLabel_;
    std::unique_ptr<LabelAdapter> lblPuzzleLabel_;
    std::unique_ptr<LabelAdapter> lblStatusLabel_;
    std::unique_ptr<LabelAdapter> lblTalkLabel_;
    std::unique_ptr<FlexGridAdapter> gridAdapter_;
    std::unique_ptr<Trainer> trainer_;
    QPointer<AboutBox> about_;
    CollectionSwitch* collections_ = nullptr;
    std::unique_ptr<AccessLayer> access_;
    std::unique_ptr<StatisticsCommand> statistics_;
    // Where the test on the board came from.
    std::unique_ptr<SourceLine> source_;

    QTimer* cycleClock_ = nullptr;
    bool loaded_ = false;
    int activations_ = 0;
    // Where the keyboard focus was among the program's windows, now and
    // just before: none (another application), a window of the program, or
    // a message box.
    enum class FocusOwner { None, ProgramWindow, MessageBox };
    QPointer<QWindow> focusWindow_;
    FocusOwner focusNow_ = FocusOwner::None;
    FocusOwner focusBefore_ = FocusOwner::None;
};

}  // namespace quorvane
