// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <exception>

#include "app/access/accesslayer.h"
#include "app/access/announcer.h"
#include "app/access/narrator.h"
#include "app/access/typedmoves.h"
#include "app/boardview.h"
#include "app/classicbutton.h"
#include "app/collections/collectionswitch.h"
#include "app/dialogs/aboutbox.h"
#include "app/dialogs/optionsdialog.h"
#include "app/dialogs/preferencesdialog.h"
#include "app/dialogs/sysinfo.h"
#include "app/layout/growinglayout.h"
#include "app/layout/layout.h"
#include "app/sourceline.h"
#include "app/statistics/statisticscommand.h"
#include "store/database.h"
#include "store/testsources.h"
#include "training/cycletext.h"
#include "training/trainer.h"

namespace quorvane {

namespace {

const QColor kWindowGrey(192, 192, 192);
const QColor kLabelGrey(224, 224, 224);
const QColor kPanelYellow(255, 255, 192);

SystemSettingsStore& systemSettings()
{
    static SystemSettingsStore store;
    return store;
}

DetachedLauncher& systemLauncher()
{
    static DetachedLauncher launcher;
    return launcher;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, const QRect& rect)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(rect);
    return label;
}

void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// A label with its own background colour and a single black border.
void makeBoxed(QLabel* label, const QColor& background)
{
    label->setAutoFillBackground(true);
    setColour(label, QPalette::Window, background);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    // The caption starts right inside the border, as a classic label's
    // does, and keeps the little room there is for its text.
    label->setIndent(0);
    setColour(label, QPalette::WindowText, Qt::black);
}

QGroupBox* makeFrame(QWidget* parent, const char* name, const QString& caption, const QRect& rect)
{
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setGeometry(rect);
    return frame;
}

ClassicButton* makeButton(QWidget* parent, const char* name, const QString& caption,
                          const QRect& rect)
{
    auto* button = new ClassicButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(rect);
    return button;
}

QAction* makeAction(QObject* parent, const char* name, const QString& caption, bool available)
{
    auto* action = new QAction(caption, parent);
    action->setObjectName(QString::fromLatin1(name));
    action->setVisible(available);
    action->setEnabled(available);
    return action;
}

}  // namespace

MainWindow::MainWindow(Toolkit& toolkit, QWidget* parent)
    : MainWindow(toolkit, systemSettings(), systemLauncher(), parent)
{
}

MainWindow::MainWindow(Toolkit& toolkit, const SettingsStore& settings, ProgramLauncher& launcher,
                       QWidget* parent)
    : QMainWindow(parent),
      toolkit_(toolkit),
      settings_(settings),
      launcher_(launcher),
      // At the scale of the screen the window will open on.
      sprites_(SpriteSet::fromResources(devicePixelRatioF()))
{
    setObjectName(QStringLiteral("frmQuorvane"));
    setWindowTitle(QString::fromLatin1(kAppTitle));
    setWindowIcon(programIcon());
    setFont(defaultControlFont());
    setColour(this, QPalette::Window, kWindowGrey);

    buildControls();
    buildMenus();

    lblBookLabel_ = std::make_unique<LabelAdapter>(lblBook);
    lblPuzzleLabel_ = std::make_unique<LabelAdapter>(lblPuzzle);
    lblStatusLabel_ = std::make_unique<LabelAdapter>(lblStatus);
    lblTalkLabel_ = std::make_unique<LabelAdapter>(lblTalk);
    gridAdapter_ = std::make_unique<FlexGridAdapter>(MSFlexGrid1);
    trainer_ =
        std::make_unique<Trainer>(toolkit_,
                                  TrainerControls{*lblBookLabel_, *lblPuzzleLabel_,
                                                  *lblStatusLabel_, *lblTalkLabel_, *gridAdapter_},
                                  sprites_);
    trainer_->setDeviceScale(sprites_.scale());
    trainer_->setPreferences(Preferences::load());
    PicBoard->setSurface(&trainer_->boardSurface());

    collections_ =
        new CollectionSwitch(this, toolkit_, *trainer_,
                             [this](const std::function<void()>& handler) { route(handler); });
    connect(collections_, &CollectionSwitch::opened, this, [this](const QString& title) {
        setWindowTitle(collections_->windowTitle());
        source_->readFrom(collections_->folder());
        if (access_) access_->narrator()->collectionOpened(title);
    });
    connect(collections_, &CollectionSwitch::settled, this, &MainWindow::collectionSwitched);
    statistics_ = std::make_unique<StatisticsCommand>(
        this, toolkit_,
        StatisticsHooks{[this] {
                            History history = trainer_->storedHistory();
                            history.sources = readTestSources(collections_->folder());
                            return history;
                        },
                        [this](int book, int puzzle) {
                            route([this, book, puzzle] { trainer_->ChooseTest(book, puzzle); });
                        }});

    source_ = std::make_unique<SourceLine>(statusBar());
    connectRoutes();
    setUpKeyboardAndReader();

    setWindowTitle(collections_->windowTitle());

    // The client area holds the menu bar and below it every control; the
    // board is the tallest at 414 pixels.
    const int menuHeight = menuBar()->sizeHint().height();
    keepDesignedPlacement(this, kOuterSize,
                          QSize(Frame5->geometry().right() + 1, menuHeight + 414));
}

MainWindow::~MainWindow()
{
    // The board surface belongs to the session; it must not call back into
    // a view that is going away.
    if (trainer_) {
        trainer_->boardSurface().setChangedCallback({});
        trainer_->setObserver(nullptr);
    }
}

KeyboardInput* MainWindow::keyboard() const
{
    return access_ ? access_->keyboard() : nullptr;
}

Announcer* MainWindow::announcer() const
{
    return access_ ? access_->announcer() : nullptr;
}

Narrator* MainWindow::narrator() const
{
    return access_ ? access_->narrator() : nullptr;
}

AboutBox* MainWindow::aboutBox() const
{
    return about_;
}

void MainWindow::openCollection(const CollectionInfo& collection)
{
    collections_->open(collection);
}

bool MainWindow::switchPending() const
{
    return collections_->pending();
}

QString MainWindow::collectionFolder() const
{
    return collections_->folder();
}

NewCollectionDialog* MainWindow::newCollectionDialog() const
{
    return collections_->newCollectionDialog();
}

MyGamesDialog* MainWindow::myGamesDialog() const
{
    return collections_->myGamesDialog();
}

QWidget* MainWindow::statisticsWindow() const
{
    return statistics_->window();
}

void MainWindow::buildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setAutoFillBackground(true);
    setCentralWidget(client);

    cmdShowMe =
        makeButton(client, "cmdShowMe", QStringLiteral("&Show"), twipsRect(120, 5400, 675, 675));
    cmdShowMe->setIcon(builtInIcon("show.png"));
    cmdShowMe->setIconSize(QSize(32, 32));
    // Help that costs less than Show, in the free strip above the State
    // frame (Alt+I: Alt+H opens Help).
    cmdHint = makeButton(client, "cmdHint", QStringLiteral("H&int"), twipsRect(120, 15, 675, 330));
    // Plays the opponent's move before the test again (Alt+L); shown only
    // for a test that has one, beside Hint in its strip.
    cmdMoveBefore = makeButton(client, "cmdMoveBefore", QString(QChar(0x21BA)),
                               twipsRect(525, 15, 330, 330));
    cmdMoveBefore->setAccessibleName(QStringLiteral("Replay"));
    cmdMoveBefore->setToolTip(QStringLiteral("Replay the opponent's move (Alt+L)"));
    cmdMoveBefore->setShortcut(QKeySequence(Qt::ALT | Qt::Key_L));
    cmdMoveBefore->setVisible(false);

    Frame3 = makeFrame(client, "Frame3", QStringLiteral("Instructions"),
                       twipsRect(7200, 3720, 2235, 2475));
    lblTalk = makeLabel(Frame3, "lblTalk", QString(), twipsRect(60, 240, 2115, 2115));
    makeBoxed(lblTalk, kPanelYellow);
    lblTalk->setFont(classicFont(8.25, true));
    lblTalk->setWordWrap(true);

    cmdMakeDatabase = makeButton(client, "cmdMakeDatabase", QStringLiteral("&Build"),
                                 twipsRect(6360, 6300, 795, 915));
    cmdMakeDatabase->setEnabled(false);
    cmdMakeDatabase->setVisible(false);

    PicBoard = new BoardView(client);
    PicBoard->setObjectName(QStringLiteral("PicBoard"));
    PicBoard->setGeometry(twipsRect(900, 0, 6210, 6210));

    Frame1 = makeFrame(client, "Frame1", QStringLiteral("State"), twipsRect(120, 360, 735, 2415));
    Label4 = makeLabel(Frame1, "Label4", QStringLiteral("Score"), twipsRect(120, 240, 615, 315));
    lblStatus = makeLabel(Frame1, "lblStatus", QString(), twipsRect(120, 480, 495, 255));
    makeBoxed(lblStatus, kLabelGrey);
    setColour(lblStatus, QPalette::WindowText, Qt::white);
    lblStatus->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblStatus->setFont(classicFont(8.25, true));
    // The status line shows one of three captions: room for the widest.
    for (const char* status : {"Done", "new", "Miss"}) {
        lblStatus->setText(QString::fromLatin1(status));
        fitToCaption(lblStatus);
    }
    lblStatus->clear();
    Label1 = makeLabel(Frame1, "Label1", QStringLiteral("Book"), twipsRect(120, 960, 375, 195));
    lblBook = makeLabel(Frame1, "lblBook", QString(), twipsRect(120, 1200, 465, 255));
    makeBoxed(lblBook, kLabelGrey);
    Label2 = makeLabel(Frame1, "Label2", QStringLiteral("Test"), twipsRect(120, 1680, 315, 255));
    lblPuzzle = makeLabel(Frame1, "lblPuzzle", QString(), twipsRect(120, 1920, 480, 255));
    makeBoxed(lblPuzzle, kLabelGrey);
    for (QLabel* heading : {Label4, Label1, Label2}) {
        setColour(heading, QPalette::WindowText, Qt::white);
        fitToCaption(heading);
    }

    Frame2 = makeFrame(client, "Frame2", QStringLiteral("Books"), twipsRect(60, 2880, 795, 2415));
    cmdOrder[3] = makeButton(Frame2, "cmdOrder_3", QStringLiteral("&check mate"),
                             twipsRect(60, 300, 675, 495));
    cmdOrder[0] =
        makeButton(Frame2, "cmdOrder_0", QStringLiteral("&End Game"), twipsRect(60, 780, 675, 495));
    cmdOrder[1] = makeButton(Frame2, "cmdOrder_1", QStringLiteral("&Kings Pawn"),
                             twipsRect(60, 1260, 675, 495));
    cmdOrder[2] =
        makeButton(Frame2, "cmdOrder_2", QStringLiteral("&Najdorf"), twipsRect(60, 1740, 675, 495));
    for (int index : {0, 1, 2}) cmdOrder[index]->setEnabled(false);

    // The frame is made first, so the grid lies over it.
    Frame5 = makeFrame(client, "Frame5", QStringLiteral("Book"), twipsRect(7200, 0, 2235, 3675));
    MSFlexGrid1 = new FlexGrid(client);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setGeometry(twipsRect(7260, 240, 1215, 1035));

    // A larger window grows the board, and the columns beside it follow.
    new GrowingLayout(client, {PicBoard,
                               {Frame1, Frame2, cmdShowMe, cmdHint, cmdMoveBefore},
                               cmdShowMe,
                               {Frame5, MSFlexGrid1, Frame3},
                               Frame3,
                               lblTalk});
}

void MainWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    Filex = bar->addMenu(QStringLiteral("&Files"));
    Filex->setObjectName(QStringLiteral("Filex"));
    // The print entries were never finished: they can neither be seen nor
    // reached.
    mnuPageSetup = makeAction(Filex, "mnuPageSetup", QStringLiteral("Page Set&up..."), false);
    mnuPrintPreview = makeAction(Filex, "mnuPrintPreview", QStringLiteral("Print Pre&view"), false);
    mnuPrint = makeAction(Filex, "mnuPrint", QStringLiteral("&Print..."), false);
    mnuOpenCollection =
        makeAction(Filex, "mnuOpenCollection", QStringLiteral("&Open Collection..."), true);
    mnuOpenCollection->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuNewCollection =
        makeAction(Filex, "mnuNewCollection", QStringLiteral("&New Collection..."), true);
    mnuNewCollection->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuNewFromGames = makeAction(Filex, "mnuNewFromGames",
                                 QStringLiteral("New Collection from &My Games..."), true);
    Exitx = makeAction(Filex, "Exitx", QStringLiteral("&Exit"), true);
    Filex->addActions({mnuOpenCollection, mnuNewCollection, mnuNewFromGames, mnuPageSetup,
                       mnuPrintPreview, mnuPrint, Exitx});
    // The cycles of training and the drill of their missed and slow tests.
    mnuStatistics = makeAction(Filex, "mnuStatistics", QStringLiteral("&Statistics..."), true);
    mnuDrill = makeAction(Filex, "mnuDrill", QStringLiteral("&Drill Missed and Slow"), true);
    mnuReviewDue = makeAction(Filex, "mnuReviewDue", QStringLiteral("Re&view Due"), true);
    Filex->insertActions(Exitx, {mnuStatistics, mnuDrill, mnuReviewDue});
    // The player's own choices, beside the Options dialog's.
    mnuPreferences = makeAction(Filex, "mnuPreferences", QStringLiteral("P&references..."), true);
    Filex->insertAction(Exitx, mnuPreferences);

    // The questions a screen reader's user types after "/", for everyone.
    mnuPosition = bar->addMenu(QStringLiteral("&Position"));
    mnuPosition->setObjectName(QStringLiteral("mnuPosition"));
    const struct {
        const char* name;
        const char* caption;
        const char* question;
    } questions[] = {
        {"mnuWhoseMove", "&Whose Move", "w"},
        {"mnuLastMove", "&Last Move", "l"},
        {"mnuMaterial", "&Material", "m"},
        {"mnuQuestions", "&Questions", "?"},
    };
    for (const auto& q : questions) {
        QAction* entry = makeAction(mnuPosition, q.name, QString::fromLatin1(q.caption), true);
        mnuPosition->addAction(entry);
        const QString question = QString::fromLatin1(q.question);
        connect(entry, &QAction::triggered, this, [this, question] { access_->ask(question); });
    }
    QAction* ask = makeAction(mnuPosition, "mnuAsk", QStringLiteral("&Ask..."), true);
    mnuPosition->insertAction(mnuPosition->actions().value(3), ask);
    connect(ask, &QAction::triggered, this, &MainWindow::mnuAsk_Click);

    // The other entries are commands on the bar itself.
    mnuOptions = makeAction(bar, "mnuOptions", QStringLiteral("&Options"), true);
    mnuReset = makeAction(bar, "mnuReset", QStringLiteral("&Reset"), true);
    mnuHelp = makeAction(bar, "mnuHelp", QStringLiteral("&Help"), true);
    mnuAbout = makeAction(bar, "mnuAbout", QStringLiteral("&About"), true);
    bar->addActions({mnuOptions, mnuReset, mnuHelp, mnuAbout});

    // The running cycle, in the room the bar has to the right of its
    // entries: every control below keeps its place.
    lblCycle = new QLabel(bar);
    lblCycle->setObjectName(QStringLiteral("lblCycle"));
    lblCycle->setTextFormat(Qt::PlainText);
    lblCycle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblCycle->setContentsMargins(0, 0, 6, 0);
    // The bar lays its corner out once: room for the longest line.
    lblCycle->setMinimumWidth(lblCycle->fontMetrics().horizontalAdvance(QStringLiteral(
                                  "Cycle 99: 150 of 150 done, 9:59:59, target 9:59:59")) +
                              6);
    // As tall as the entries, so its line stands level with theirs.
    lblCycle->setFixedHeight(bar->actionGeometry(mnuAbout).height());
    bar->setCornerWidget(lblCycle, Qt::TopRightCorner);
}

void MainWindow::connectRoutes()
{
    connect(PicBoard, &BoardView::mouseDown, this, &MainWindow::PicBoard_MouseDown);
    connect(PicBoard, &BoardView::deviceScaleChanged, this, &MainWindow::applyDeviceScale);
    connect(cmdShowMe, &QPushButton::clicked, this, &MainWindow::cmdShowMe_Click);
    connect(cmdHint, &QPushButton::clicked, this, &MainWindow::cmdHint_Click);
    connect(cmdMoveBefore, &QPushButton::clicked, this,
            [this] { route([this] { trainer_->MoveBeforeClick(); }); });
    for (int index = 0; index < 4; ++index)
        connect(cmdOrder[index], &QPushButton::clicked, this,
                [this, index] { cmdOrder_Click(index); });
    connect(cmdMakeDatabase, &QPushButton::clicked, this, &MainWindow::cmdMakeDatabase_Click);
    connect(MSFlexGrid1, &FlexGrid::mouseDown, this, &MainWindow::MSFlexGrid1_MouseDown);
    connect(Exitx, &QAction::triggered, this, &MainWindow::Exitx_Click);
    connect(mnuOptions, &QAction::triggered, this, &MainWindow::mnuOptions_Click);
    connect(mnuReset, &QAction::triggered, this, &MainWindow::mnuReset_Click);
    connect(mnuHelp, &QAction::triggered, this, &MainWindow::mnuHelp_Click);
    connect(mnuAbout, &QAction::triggered, this, &MainWindow::mnuAbout_Click);
    connect(mnuOpenCollection, &QAction::triggered, collections_,
            &CollectionSwitch::chooseCollection);
    connect(mnuNewCollection, &QAction::triggered, collections_,
            &CollectionSwitch::showNewCollection);
    connect(mnuNewFromGames, &QAction::triggered, collections_,
            &CollectionSwitch::showNewFromGames);
    connect(mnuStatistics, &QAction::triggered, this, &MainWindow::mnuStatistics_Click);
    connect(mnuDrill, &QAction::triggered, this, &MainWindow::mnuDrill_Click);
    connect(mnuReviewDue, &QAction::triggered, this, &MainWindow::mnuReviewDue_Click);
    connect(mnuPreferences, &QAction::triggered, this, &MainWindow::mnuPreferences_Click);
    // An open statistics window shows every attempt as it is written, and
    // the running cycle counts it at once.
    trainer_->setAttemptWrittenHandler([this] {
        if (statistics_) statistics_->refresh();
        refreshCycle();
    });
    // The time so far counts on while the player thinks.
    cycleClock_ = new QTimer(this);
    cycleClock_->setInterval(1000);
    connect(cycleClock_, &QTimer::timeout, this, &MainWindow::refreshCycle);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &MainWindow::focusWindowChanged);
}

void MainWindow::setUpKeyboardAndReader()
{
    access_ = std::make_unique<AccessLayer>(this, centralWidget(), lblTalk, lblStatus, *trainer_);
    connect(access_.get(), &AccessLayer::squareTyped, this, &MainWindow::keyboardClick);
    connect(access_.get(), &AccessLayer::moveRefused, this,
            [this](const QString& why, int x, int y) {
                route([this, &why, x, y] { trainer_->RefuseMove(why, x, y); });
            });

    PicBoard->setPosition(&trainer_->boardGrid());
    PicBoard->setSideView(&trainer_->sideView());
    PicBoard->setCursorStart([this] { return access_->cursorStart(); });
    access_->setBoardJump([this] { return PicBoard->hasFocus() && PicBoard->cursorShown(); },
                          [this](QChar piece) { return PicBoard->jumpToPiece(piece); });
    connect(PicBoard, &BoardView::squareChosen, this, &MainWindow::keyboardClick);
    connect(PicBoard, &BoardView::pieceMoved, this, &MainWindow::PicBoard_PieceMoved);
    connect(PicBoard, &BoardView::piecePicked, this,
            [this](QPoint drawn) {
                const QPoint square = trainer_->sideView().storedOfDrawn(drawn);
                access_->narrator()->piecePicked(square.x(), square.y());
            });
    applyPiecePicking();

    lblTalkLabel_->setChangedCallback([this](const QString& before, const QString& after) {
        if (access_) access_->announcer()->panelChanged(before, after);
    });
    lblStatusLabel_->setChangedCallback([this](const QString& before, const QString& after) {
        if (access_) access_->announcer()->statusChanged(before, after);
    });
    MSFlexGrid1->setCellSpeech(&AccessLayer::cellSpeech);
    AccessLayer::describeControls(this);
}

void MainWindow::keyboardClick(int x, int y)
{
    // Leaving a test gives the grid the focus; a player at the board stays
    // there for the next test, without the focus going away and back.
    const bool fromBoard = PicBoard->hasFocus();
    if (fromBoard) gridAdapter_->holdFocus(true);
    PicBoard_MouseDown(46 * x - 3, 46 * y - 3);
    if (fromBoard) gridAdapter_->holdFocus(false);
    if (fromBoard && isActiveWindow() && !PicBoard->hasFocus())
        PicBoard->setFocus(Qt::OtherFocusReason);
}

void MainWindow::route(const std::function<void()>& handler)
{
    try {
        handler();
        // Every command may bring another test, or solve this one.
        if (source_)
            source_->showTest(trainer_->currentBook(), trainer_->currentPuzzle(),
                              trainer_->lineFinished());
    } catch (const DatabaseError& error) {
        toolkit_.fatalError(error.message());
    } catch (const std::exception& error) {
        toolkit_.fatalError(QString::fromLocal8Bit(error.what()));
    }
    // What the command did to the running cycle shows at once.
    refreshCycle();
    testSideShown();
}

void MainWindow::testSideShown()
{
    if (!trainer_ || !cmdMoveBefore) return;
    // The coordinates as the preferences say: by default on a board turned
    // for black.
    const Preferences& preferences = trainer_->preferences();
    const bool turned = trainer_->sideView().turned();
    PicBoard->setCoordinates(preferences.coordinatesShown(turned), turned);
    // Only a test with a move before has the button, Hint making room for
    // it, so the others look as they always did.
    cmdMoveBefore->setVisible(trainer_->hasMoveBefore());
    cmdHint->resize(twipsRect(0, 0, trainer_->hasMoveBefore() ? 390 : 675, 330).size());
    cmdShowMe->setAccessibleDescription(trainer_->sideView().named(
        QStringLiteral("Frames the square white should move to, and counts the test as missed.")));
    // A test just loaded plays its move before once its command is over
    // and the board is on screen.
    if (trainer_->moveBeforeDue())
        QTimer::singleShot(0, this, [this] {
            if (trainer_->moveBeforeDue()) route([this] { trainer_->PlayDueMoveBefore(); });
        });
}

// --- Window events ------------------------------------------------------------

bool MainWindow::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    // Thinking time counts only while this window is the active one.
    if (trainer_ &&
        (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate))
        trainer_->WindowActive(event->type() == QEvent::WindowActivate);
    if (event->type() == QEvent::WindowActivate && activationCounts()) {
        // The first activation gives the grid the focus; on every return
        // the focus stays where the user left it (the board, say).
        const bool returning = activations_ > 1 && focusWidget();
        if (returning) gridAdapter_->holdFocus(true);
        Form_Activate();
        if (returning) gridAdapter_->holdFocus(false);
    }
    return handled;
}

void MainWindow::showEvent(QShowEvent* event)
{
    // The window is loaded once, just before it is first shown.
    if (!loaded_) {
        loaded_ = true;
        applyDeviceScale(PicBoard->deviceScale());
        Form_Load();
    }
    QMainWindow::showEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // An answer waiting to be stored is not given up: the window closes
    // once it is written.
    if (trainer_->writing()) {
        event->ignore();
        QTimer::singleShot(50, this, &QWidget::close);
        return;
    }
    // The test on the board is left unfinished.
    route([this] { trainer_->TestLeft(); });
    Form_Unload();
    event->accept();
}

void MainWindow::focusWindowChanged(QWindow* window)
{
    // Menus and other pop-ups take no part in activation.
    if (window && window->type() == Qt::Popup) return;
    FocusOwner owner = FocusOwner::None;
    if (window) {
        owner = FocusOwner::ProgramWindow;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowHandle() == window && qobject_cast<QMessageBox*>(widget))
                owner = FocusOwner::MessageBox;
        }
    }
    focusBefore_ = focusNow_;
    focusNow_ = owner;
    focusWindow_ = window;
}

bool MainWindow::activationCounts()
{
    // The focus change may be announced before or after the activation
    // itself; either way, look at where the focus came from.
    const FocusOwner cameFrom =
        focusWindow_ && focusWindow_ == windowHandle() ? focusBefore_ : focusNow_;
    const bool counts = activations_ == 0 || cameFrom == FocusOwner::ProgramWindow;
    if (counts) ++activations_;
    return counts;
}

void MainWindow::applyDeviceScale(qreal scale)
{
    // The sprites first: the painter draws the board again with them.
    if (sprites_.scale() != scale) sprites_ = SpriteSet::fromResources(scale);
    trainer_->setDeviceScale(scale);
}

// --- Handlers -------------------------------------------------------------------

void MainWindow::Form_Load()
{
    source_->readFrom(collections_->folder());
    route([this] { trainer_->SetGame(); });
    cycleClock_->start();
}

void MainWindow::refreshCycle()
{
    if (!loaded_) return;
    const CycleProgress progress = trainer_->cycleProgress();
    lblCycle->setText(cycleProgressText(progress));
    // The words change once a minute at most, not with every second shown.
    const QString words = cycleProgressWords(progress);
    if (lblCycle->accessibleName() != words) lblCycle->setAccessibleName(words);
}

void MainWindow::Form_Activate()
{
    route([this] { trainer_->ActivateGame(); });
}

void MainWindow::Form_Unload()
{
    // Whatever pointer a command left set goes back to the arrow.
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    unsetCursor();
}

void MainWindow::PicBoard_MouseDown(int x, int y)
{
    route([this, x, y] { trainer_->BoardMouseDown(x, y); });
}

void MainWindow::cmdShowMe_Click()
{
    route([this] { trainer_->ShowMeClick(); });
}

void MainWindow::cmdHint_Click()
{
    route([this] { trainer_->HintClick(); });
}

void MainWindow::PicBoard_PieceMoved(QPoint drawnFrom, QPoint drawnTo)
{
    // The squares drawn there, on the stored board.
    const QPoint from = trainer_->sideView().storedOfDrawn(drawnFrom);
    const QPoint to = trainer_->sideView().storedOfDrawn(drawnTo);
    const QString why = refusal(from, to, trainer_->boardGrid());
    route([this, &why, from, to] {
        if (why.isEmpty())
            trainer_->PieceMoved(from.x(), from.y(), to.x(), to.y());
        else
            trainer_->RefuseMove(why, to.x(), to.y(), from.x(), from.y());
    });
}

void MainWindow::applyPiecePicking()
{
    if (!trainer_->preferences().movePiece) {
        PicBoard->setPiecePicking(nullptr);
        return;
    }
    // A white piece, while a test waits for its move.
    PicBoard->setPiecePicking([this](QPoint drawn) {
        const QPoint square = trainer_->sideView().storedOfDrawn(drawn);
        const QChar piece = trainer_->boardGrid()(9 - square.y(), square.x());
        return !trainer_->busy() && !trainer_->lineFinished() &&
               QStringLiteral("cqrbkp").contains(piece);
    });
}

void MainWindow::cmdOrder_Click(int Index)
{
    route([this, Index] { trainer_->BookButtonClick(Index); });
}

void MainWindow::cmdMakeDatabase_Click()
{
    route([this] { trainer_->MakeDatabaseClick(); });
}

void MainWindow::MSFlexGrid1_MouseDown()
{
    route([this] { trainer_->GridMouseDown(); });
}

void MainWindow::Exitx_Click()
{
    // As closing the window: after the answer waiting to be stored.
    if (trainer_->writing()) {
        QTimer::singleShot(50, this, &MainWindow::Exitx_Click);
        return;
    }
    route([this] { trainer_->TestLeft(); });
    toolkit_.endProgram();
}

void MainWindow::mnuOptions_Click()
{
    OptionsDialog dialog(toolkit_, this);
    dialog.exec();
}

void MainWindow::mnuReset_Click()
{
    // The focus stays where the user has it (the board, say): Reset is told
    // through the screen reader's notice, and the grid can be found by Tab.
    gridAdapter_->holdFocus(focusWidget() != nullptr);
    route([this] { trainer_->ResetCommand(); });
    gridAdapter_->holdFocus(false);
}

void MainWindow::mnuHelp_Click()
{
    // The side to move of the test on the board; the examples stay as they are.
    toolkit_.messageBox(
        trainer_->sideView().named(QStringLiteral("Click on the square where white should move.")) +
        QStringLiteral("\nOr type the square (e4), or the move and Enter (Qh7); on the board, "
                       "the arrow keys and Space."));
}

void MainWindow::mnuAbout_Click()
{
    // One about box at a time; asking again brings the open one forward.
    if (!about_) {
        about_ = new AboutBox(toolkit_, settings_, launcher_, this);
        about_->setAttribute(Qt::WA_DeleteOnClose);
    }
    about_->show();
    about_->raise();
    about_->activateWindow();
}

void MainWindow::collectionSwitched()
{
    // The focus stays where it was, as on a return from the dialog.
    gridAdapter_->holdFocus(focusWidget() != nullptr);
    route([this] { trainer_->ActivateGame(); });
    gridAdapter_->holdFocus(false);
    statistics_->refresh();
}

void MainWindow::mnuStatistics_Click()
{
    route([this] { statistics_->show(); });
}

void MainWindow::mnuAsk_Click()
{
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("dlgAsk"));
    dialog.setWindowTitle(QStringLiteral("Ask the Board"));
    dialog.setLabelText(
        QStringLiteral("A piece (K Q R B N P), a file (a-h), a rank (1-8) or a square (e4):"));
    if (dialog.exec() != QDialog::Accepted || dialog.textValue().trimmed().isEmpty()) return;
    access_->ask(dialog.textValue().trimmed());
}

void MainWindow::mnuDrill_Click()
{
    route([this] { trainer_->DrillCommand(); });
}

void MainWindow::mnuReviewDue_Click()
{
    route([this] { trainer_->ReviewDueCommand(); });
}

void MainWindow::mnuPreferences_Click()
{
    PreferencesDialog dialog(trainer_->preferences(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    const Preferences chosen = dialog.chosen();
    trainer_->setPreferences(chosen);
    testSideShown();
    applyPiecePicking();
    if (!chosen.save())
        toolkit_.messageBox(QStringLiteral("The preferences could not be saved in ") +
                            configurationFile() + QStringLiteral("."));
}

}  // namespace quorvane
