#pragma once

#include <QString>
#include <QStringList>

// The two pharmacies. Every stock operation works on one of them; stored
// procedures receive it as a flag (1 Western, 0 herbal).
enum class PharmacyKind { Western, Herbal };

namespace Pharmacy {
QString name(PharmacyKind kind);           // "西药房" / "中药房"
// Every name the warehouse's documents and requests give the pharmacy: the
// herbal one is also written "草药房".
QStringList names(PharmacyKind kind);
// The pharmacy by any of its names; an unknown name is the Western one.
PharmacyKind ofName(const QString& name);
// The condition that a column names the pharmacy, as the statements write
// it: "column='西药房'" / "(column='草药房' or column='中药房')".
QString nameCondition(const QString& column, PharmacyKind kind);
// The pharmacy's names as a list for `in`: ('西药房') / ('中药房','草药房').
QString nameList(PharmacyKind kind);
QString stockTable(PharmacyKind kind);     // xiyaofang / zhongyaofang
QString warehouseTable(PharmacyKind kind); // xiyaoku / zhongyaoku
QString chargeItem(PharmacyKind kind);     // "西药费" / "草药费"
// The pharmacy a charge item is dispensed from: "草药费" the herbal one,
// every other item the Western one.
PharmacyKind ofItem(const QString& item);
// The condition that a column holds the pharmacy's charge item:
// "column='西药费'" / "column='草药费'".
QString itemCondition(const QString& column, PharmacyKind kind);
// The condition that a column holds either pharmacy's charge item:
// "(column='西药费' or column='草药费')".
QString anyItemCondition(const QString& column);
// Both pharmacies' charge items as a list for `in`: ('西药费','草药费').
QString itemList();
int flag(PharmacyKind kind);               // 1 / 0
// Whether an item is either pharmacy's charge item ("西药费", "草药费"):
// a charge of drugs, with prescription lines, rather than a service.
bool isDrugItem(const QString& item);
}

namespace Pharmacy {
// The condition that a column names the section of either pharmacy's staff,
// as the staff table yishi writes it: "column='西药房' or column='中药房'".
QString staffCondition(const QString& column);
}

namespace Pharmacy {
// The name a stocktake's record (pandianjilu) gives the pharmacy: "西药房" /
// "草药房"; the stocktake's conditions accept either herbal name.
QString stocktakeName(PharmacyKind kind);
}
