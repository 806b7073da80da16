// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/collections/newcollectiondialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "app/collections/collections.h"

namespace quorvane {

namespace {

QString duration(qint64 seconds)
{
    if (seconds < 60) return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600) return QStringLiteral("%1 min").arg((seconds + 30) / 60);
    return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg((seconds % 3600) / 60);
}

}  // namespace

QString collectionTool()
{
    const QString chosen = qEnvironmentVariable("QUORVANE_COLLECTION_TOOL");
    if (!chosen.isEmpty()) return chosen;
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString& path : {here + QStringLiteral("/quorvane-collection"),
                                here + QStringLiteral("/tools/import/quorvane-collection")})
        if (QFileInfo(path).isExecutable()) return path;
    return QStandardPaths::findExecutable(QStringLiteral("quorvane-collection"));
}

NewCollectionDialog::NewCollectionDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewCollection"));
    setWindowTitle(QStringLiteral("New Collection"));

    fileEdit = new QLineEdit(this);
    browseButton = new QPushButton(QStringLiteral("Bro&wse..."), this);
    nameEdit = new QLineEdit(this);
    minRating = new QSpinBox(this);
    maxRating = new QSpinBox(this);
    for (QSpinBox* box : {minRating, maxRating}) {
        box->setRange(0, 4000);
        box->setSingleStep(100);
        box->setSpecialValueText(QStringLiteral("any"));
    }
    themesEdit = new QLineEdit(this);
    themesEdit->setPlaceholderText(QStringLiteral("e.g. short, sacrifice"));
    themesMode = new QComboBox(this);
    themesMode->addItems({QStringLiteral("all of"), QStringLiteral("any of")});
    minPopularity = new QSpinBox(this);
    minPopularity->setRange(-101, 100);
    minPopularity->setSpecialValueText(QStringLiteral("any"));
    minPopularity->setValue(-101);
    layoutMode = new QComboBox(this);
    layoutMode->addItems(
        {QStringLiteral("as the bundled puzzles (5 books each of mate in 2, 3, 4)"),
         QStringLiteral("books per depth:")});
    layoutEdit = new QLineEdit(QStringLiteral("2:5,3:5,4:5"), this);
    layoutEdit->setEnabled(false);
    connect(layoutMode, &QComboBox::currentIndexChanged, this,
            [this](int index) { layoutEdit->setEnabled(index == 1); });
    proveCheck = new QCheckBox(QStringLiteral("&Prove every line the one shortest mate"), this);
    proveCheck->setChecked(true);

    fileProgress = new QProgressBar(this);
    fileProgress->setObjectName(QStringLiteral("barFile"));
    fileProgress->setAccessibleName(QStringLiteral("Puzzle file read"));
    fileProgress->setRange(0, 1);
    fileProgress->setValue(0);
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("barBooks"));
    progress->setAccessibleName(QStringLiteral("Books filled"));
    progress->setRange(0, 1);
    progress->setValue(0);
    figures = new QLabel(this);
    figures->setObjectName(QStringLiteral("lblFigures"));
    figures->setTextFormat(Qt::PlainText);
    message = new QLabel(this);
    message->setObjectName(QStringLiteral("lblMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);

    createButton = new QPushButton(QStringLiteral("&Create"), this);
    createButton->setDefault(true);
    keepButton = new QPushButton(QStringLiteral("&Keep"), this);
    discardButton = new QPushButton(QStringLiteral("&Discard"), this);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    openButton = new QPushButton(QStringLiteral("&Open"), this);
    keepButton->hide();
    discardButton->hide();
    openButton->hide();

    // The fields that share a row with another have no caption of their own.
    maxRating->setAccessibleName(QStringLiteral("Highest rating"));
    themesEdit->setAccessibleName(QStringLiteral("Themes"));
    layoutEdit->setAccessibleName(QStringLiteral("Books per mate depth"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileEdit);
    fileRow->addWidget(browseButton);
    auto* ratingRow = new QHBoxLayout;
    ratingRow->addWidget(minRating);
    ratingRow->addWidget(new QLabel(QStringLiteral("to"), this));
    ratingRow->addWidget(maxRating);
    auto* themesRow = new QHBoxLayout;
    themesRow->addWidget(themesMode);
    themesRow->addWidget(themesEdit);
    auto* layoutRow = new QHBoxLayout;
    layoutRow->addWidget(layoutMode);
    layoutRow->addWidget(layoutEdit);
    auto* form = new QFormLayout;
    // Each caption's access key goes to the first field of its row.
    auto caption = [this](const QString& text, QWidget* buddy) {
        auto* label = new QLabel(text, this);
        label->setBuddy(buddy);
        return label;
    };
    form->addRow(caption(QStringLiteral("Puzzle &file:"), fileEdit), fileRow);
    form->addRow(caption(QStringLiteral("&Name:"), nameEdit), nameEdit);
    form->addRow(caption(QStringLiteral("&Rating:"), minRating), ratingRow);
    form->addRow(caption(QStringLiteral("&Themes:"), themesMode), themesRow);
    form->addRow(caption(QStringLiteral("Lowest p&opularity:"), minPopularity), minPopularity);
    form->addRow(caption(QStringLiteral("&Books:"), layoutMode), layoutRow);
    form->addRow(QString(), proveCheck);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {keepButton, discardButton, openButton, createButton, cancelButton})
        buttons->addWidget(b);
    auto* bars = new QFormLayout;
    bars->addRow(QStringLiteral("File read:"), fileProgress);
    bars->addRow(QStringLiteral("Books filled:"), progress);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(bars);
    layout->addWidget(figures);
    layout->addWidget(message);
    layout->addLayout(buttons);

    connect(browseButton, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(
            this, QStringLiteral("Puzzle File"), QDir::homePath(),
            QStringLiteral("Puzzle files (*.csv *.pgn *.csv.zst *.pgn.zst);;All files (*)"));
        if (!file.isEmpty()) fileEdit->setText(file);
    });
    connect(createButton, &QPushButton::clicked, this, &NewCollectionDialog::start);
    connect(cancelButton, &QPushButton::clicked, this, &NewCollectionDialog::reject);
    connect(keepButton, &QPushButton::clicked, this, [this] { answerShortfall(true); });
    connect(discardButton, &QPushButton::clicked, this, [this] { answerShortfall(false); });
    connect(openButton, &QPushButton::clicked, this, &QDialog::accept);
}

NewCollectionDialog::~NewCollectionDialog()
{
    if (running()) cancel();
}

bool NewCollectionDialog::running() const
{
    return process_ && process_->state() != QProcess::NotRunning;
}

bool NewCollectionDialog::ready() const
{
    return !openButton->isHidden();
}

QStringList NewCollectionDialog::arguments()
{
    const QString file = fileEdit->text().trimmed();
    const QString name = nameEdit->text().trimmed();
    auto refuse = [this](const QString& why) {
        message->setText(why);
        return QStringList();
    };
    static const QRegularExpression puzzleFile(QStringLiteral("\\.(csv|pgn)(\\.zst)?$"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (file.isEmpty()) return refuse(QStringLiteral("Choose a puzzle file."));
    if (!puzzleFile.match(file).hasMatch())
        return refuse(QStringLiteral("%1 is not a puzzle file: choose a .csv or .pgn file, either "
                                     "also compressed as .zst.")
                          .arg(QFileInfo(file).fileName()));
    const QFileInfo info(file);
    if (!info.exists() || info.isDir() || !info.isReadable())
        return refuse(QStringLiteral("%1 cannot be read.").arg(file));
    if (const QString problem = collectionNameProblem(name); !problem.isEmpty())
        return refuse(problem);
    if (QFileInfo::exists(collectionFolder(name)))
        return refuse(QStringLiteral("A collection named %1 exists already.").arg(name));
    if (minRating->value() && maxRating->value() && minRating->value() > maxRating->value())
        return refuse(QStringLiteral("The lowest rating is above the highest."));

    QStringList args = {name,
                        file,
                        QStringLiteral("--machine"),
                        QStringLiteral("--if-short"),
                        QStringLiteral("ask"),
                        QStringLiteral("--no-progress")};
    if (minRating->value() || maxRating->value())
        args << QStringLiteral("--rating")
             << (minRating->value() ? QString::number(minRating->value()) : QString()) +
                    QLatin1Char('-') +
                    (maxRating->value() ? QString::number(maxRating->value()) : QString());
    const QString themes = themesEdit->text().trimmed();
    if (!themes.isEmpty())
        args << (themesMode->currentIndex() == 0 ? QStringLiteral("--themes")
                                                 : QStringLiteral("--any-theme"))
             << themes;
    if (minPopularity->value() >= -100)
        args << QStringLiteral("--min-popularity") << QString::number(minPopularity->value());
    if (layoutMode->currentIndex() == 1) {
        static const QRegularExpression pairs(
            QStringLiteral("^\\s*[1-4]:\\d+(\\s*,\\s*[1-4]:\\d+)*\\s*$"));
        if (!pairs.match(layoutEdit->text()).hasMatch())
            return refuse(
                QStringLiteral("Books per depth are depth:books pairs such as 2:5,3:5,4:5."));
        args << QStringLiteral("--layout") << layoutEdit->text().remove(QLatin1Char(' '));
    }
    if (!proveCheck->isChecked()) args << QStringLiteral("--no-proof");
    return args;
}

void NewCollectionDialog::start()
{
    if (running()) return;
    const QStringList args = arguments();
    if (args.isEmpty()) return;
    const QString tool = collectionTool();
    if (tool.isEmpty()) {
        message->setText(QStringLiteral("quorvane-collection is not installed."));
        return;
    }
    name_ = args.first();
    created_.clear();
    cancelled_ = discarded_ = false;
    pending_.clear();
    errors_.clear();
    message->clear();
    figures->setText(QStringLiteral("Starting..."));
    fileProgress->setRange(0, 0);
    progress->setRange(0, 0);
    delete process_;
    process_ = new QProcess(this);
    connect(process_, &QProcess::readyReadStandardOutput, this, &NewCollectionDialog::readOutput);
    connect(process_, &QProcess::readyReadStandardError, this,
            [this] { errors_ += process_->readAllStandardError(); });
    connect(process_, &QProcess::finished, this, &NewCollectionDialog::finished);
    process_->start(tool, args);
    if (!process_->waitForStarted(5000)) {
        message->setText(
            QStringLiteral("%1 cannot be started: %2").arg(tool, process_->errorString()));
        fileProgress->setRange(0, 1);
        progress->setRange(0, 1);
        figures->clear();
        return;
    }
    pid_ = process_->processId();
    setRunning(true);
}

void NewCollectionDialog::setRunning(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{fileEdit, browseButton, nameEdit, minRating,
                                                      maxRating, themesEdit, themesMode,
                                                      minPopularity, layoutMode, createButton})
        w->setEnabled(!on);
    layoutEdit->setEnabled(!on && layoutMode->currentIndex() == 1);
    proveCheck->setEnabled(!on);
    if (!on) {
        keepButton->hide();
        discardButton->hide();
    }
}

void NewCollectionDialog::readOutput()
{
    pending_ += process_->readAllStandardOutput();
    int end;
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pending_.left(end));
        pending_.remove(0, end + 1);
        takeLine(line);
    }
}

void NewCollectionDialog::takeLine(const QString& line)
{
    const QStringList fields = line.split(u'\t');
    if (fields.first() == QLatin1String("progress") && fields.size() >= 7) {
        const qint64 rows = fields[1].toLongLong();
        const qint64 refused = fields[3].toLongLong();
        const qint64 rate = fields[4].toLongLong();
        const qint64 left = fields[5].toLongLong();
        const qint64 bytesRead = fields.value(7).toLongLong();
        const qint64 bytesTotal = fields.value(8).toLongLong();
        const qint64 proving = fields.value(9).toLongLong();
        qint64 taken = 0, wanted = 0;
        QStringList depths;
        for (const QString& d : fields[6].split(u' ', Qt::SkipEmptyParts)) {
            static const QRegularExpression form(QStringLiteral("^(\\d+):(\\d+)/(\\d+)$"));
            const auto m = form.match(d);
            if (!m.hasMatch()) continue;
            taken += m.captured(2).toLongLong();
            wanted += m.captured(3).toLongLong();
            depths << QStringLiteral("mate in %1: %2/%3")
                          .arg(m.captured(1), m.captured(2), m.captured(3));
        }
        if (wanted > 0) {
            progress->setRange(0, int(wanted));
            progress->setValue(int(std::min(taken, wanted)));
        }
        // Per mille of the file: a bar's range is an int, the file may not be.
        if (bytesTotal > 0) {
            fileProgress->setRange(0, 1000);
            fileProgress->setValue(int(std::min<qint64>(1000, bytesRead * 1000 / bytesTotal)));
        }
        QString text =
            QStringLiteral("%1 rows read, %2 refused, %3 rows/s").arg(rows).arg(refused).arg(rate);
        if (proving > 0) text += QStringLiteral(", %1 lines being proved").arg(proving);
        if (left > 0) text += QStringLiteral(", about %1 left").arg(duration(left));
        if (!depths.isEmpty()) text += u'\n' + depths.join(QStringLiteral(", "));
        figures->setText(text);
    } else if (fields.first() == QLatin1String("short")) {
        message->setText(QStringLiteral("Not enough puzzles were found for every book (%1). "
                                        "Keep what was found, or discard it?")
                             .arg(fields.mid(1).join(QStringLiteral("; "))));
        keepButton->show();
        discardButton->show();
    } else if (fields.first() == QLatin1String("done")) {
        created_ = name_;
    }
}

void NewCollectionDialog::answerShortfall(bool keep)
{
    if (!running()) return;
    keepButton->hide();
    discardButton->hide();
    discarded_ = !keep;
    process_->write(keep ? "keep\n" : "discard\n");
    process_->closeWriteChannel();
}

void NewCollectionDialog::finished(int exitCode, QProcess::ExitStatus status)
{
    readOutput();
    setRunning(false);
    for (QProgressBar* bar : {fileProgress, progress}) {
        bar->setRange(0, 1);
        bar->setValue(0);
    }
    // Made is made: the tool says "done" once the collection is in place,
    // and a Cancel that came later cannot undo it.
    if (!created_.isEmpty() && created_ == name_ &&
        QFileInfo::exists(collectionFolder(created_) + QStringLiteral("/Quorbase.mdb"))) {
        showReady(cancelled_);
        return;
    }
    created_.clear();
    if (cancelled_) {
        removeLeftovers();
        message->setText(QStringLiteral("Cancelled; no collection was made."));
        figures->clear();
        return;
    }
    removeLeftovers();
    if (discarded_) {
        message->setText(QStringLiteral("Discarded; no collection was made."));
        return;
    }
    // The tool's own reasons, without its summary of counts.
    QStringList reasons;
    for (const QString& line : QString::fromUtf8(errors_).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u' ') || line.contains(QStringLiteral(" rows read, "))) continue;
        reasons << line.trimmed().remove(QStringLiteral("quorvane-collection: "));
    }
    if (reasons.isEmpty())
        reasons << (status == QProcess::NormalExit
                        ? QStringLiteral("the build stopped (exit %1)").arg(exitCode)
                        : QStringLiteral("the build was stopped"));
    message->setText(QStringLiteral("No collection was made: %1").arg(reasons.join(u'\n')));
}

void NewCollectionDialog::showReady(bool afterCancel)
{
    figures->clear();
    message->setText(
        (afterCancel ? QStringLiteral("%1 was made before Cancel reached it, and is ready. ")
                     : QStringLiteral("%1 is ready. "))
            .arg(created_) +
        QStringLiteral("Open switches the training to it; it is also in Open Collection."));
    createButton->hide();
    openButton->show();
    openButton->setDefault(true);
    cancelButton->setText(QStringLiteral("Close"));
    // Said where the player is training: the dialog comes up, without
    // taking the keys from the board.
    if (isMinimized()) showNormal();
    show();
    raise();
    QApplication::alert(this);
}

void NewCollectionDialog::cancel()
{
    if (!running()) return;
    cancelled_ = true;
    keepButton->hide();
    discardButton->hide();
    // The tool removes its half-made folder when it is told to stop; one
    // that does not stop is killed and its folder removed here.
    process_->terminate();
    if (!process_->waitForFinished(3000)) {
        process_->kill();
        process_->waitForFinished(3000);
    }
    removeLeftovers();
}

void NewCollectionDialog::removeLeftovers()
{
    if (pid_ > 0)
        QDir(collectionsFolder() + QStringLiteral("/.partial-%1").arg(pid_)).removeRecursively();
}

void NewCollectionDialog::reject()
{
    if (running()) {
        cancel();
        return;
    }
    QDialog::reject();
}

}  // namespace quorvane
