#include "PharmacyPage.h"

#include <QComboBox>

PharmacyPage::PharmacyPage(Session& session, const QString& objectName, QWidget* parent)
    : QWidget(parent), session_(session)
{
    setObjectName(objectName);
}

void PharmacyPage::applyDateDefaults(const QDateTime&) {}

void PharmacyPage::fillFilterLists(const FilterLists&) {}

void PharmacyPage::setSignatureLists(const QStringList&, bool) {}

void PharmacyPage::applySettings(const StartSettings&) {}

void PharmacyPage::openStartLists() {}

void PharmacyPage::refresh() {}

void PharmacyPage::fillSignatureList(QComboBox* list, const QStringList& staff, bool loggedIn)
{
    list->clear();
    list->addItems(staff);
    list->setCurrentIndex(loggedIn && !staff.isEmpty() ? 0 : -1);
}

void PharmacyPage::fillFilterList(QComboBox* list, const QStringList& items)
{
    list->clear();
    list->addItems(items);
    list->setCurrentIndex(0);
}
