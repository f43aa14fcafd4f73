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
QString stockTable(PharmacyKind kind);     // xiyaofang / zhongyaofang
QString warehouseTable(PharmacyKind kind); // xiyaoku / zhongyaoku
QString chargeItem(PharmacyKind kind);     // "西药费" / "草药费"
int flag(PharmacyKind kind);               // 1 / 0
}
