// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// Every caption of every window is shown whole in its control with the
// desktop's own fonts: labels, buttons, option buttons, frame titles, tabs,
// the texts the status labels take while training, and the grid's header.

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/dialogs/aboutbox.h"
#include "app/dialogs/optionsdialog.h"
#include "app/dialogs/sysinfo.h"
#include "app/flexgrid.h"
#include "app/mainwindow.h"
#include "app/splashwindow.h"
#include "scores/scoresheet.h"
#include "support/fakes.h"
#include "support/testdb.h"

using namespace quorvane;
using quorvane::test::FakeToolkit;
using quorvane::test::ScratchDir;

namespace {

// Builds the program's windows and measures their captions against the room their controls give
// them. Test rows hold callbacks, and a callback creates its window when it runs, collects
// messages from cutCaptions, cutCaption or cutHeaders, and destroys the window on return.
// cutCaption picks its measurement by widget type, and an empty text means nothing is cut. The
// test passes only when the returned list is empty. The two stub classes stand in for the settings
// and the launcher that the about box takes in its constructor.
class NoSettings : public SettingsStore {
public:
    // Returning false leaves the StoredValue argument untouched.
    bool value(quint32, const QString&, const QString&, StoredValue&) const override
    {
        return false;
    }
};

class NoLauncher : public ProgramLauncher {
public:
    bool start(const QString&) override { return false; }
};

// Drops the '&' that marks a shortcut letter, so "&File" is measured as "File". All ampersands go,
// including a doubled one.
QString shown(const QString& caption)
{
    QString text = caption;
    return text.remove(u'&');
}

// The widest word of a caption, for controls that wrap their text.
int widestWord(const QFontMetrics& metrics, const QString& text)
{
    // Stays 0 for empty or blank text, which therefore fits any width.
    int widest = 0;
    for (const QString& word :
         text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return widest;
}

// Why the caption of a control is cut, or an empty text when it is shown
// whole.
QString cutCaption(QWidget* control)
{
    const QString name = control->objectName();
    if (auto* label = qobject_cast<QLabel*>(control)) {
        // A label showing a pixmap draws no text, so there is nothing to measure.
        if (label->text().isEmpty() || label->pixmap().isNull() == false) return {};
        if (label->wordWrap()) {
            // Wrapping breaks between words, so a single word wider than the room is cut whatever
            // the height. That is tested first, and the height after it.
            const QRect room = label->contentsRect();
            if (widestWord(label->fontMetrics(), label->text()) > room.width())
                return name + QStringLiteral(": a word of \"%1\" is wider than %2 pixels")
                                  .arg(label->text())
                                  .arg(room.width());
            // The height is asked for at the label's present width, so the window must already
            // have its final geometry.
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height())
                return name + QStringLiteral(": \"%1\" needs %2 pixels of height, has %3")
                                  .arg(label->text())
                                  .arg(needed)
                                  .arg(label->height());
            return {};
        }
        // The room QLabel draws in: inside the frame and the margin, less
        // the indent on the sides the text is aligned to.
        const QFontMetrics metrics = label->fontMetrics();
        // Follows QLabel's own rule: a negative indent means half the width of an 'x' when there
        // is a frame, and 0 when there is none.
        const int indent = label->indent() >= 0      ? label->indent()
                           : label->frameWidth() > 0 ? metrics.horizontalAdvance(u'x') / 2
                                                     : 0;
        const Qt::Alignment align = label->alignment();
        QRect room = label->contentsRect().marginsRemoved(
            QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
        // Only aligned sides lose room. With an indent of 3, a left-aligned label 100 pixels wide
        // keeps 97, while a centred one keeps all 100.
        room.adjust(align & Qt::AlignLeft ? indent : 0, align & Qt::AlignTop ? indent : 0,
                    align & Qt::AlignRight ? -indent : 0, align & Qt::AlignBottom ? -indent : 0);
        // Each line as wide as the text layout makes it, whole lines down.
        const QStringList lines = label->text().split(u'\n');
        // The split keeps blank lines, so "a\n\nb" needs three line heights.
        int width = 0;
        for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
        const int height = metrics.height() * int(lines.size());
        if (width > room.width() || height > room.height())
            return name + QStringLiteral(": \"%1\" needs %2 x %3, has %4 x %5")
                              .arg(label->text())
                              .arg(width)
                              .arg(height)
                              .arg(room.width())
                              .arg(room.height());
        return {};
    }
    if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        // The size hint covers the round indicator and its spacing as well as the text, so the
        // whole control is compared and not a text rectangle.
        const QSize needed = radio->sizeHint();
        if (needed.width() > radio->width() || needed.height() > radio->height())
            return name + QStringLiteral(": \"%1\" needs %2 x %3, has %4 x %5")
                              .arg(radio->text())
                              .arg(needed.width())
                              .arg(needed.height())
                              .arg(radio->width())
                              .arg(radio->height());
        return {};
    }
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        if (button->text().isEmpty()) return {};
        QStyleOptionButton option;
        // Copies the button's rectangle, state and font metrics into the option. Without them the
        // style would compute the contents rectangle for an empty button.
        option.initFrom(button);
        option.text = button->text();
        QRect room =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QString text = shown(button->text());
        const QFontMetrics metrics = button->fontMetrics();
        // A button with a picture keeps one line of caption below it.
        const int lines = button->icon().isNull() ? 0 : 1;
        // The 1000 is just a tall box to wrap in; the height that results is compared with the
        // real room below.
        const QRect wrapped =
            metrics.boundingRect(QRect(0, 0, room.width(), 1000), Qt::TextWordWrap, text);
        // With an icon the wrapped height is ignored and the room must hold two line heights: at
        // 15 pixels a line, 30 passes and 29 fails.
        if (widestWord(metrics, text) > room.width() ||
            (lines == 1 ? metrics.height() * 2 > room.height() : wrapped.height() > room.height()))
            return name + QStringLiteral(": \"%1\" does not fit %2 x %3")
                              .arg(text)
                              .arg(room.width())
                              .arg(room.height());
        return {};
    }
    if (auto* frame = qobject_cast<QGroupBox*>(control)) {
        if (frame->title().isEmpty()) return {};
        QStyleOptionGroupBox option;
        option.initFrom(frame);
        option.text = frame->title();
        // The style places the title from these fields, so they must be set before the label
        // rectangle is asked for.
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        option.textAlignment = frame->alignment();
        const QRect title = frame->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                           QStyle::SC_GroupBoxLabel, frame);
        const int needed = frame->fontMetrics().horizontalAdvance(shown(frame->title()));
        // right() is the last pixel inside the rectangle, so in a frame 100 wide a title ending at
        // 99 fits and one ending at 100 is cut.
        if (title.width() < needed || title.right() >= frame->width())
            return name +
                   QStringLiteral(": title \"%1\" needs %2 pixels").arg(frame->title()).arg(needed);
        return {};
    }
    if (auto* tabs = qobject_cast<QTabBar*>(control)) {
        for (int i = 0; i < tabs->count(); ++i) {
            const int needed = tabs->fontMetrics().horizontalAdvance(shown(tabs->tabText(i)));
            // A tab can be wide enough for its text and still run past the end of the bar, so both
            // are tested. The first cut tab ends the search.
            if (tabs->tabRect(i).width() < needed || tabs->tabRect(i).right() >= tabs->width())
                return name +
                       QStringLiteral(": tab \"%1\" is cut: %2 pixels of %3, ends at %4 of %5")
                           .arg(tabs->tabText(i))
                           .arg(tabs->tabRect(i).width())
                           .arg(needed)
                           .arg(tabs->tabRect(i).right())
                           .arg(tabs->width());
        }
        return {};
    }
    // Other widget types count as whole, which lets cutCaptions pass in every child without
    // filtering.
    return {};
}

// Every caption of a window that is cut, one line each.
QStringList cutCaptions(QWidget* window)
{
    QStringList cut;
    // The search is recursive and includes hidden children, so it also reaches the tab bar inside
    // a tab widget. The window itself is not in the list.
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        const QString why = cutCaption(control);
        if (!why.isEmpty()) cut << why;
    }
    return cut;
}

// The header cells of the score grid, cut by their column or by the grid.
QStringList cutHeaders(FlexGrid* grid)
{
    QStringList cut;
    const QFontMetrics metrics(grid->font());
    for (int column = 0; column < grid->columnCount(); ++column) {
        // Row 0 of the model holds the header texts.
        const QString text = grid->model()->index(0, column).data().toString().trimmed();
        const QRect cell = grid->visualRect(grid->model()->index(0, column));
        // The text starts one pixel inside its cell.
        const int right = cell.left() + 1 + metrics.horizontalAdvance(text);
        // cell.right() + 1 is the first pixel past the cell. In a cell 50 wide at 0, text of 49
        // pixels ends at 50 and fits, while 50 pixels ends at 51 and is cut.
        if (right > cell.right() + 1 || right > grid->viewport()->width())
            cut << QStringLiteral("header \"%1\" ends at %2, its cell at %3, the grid at %4")
                       .arg(text)
                       .arg(right)
                       .arg(cell.right() + 1)
                       .arg(grid->viewport()->width());
    }
    return cut;
}

using MakeWindow = std::function<QStringList()>;

}  // namespace

// Lets a test data column carry the callback in a QVariant. The macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(MakeWindow)

class TestCaptions : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the slot with the _data suffix first, then runs the test once for each row it
    // added.
    void everyCaptionIsShownWhole_data();
    void everyCaptionIsShownWhole();
};

void TestCaptions::everyCaptionIsShownWhole_data()
{
    QTest::addColumn<MakeWindow>("cutIn");

    QTest::newRow("splash") << MakeWindow([] {
        SplashWindow splash;
        return cutCaptions(&splash);
    });
    // The main window with the texts its labels take while training.
    QTest::newRow("main window") << MakeWindow([] {
        // Declared before the window so that it is destroyed after it.
        FakeToolkit toolkit;
        MainWindow window(toolkit);
        QStringList cut = cutCaptions(&window);
        // The label holds one text at a time, so it is measured again after each change.
        for (const char* status : {"Done", "new", "Miss"}) {
            window.lblStatus->setText(QString::fromLatin1(status));
            cut << cutCaption(window.lblStatus);
        }
        // The highest numbers in a collection of fifteen books with ten puzzles each.
        window.lblBook->setText(QStringLiteral("15"));
        window.lblPuzzle->setText(QStringLiteral("10"));
        cut << cutCaption(window.lblBook) << cutCaption(window.lblPuzzle);
        // cutCaption gives an empty text for a whole caption. Left in the list, those entries
        // would make it non-empty and fail the test.
        cut.removeAll(QString());
        return cut;
    });
    QTest::newRow("score grid header") << MakeWindow([] {
        FakeToolkit toolkit;
        MainWindow window(toolkit);
        FlexGridAdapter grid(window.MSFlexGrid1);
        // The header has to be set up before the window is shown and measured.
        ScoreSheet::SetGameGrid(grid);
        window.show();
        return cutHeaders(window.MSFlexGrid1);
    });
    QTest::newRow("about box") << MakeWindow([] {
        FakeToolkit toolkit;
        NoSettings settings;
        NoLauncher launcher;
        AboutBox about(toolkit, settings, launcher);
        return cutCaptions(&about);
    });
    // Each tab of the options dialog shows its own controls.
    QTest::newRow("options dialog") << MakeWindow([] {
        ScratchDir dir;
        FakeToolkit toolkit;
        OptionsDialog dialog(toolkit);
        dialog.show();
        QStringList cut;
        for (int tab = 0; tab < dialog.SSTab1->count(); ++tab) {
            // A page is made current before it is measured, since a page not yet shown may not
            // have its final layout.
            dialog.SSTab1->setCurrentIndex(tab);
            cut << cutCaptions(&dialog);
        }
        // cutCaptions walks the hidden pages too, so the same message can come back on several
        // passes.
        cut.removeDuplicates();
        return cut;
    });
}

void TestCaptions::everyCaptionIsShownWhole()
{
    QFETCH(MakeWindow, cutIn);
    const QStringList cut = cutIn();
    // Joins the messages so that one failure lists all cut captions of the window.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestCaptions)
#include "tst_captions.moc"
