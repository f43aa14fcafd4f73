#include "DrugSearchBox.h"

#include "Messages.h"
#include "db/DbError.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

// The focus goes to the box's own list or to a message box and comes back:
// the pharmacist neither entered nor left the box.
bool passing(Qt::FocusReason reason)
{
    return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
}

} // namespace

DrugSearchBox::DrugSearchBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr); // the typed text is the pharmacist's own: nothing completes it
    connect(lineEdit(), &QLineEdit::textEdited, this, &DrugSearchBox::typed);
    connect(this, &QComboBox::activated, this, &DrugSearchBox::resolve);
}

void DrugSearchBox::setLookUp(DrugLookUp lookUp)
{
    lookUp_ = std::move(lookUp);
}

void DrugSearchBox::offer(const QList<DrugMatch>& matches)
{
    clearEntry();
    list(matches);
}

void DrugSearchBox::clearEntry()
{
    typed_.clear();
    reported_.clear();
    list({});
    showText(QString(), 0);
    unresolve();
}

void DrugSearchBox::sayNotFound(const QString& what)
{
    notFoundWhat_ = what;
}

void DrugSearchBox::typed(const QString& text)
{
    unresolve();
    // A blank after the text takes the first entry listed for it.
    if (text.endsWith(QLatin1Char(' ')) && !matches_.isEmpty()) {
        typed_ = text.chopped(1);
        resolve(0);
        return;
    }
    typed_ = text;
    QList<DrugMatch> found;
    if (!text.isEmpty() && lookUp_) {
        try {
            found = lookUp_(text);
        } catch (const DbError& e) {
            reported_ = text; // the error box says why nothing was found
            list({});
            Messages::databaseError(e);
            return;
        }
    }
    list(found);
    int whole = -1;
    int wholes = 0;
    for (int i = 0; i < found.size(); ++i)
        if (found.at(i).code.compare(text, Qt::CaseInsensitive) == 0) {
            whole = i;
            ++wholes;
        }
    if (wholes == 1)
        resolve(whole);
    else if (wholes == 0 && found.size() == 1)
        resolve(0);
}

// Fills the list; the text and the cursor stay where they are.
void DrugSearchBox::list(const QList<DrugMatch>& matches)
{
    const QString text = lineEdit()->text();
    const int cursor = lineEdit()->cursorPosition();
    matches_ = matches;
    {
        const QSignalBlocker quiet(this);
        clear();
        for (const DrugMatch& m : matches)
            addItem(m.entry);
        setCurrentIndex(-1);
    }
    showText(text, cursor);
}

void DrugSearchBox::resolve(int index)
{
    if (index < 0 || index >= matches_.size())
        return;
    match_ = matches_.at(index);
    reported_.clear();
    {
        const QSignalBlocker quiet(this);
        setCurrentIndex(index);
    }
    showText(match_->name, static_cast<int>(match_->name.size()));
    emit resolved(*match_);
}

void DrugSearchBox::unresolve()
{
    if (!match_)
        return;
    match_.reset();
    emit cleared();
}

// Enter or leaving: a text that finds no drug is said so; nothing is taken
// from the list.
void DrugSearchBox::settle()
{
    if (match_ || typed_.isEmpty() || !matches_.isEmpty() || reported_ == typed_)
        return;
    reported_ = typed_;
    const QString typed = typed_;
    emit notFound(typed);
    if (!notFoundWhat_.isEmpty())
        Messages::info(QStringLiteral("没有与“%1”相符的%2！").arg(typed, notFoundWhat_));
}

// A key that edits the box while it shows a drug's name edits the typed text.
void DrugSearchBox::editTyped()
{
    QLineEdit* edit = lineEdit();
    const bool all = edit->hasSelectedText() && edit->selectedText() == edit->text();
    showText(typed_, static_cast<int>(typed_.size()));
    if (all)
        edit->selectAll();
}

void DrugSearchBox::showText(const QString& text, int cursor)
{
    const QSignalBlocker quiet(this);
    setEditText(text);
    lineEdit()->setCursorPosition(cursor);
}

void DrugSearchBox::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if (plain && (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        // The arrows open the list instead of stepping through it: an entry
        // is taken only with Enter or a click in the list.
        if (count() > 0)
            showPopup();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        settle();
        event->ignore(); // the screen's keyboard flow moves on
        return;
    }
    const bool edits = key == Qt::Key_Backspace || key == Qt::Key_Delete || event->matches(QKeySequence::Paste)
                       || event->matches(QKeySequence::Cut)
                       || (!event->text().isEmpty() && event->text().at(0).isPrint());
    if (!match_ || !edits) {
        QComboBox::keyPressEvent(event);
        return;
    }
    editTyped();
    QComboBox::keyPressEvent(event);
    if (match_ && lineEdit()->text() == typed_) // the key changed nothing: the typed text counts again
        typed(typed_);
}

void DrugSearchBox::inputMethodEvent(QInputMethodEvent* event)
{
    if (match_ && (!event->commitString().isEmpty() || !event->preeditString().isEmpty()))
        editTyped();
    QComboBox::inputMethodEvent(event);
}

void DrugSearchBox::focusInEvent(QFocusEvent* event)
{
    QComboBox::focusInEvent(event);
    if (!passing(event->reason()))
        emit entered();
}

void DrugSearchBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    if (passing(event->reason()) || view()->isVisible())
        return;
    settle();
    emit left();
}

void DrugSearchBox::wheelEvent(QWheelEvent* event)
{
    event->ignore(); // the page scrolls; the choice stays
}
