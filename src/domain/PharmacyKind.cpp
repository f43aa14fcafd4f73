/*
 * Maps the two pharmacy kinds to the names, tables, charge items and flag the database uses, and
 * builds SQL fragments from them. Each mapping is a two-way choice on Western, so anything not
 * Western takes the herbal value. The reverse lookups, ofName and ofItem, fall back to Western for
 * any text they do not recognise. The herbal pharmacy has two names: names, nameCondition and
 * nameList cover both, while name and stocktakeName each pick one.
 */
#include "PharmacyKind.h"

QString Pharmacy::name(PharmacyKind kind)
{
    return kind == PharmacyKind::Western ? QStringLiteral("西药房") : QStringLiteral("中药房");
}

QStringList Pharmacy::names(PharmacyKind kind)
{
    if (kind == PharmacyKind::Western)
        return {QStringLiteral("西药房")};
    return {QStringLiteral("中药房"), QStringLiteral("草药房")};
}

PharmacyKind Pharmacy::ofName(const QString& name)
{
    // Only the two herbal names give Herbal; an empty text or any other name gives Western.
    return names(PharmacyKind::Herbal).contains(name) ? PharmacyKind::Herbal : PharmacyKind::Western;
}

QString Pharmacy::nameCondition(const QString& column, PharmacyKind kind)
{
    if (kind == PharmacyKind::Western)
        return column + QStringLiteral("='西药房'");
    // The herbal condition is bracketed so that an " and" written after it still applies to both
    // names.
    return QStringLiteral("(") + column + QStringLiteral("='草药房' or ") + column + QStringLiteral("='中药房')");
}

QString Pharmacy::nameList(PharmacyKind kind)
{
    // The joined names sit between one opening and one closing quote, e.g. ('中药房','草药房').
    return QStringLiteral("('") + names(kind).join(QStringLiteral("','")) + QStringLiteral("')");
}

QString Pharmacy::stockTable(PharmacyKind kind)
{
    return kind == PharmacyKind::Western ? QStringLiteral("xiyaofang") : QStringLiteral("zhongyaofang");
}

QString Pharmacy::warehouseTable(PharmacyKind kind)
{
    return kind == PharmacyKind::Western ? QStringLiteral("xiyaoku") : QStringLiteral("zhongyaoku");
}

QString Pharmacy::chargeItem(PharmacyKind kind)
{
    return kind == PharmacyKind::Western ? QStringLiteral("西药费") : QStringLiteral("草药费");
}

PharmacyKind Pharmacy::ofItem(const QString& item)
{
    return item == chargeItem(PharmacyKind::Herbal) ? PharmacyKind::Herbal : PharmacyKind::Western;
}

QString Pharmacy::itemCondition(const QString& column, PharmacyKind kind)
{
    return column + QStringLiteral("='") + chargeItem(kind) + QStringLiteral("'");
}

QString Pharmacy::anyItemCondition(const QString& column)
{
    return QStringLiteral("(") + itemCondition(column, PharmacyKind::Western) + QStringLiteral(" or ")
        + itemCondition(column, PharmacyKind::Herbal) + QStringLiteral(")");
}

QString Pharmacy::itemList()
{
    return QStringLiteral("('") + chargeItem(PharmacyKind::Western) + QStringLiteral("','")
        + chargeItem(PharmacyKind::Herbal) + QStringLiteral("')");
}

int Pharmacy::flag(PharmacyKind kind)
{
    return kind == PharmacyKind::Western ? 1 : 0;
}

QString Pharmacy::staffCondition(const QString& column)
{
    // Unlike nameCondition, this is not bracketed and accepts only name(Herbal) for the herbal
    // side. Combined with " and", it needs brackets of its own to keep the " or" together.
    return nameCondition(column, PharmacyKind::Western) + QStringLiteral(" or ") + column + QStringLiteral("='")
        + name(PharmacyKind::Herbal) + QStringLiteral("'");
}

bool Pharmacy::isDrugItem(const QString& item)
{
    return item == chargeItem(PharmacyKind::Western) || item == chargeItem(PharmacyKind::Herbal);
}

QString Pharmacy::stocktakeName(PharmacyKind kind)
{
    return kind == PharmacyKind::Western ? name(kind) : QStringLiteral("草药房");
}
