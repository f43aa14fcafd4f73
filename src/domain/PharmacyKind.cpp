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

int Pharmacy::flag(PharmacyKind kind)
{
    return kind == PharmacyKind::Western ? 1 : 0;
}
