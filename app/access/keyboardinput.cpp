// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/access/keyboardinput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include "app/access/boardspeech.h"

namespace quorvane {

KeyboardInput::KeyboardInput(QWidget* window, Session session)
    : QObject(window), window_(window), session_(std::move(session))
{
    // At the application, so keys reach it before the control that has the
    // focus: the grid would otherwise search its cells for typed letters.
    qApp->installEventFilter(this);
}

bool KeyboardInput::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* receiver = static_cast<QWidget*>(watched);
    // The main window's own controls only; its menu bar and menus keep
    // their letters.
    if (receiver->window() != window_ || QApplication::activeWindow() != window_ ||
        qobject_cast<QMenuBar*>(receiver) || qobject_cast<QMenu*>(receiver))
        return false;
    return keyPressed(static_cast<QKeyEvent*>(event));
}

bool KeyboardInput::questionKey(QKeyEvent* key)
{
    switch (key->key()) {
        case Qt::Key_Escape:
            break;
        case Qt::Key_Backspace:
            if (question_.isEmpty()) break;
            question_.chop(1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            const QString question = question_;
            asking_ = false;
            question_.clear();
            if (session_.ask) session_.ask(question);
            return true;
        }
        default: {
            const QString text = key->text();
            if (text.size() == 1 && text[0].isPrint() && !text[0].isSpace()) question_ += text;
            // Whatever else is pressed belongs to the question too, and so
            // is never an answer.
            return true;
        }
    }
    asking_ = false;
    question_.clear();
    return true;
}

bool KeyboardInput::keyPressed(QKeyEvent* key)
{
    if (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) return false;
    if (asking_) {
        switch (key->key()) {
            case Qt::Key_Shift:
            case Qt::Key_CapsLock:
                return false;
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                // Leaving the control drops the question.
                asking_ = false;
                question_.clear();
                return false;
            default:
                return questionKey(key);
        }
    }
    if (key->key() == Qt::Key_F2) {
        if (session_.ask) session_.ask(QStringLiteral("w"));
        return true;
    }
    if (key->text() == QLatin1String("/")) {
        typed_.clear();
        asking_ = true;
        return true;
    }
    switch (key->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_CapsLock:
            return false;
        case Qt::Key_Escape:
            if (!typed_.pending()) return false;
            typed_.clear();
            return true;
        case Qt::Key_Backspace:
            if (!typed_.pending()) return false;
            typed_.erase();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (typed_.pending()) {
                // A move typed whole; or a square clicked already, whose Enter
                // ends it and clicks nothing more.
                const QString move = typed_.text();
                if (const auto square = typed_.enter(session_.position())) {
                    const QString why = refusal(move, session_.position());
                    if (why.isEmpty())
                        session_.click(square->x(), square->y());
                    else
                        session_.refuse(why, square->x(), square->y());
                }
                return true;
            }
            [[fallthrough]];
        case Qt::Key_Space:
            typed_.clear();
            // After check mate they leave the finished test wherever the focus
            // is, a button's included: any square will do.
            if (!session_.lineFinished()) return false;
            session_.click(1, 1);
            return true;
        default:
            break;
    }
    const QString text = key->text();
    if (text.size() != 1 || !text[0].isPrint() || text[0].isSpace()) {
        // Any other key (an arrow, Tab) ends what was typed.
        typed_.clear();
        return false;
    }
    if (session_.dropping && session_.dropping()) {
        typed_.clear();
        return true;
    }
    // With the cursor on the board, a piece letter moves it to such a piece
    // (lower case: white's; upper case: black's), again and again; it is
    // typed too, so that a square or move that starts with it ("b4",
    // "Nf3") still can be.
    const QString typed = typed_.text();
    if (session_.jump && (typed.isEmpty() || (typed.size() == 1 && !boardLetter(typed[0]).isNull()))) {
        const QChar white = boardLetter(text[0].toUpper());
        if (!white.isNull()) session_.jump(text[0].isLower() ? white : white.toUpper());
    }
    // Every other printable key is taken here, used or not, so no control
    // acts on a character that was meant as part of an answer.
    QChar character = text[0];
    if (session_.ranksReversed && session_.ranksReversed() && character >= u'1' &&
        character <= u'8')
        character = QChar(u'0' + 9 - character.digitValue());
    if (typed_.type(character) == TypedMoves::Outcome::Square)
        session_.click(typed_.square().x(), typed_.square().y());
    return true;
}

}  // namespace quorvane
