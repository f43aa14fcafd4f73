/*
 * Gives every tab the shared behaviour behind its contract. Handlers run with the session busy,
 * and a database error shows in the standard box. The main list's row count goes out through
 * rowsShown. Chosen controls are saved to Preferences under a per-user key and restored from
 * there. The start-up hooks do nothing here. rememberChoices must precede restoreChoices, and
 * nothing is saved until restoreChoices has run once.
 */
#include "PharmacyPage.h"

#include "Messages.h"
#include "Preferences.h"
#include "db/DbError.h"
#include "db/Dataset.h"
#include "db/Session.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QScopedValueRollback>

PharmacyPage::PharmacyPage(Session& session, const QString& objectName, QWidget* parent)
    : QWidget(parent), session_(session)
{
    setObjectName(objectName);
}

void PharmacyPage::handled(const std::function<void()>& action)
{
    // The Busy guard lasts for the whole action, also when it throws, so timers see the session
    // busy throughout.
    const Session::Busy busy(session_);
    try {
        action();
    } catch (const DbError& e) {
        // Only DbError is caught. Whatever the action did before the throw stays done, and other
        // exceptions pass on.
        Messages::databaseError(e);
    }
}

void PharmacyPage::closesWindow(QAbstractButton* button)
{
    connect(button, &QAbstractButton::clicked, this, &PharmacyPage::closeRequested);
}

void PharmacyPage::applyDateDefaults(const QDateTime&) {}

void PharmacyPage::fillFilterLists(const FilterLists&) {}

void PharmacyPage::setSignatureLists(const QStringList&, bool) {}

void PharmacyPage::applySettings(const StartSettings&) {}

void PharmacyPage::openStartLists() {}

void PharmacyPage::refresh() {}

void PharmacyPage::setMainList(Dataset* list)
{
    // A closed list counts as 0 rows. The count is sent again on every reset, insert and remove.
    const auto shown = [this, list] { emit rowsShown(list->isOpen() ? list->recordCount() : 0); };
    connect(list, &Dataset::reset, this, shown);
    connect(list, &Dataset::rowsInserted, this, shown);
    connect(list, &Dataset::rowsRemoved, this, shown);
}

QString PharmacyPage::choiceKey(const QWidget* control) const
{
    // The key is the user group, then the page's object name, then the control's. Two controls
    // with the same name on one page therefore share an entry.
    return Preferences::userGroup(session_.CurrentUserName) + QLatin1Char('/') + objectName() + QLatin1Char('/')
           + control->objectName();
}

void PharmacyPage::rememberChoices(const QList<QWidget*>& controls)
{
    for (QWidget* control : controls) {
        remembered_ << control;
        auto save = [this, control](const QVariant& value) {
            // Nothing is saved while the lists are filled before the first restore, nor while
            // restoring writes the remembered values back.
            if (restored_ && !restoring_)
                Preferences::setValue(choiceKey(control), value);
        };
        // Combo boxes store their text, line edits their text once editing ends, and buttons their
        // checked state. Other widgets are kept in the list but never saved or restored.
        if (auto* list = qobject_cast<QComboBox*>(control))
            connect(list, &QComboBox::currentTextChanged, this, [save](const QString& text) { save(text); });
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            connect(edit, &QLineEdit::editingFinished, this, [save, edit] { save(edit->text()); });
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            connect(button, &QAbstractButton::toggled, this, [save](bool on) { save(on); });
    }
}

void PharmacyPage::restoreChoices()
{
    const QScopedValueRollback guard(restoring_, true);
    // From here on, the pharmacist's changes are saved.
    restored_ = true;
    for (QWidget* control : std::as_const(remembered_)) {
        const QVariant value = Preferences::value(choiceKey(control));
        // A control with no stored value keeps what the tab set.
        if (!value.isValid())
            continue;
        if (auto* list = qobject_cast<QComboBox*>(control)) {
            const int index = list->findText(value.toString());
            if (index >= 0)
                list->setCurrentIndex(index);
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->setText(value.toString());
        } else if (auto* button = qobject_cast<QAbstractButton*>(control); button && value.toBool()) {
            button->setChecked(true); // its group unchecks the others
        }
    }
}
