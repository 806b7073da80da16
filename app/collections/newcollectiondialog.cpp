// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/collections/newcollectiondialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>

namespace quorvane {

// Collects the choices for building a chess collection from a puzzle file and turns them into a
// command line for a separate tool. The constructor lays out the fields and hands the form to the
// base class, which also receives the tool's name. The arguments override checks the fields in a
// fixed order and returns at the first problem, otherwise it adds an option where a field differs
// from its neutral value. The progress override turns one split report from the tool into figures
// and a line of text. The special values set on the spin boxes must agree with the tests made when
// the arguments are built.
NewCollectionDialog::NewCollectionDialog(QWidget* parent)
    : CollectionBuildDialog({QStringLiteral("quorvane-collection"), "QUORVANE_COLLECTION_TOOL",
                             QStringLiteral("puzzles"), QStringLiteral(" rows read, ")},
                            parent)
{
    setObjectName(QStringLiteral("frmNewCollection"));
    setWindowTitle(QStringLiteral("New Collection"));

    fileEdit = new QLineEdit(this);
    browseButton = new QPushButton(QStringLiteral("Bro&wse..."), this);
    nameEdit = new QLineEdit(this);
    minRating = new QSpinBox(this);
    maxRating = new QSpinBox(this);
    // Zero is the lowest value of both boxes, so it is the one displayed as "any", and arguments()
    // treats it as no limit on that side.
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
    // Popularity can be zero or negative, so zero cannot stand for "any" here. The range starts
    // one below -100 to make room for that choice.
    minPopularity->setRange(-101, 100);
    minPopularity->setSpecialValueText(QStringLiteral("any"));
    // A new spin box holds 0, which lies inside this range and would act as a real limit, so "any"
    // has to be selected explicitly.
    minPopularity->setValue(-101);
    layoutMode = new QComboBox(this);
    layoutMode->addItems(
        {QStringLiteral("as the bundled puzzles (5 books each of mate in 2, 3, 4)"),
         QStringLiteral("books per depth:")});
    layoutEdit = new QLineEdit(QStringLiteral("2:5,3:5,4:5"), this);
    // The first item became current when the items were added, before the connection below exists,
    // so the starting state must be set by hand to match index 0.
    layoutEdit->setEnabled(false);
    connect(layoutMode, &QComboBox::currentIndexChanged, this,
            [this](int index) { layoutEdit->setEnabled(index == 1); });
    proveCheck = new QCheckBox(QStringLiteral("&Prove every line the one shortest mate"), this);
    proveCheck->setChecked(true);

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
    form->addRow(caption(QStringLiteral("Puzzle &file:"), fileEdit), fileRow);
    form->addRow(caption(QStringLiteral("&Name:"), nameEdit), nameEdit);
    form->addRow(caption(QStringLiteral("&Rating:"), minRating), ratingRow);
    form->addRow(caption(QStringLiteral("&Themes:"), themesMode), themesRow);
    form->addRow(caption(QStringLiteral("Lowest p&opularity:"), minPopularity), minPopularity);
    form->addRow(caption(QStringLiteral("&Books:"), layoutMode), layoutRow);
    form->addRow(QString(), proveCheck);
    // The form was created without a parent and is passed on here, with all the rows of this
    // dialog already in it.
    addBuildControls(form, QStringLiteral("File read:"), QStringLiteral("Puzzle file read"));

    connect(browseButton, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(
            this, QStringLiteral("Puzzle File"), QDir::homePath(),
            QStringLiteral("Puzzle files (*.csv *.pgn *.csv.zst *.pgn.zst);;All files (*)"));
        // A cancelled file dialog returns an empty string, and the path entered earlier is then
        // kept.
        if (!file.isEmpty()) fileEdit->setText(file);
    });
}

QStringList NewCollectionDialog::arguments()
{
    const QString file = fileEdit->text().trimmed();
    const QString name = nameEdit->text().trimmed();
    // Accepts a name ending in .csv or .pgn with an optional .zst after it, in any letter case:
    // "Mates.PGN.zst" passes, while "mates.zst" does not.
    static const QRegularExpression puzzleFile(QStringLiteral("\\.(csv|pgn)(\\.zst)?$"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (file.isEmpty()) return refuse(QStringLiteral("Choose a puzzle file."));
    if (!puzzleFile.match(file).hasMatch())
        return refuse(QStringLiteral("%1 is not a puzzle file: choose a .csv or .pgn file, either "
                                     "also compressed as .zst.")
                          .arg(QFileInfo(file).fileName()));
    const QFileInfo info(file);
    // A folder can carry a name such as "mates.pgn" and pass the pattern above, hence the separate
    // test for directories.
    if (!info.exists() || info.isDir() || !info.isReadable())
        return refuse(QStringLiteral("%1 cannot be read.").arg(file));
    if (const QString problem = nameProblem(name); !problem.isEmpty()) return refuse(problem);
    // The limits are compared when both are set. With 1800 and 1500 the choice is refused, but
    // 1800 and "any" is valid although "any" is stored as 0.
    if (minRating->value() && maxRating->value() && minRating->value() > maxRating->value())
        return refuse(QStringLiteral("The lowest rating is above the highest."));

    // The name and the file come first, without option names. Each value is a list entry of its
    // own, so spaces inside a path do not split it.
    QStringList args = {name,
                        file,
                        QStringLiteral("--machine"),
                        QStringLiteral("--if-short"),
                        QStringLiteral("ask"),
                        QStringLiteral("--no-progress")};
    // An open side is left blank around the dash: 1200 and 1800 give "1200-1800", 1200 and "any"
    // give "1200-", "any" and 1800 give "-1800". With both open the option is omitted.
    if (minRating->value() || maxRating->value())
        args << QStringLiteral("--rating")
             << (minRating->value() ? QString::number(minRating->value()) : QString()) +
                    QLatin1Char('-') +
                    (maxRating->value() ? QString::number(maxRating->value()) : QString());
    const QString themes = themesEdit->text().trimmed();
    // The themes go over as a single argument, exactly as typed apart from the outer blanks. The
    // mode decides which option name carries them.
    if (!themes.isEmpty())
        args << (themesMode->currentIndex() == 0 ? QStringLiteral("--themes")
                                                 : QStringLiteral("--any-theme"))
             << themes;
    // The value -101 means "any" and adds no option, while -100 is a real limit and is passed.
    if (minPopularity->value() >= -100)
        args << QStringLiteral("--min-popularity") << QString::number(minPopularity->value());
    if (layoutMode->currentIndex() == 1) {
        // Depths run from 1 to 4, and blanks may surround the commas. A text such as "5:2" or
        // "2:5," is refused.
        static const QRegularExpression pairs(
            QStringLiteral("^\\s*[1-4]:\\d+(\\s*,\\s*[1-4]:\\d+)*\\s*$"));
        if (!pairs.match(layoutEdit->text()).hasMatch())
            return refuse(
                QStringLiteral("Books per depth are depth:books pairs such as 2:5,3:5,4:5."));
        // text() returns a copy, so removing the spaces leaves the field as the player typed it:
        // "2:5, 3:5" is passed as "2:5,3:5".
        args << QStringLiteral("--layout") << layoutEdit->text().remove(QLatin1Char(' '));
    }
    if (!proveCheck->isChecked()) args << QStringLiteral("--no-proof");
    return args;
}

void NewCollectionDialog::setChoicesEnabled(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{fileEdit, browseButton, nameEdit, minRating,
                                                      maxRating, themesEdit, themesMode,
                                                      minPopularity, layoutMode, proveCheck})
        w->setEnabled(on);
    // This field follows two conditions, so it is kept out of the loop. Enabling it with the
    // others would open it for editing while the bundled layout is selected.
    layoutEdit->setEnabled(on && layoutMode->currentIndex() == 1);
}

bool NewCollectionDialog::readProgress(const QStringList& fields, Progress* p) const
{
    // Fields 0 to 6 must be present because they are indexed directly below. A shorter report is
    // rejected before anything is written to the figures.
    if (fields.size() < 7) return false;
    const qint64 rows = fields[1].toLongLong();
    const qint64 refused = fields[3].toLongLong();
    const qint64 rate = fields[4].toLongLong();
    // Fields 7 to 9 may be absent: value() then yields an empty string, which converts to 0. Text
    // that is not a number also becomes 0.
    const qint64 proving = fields.value(9).toLongLong();
    p->secondsLeft = fields[5].toLongLong();
    p->depths = fields[6];
    p->bytesRead = fields.value(7).toLongLong();
    p->bytesTotal = fields.value(8).toLongLong();
    // For 1200 rows, 30 refusals and a rate of 400 this reads "1200 rows read, 30 refused, 400
    // rows/s". The piece " rows read, " is also given to the base class in the constructor, so
    // consider both places when changing the wording.
    p->counts =
        QStringLiteral("%1 rows read, %2 refused, %3 rows/s").arg(rows).arg(refused).arg(rate);
    if (proving > 0) p->counts += QStringLiteral(", %1 lines being proved").arg(proving);
    return true;
}

}  // namespace quorvane
