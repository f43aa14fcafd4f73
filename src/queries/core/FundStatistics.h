#pragma once

// The fund statistics, without the tab: the drug takings of a period per
// prescribing doctor or department, for outpatients one column per
// settlement method.

#include "domain/PharmacyKind.h"
#include "domain/StatisticalDay.h"

#include <QString>
#include <QStringList>
#include <optional>

class Connection;

namespace FundStatistics {

enum class Data { Unsettled, Settled, Inpatient };

struct Query {
    Data data = Data::Unsettled;
    bool byDoctor = true; // else by department
    // Western-medicine or herbal items only; none: both.
    std::optional<PharmacyKind> kind;
    QString operatorName; // empty: every operator
    Period period;
};

// The settlement methods of the outpatient drug lines of `data` (unsettled
// or settled), in the order read: one column each. Settled charges paid by a
// method the hospital no longer lists count as cash ("现金"), in the columns
// too; the charges keep the method they were paid by.
QStringList methods(Connection& db, Data data);

// The statement, line by line: each method's column holds the charge less
// its surcharge, 诊断费 the surcharges and 合计 the charges; inpatients have
// 药费 and 合计. A method without a name has no column.
QStringList lines(const Query& query, const QStringList& methods);

}
