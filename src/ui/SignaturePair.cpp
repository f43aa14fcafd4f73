/*
 * Reads and checks the two signature drop-downs of a counter: fill() loads the same staff into
 * both, and confirmSigned() refuses with a message while either current text is blank.
 */
#include "SignaturePair.h"

#include "Messages.h"

#include <QComboBox>

SignaturePair::SignaturePair(QComboBox* checker, QComboBox* fetcher) : checker_(checker), fetcher_(fetcher) {}

void SignaturePair::fill(const QStringList& staff, bool loggedIn)
{
    fillList(checker_, staff, loggedIn);
    fillList(fetcher_, staff, loggedIn);
}

void SignaturePair::fillList(QComboBox* list, const QStringList& staff, bool loggedIn)
{
    list->clear();
    list->addItems(staff);
    // Index -1 leaves no current item, so checker() or fetcher() returns an empty text and
    // missing() is true.
    list->setCurrentIndex(loggedIn && !staff.isEmpty() ? 0 : -1);
}

QString SignaturePair::checker() const
{
    return checker_->currentText();
}

QString SignaturePair::fetcher() const
{
    return fetcher_->currentText();
}

bool SignaturePair::missing() const
{
    return checker().trimmed().isEmpty() || fetcher().trimmed().isEmpty();
}

bool SignaturePair::confirmSigned() const
{
    if (!missing())
        return true;
    Messages::info(QStringLiteral("请签字！"));
    return false;
}
