/*
 * Reads and starts the pharmacy stock ledger in taizhang and builds the statement that lists one
 * drug's movements. A LedgerQuery statement is select(), then conditions(), then order().
 * readNames() must run with the same conditions before name() is asked, because name() only looks
 * up the map it fills. Patient names come from balancedetail first and todaybalancedetail second,
 * keyed by the serial number that the dispensing and return rows carry.
 */
#include "queries/core/Ledger.h"

#include "db/Connection.h"
#include "db/QuerySet.h"
#include "db/Sql.h"
#include "domain/StatisticalDay.h"
#include "domain/Stock.h"

namespace {

// The movements the pharmacy's counters write with the charge's serial
// number.
const QString kIssue = QStringLiteral("药房发药");
const QString kReturn = QStringLiteral("药房退药");

} // namespace

bool Ledger::begun(Connection& db, PharmacyKind kind)
{
    return !db.query(QStringLiteral("select top 1 * from taizhang where ") + Pharmacy::nameCondition(QStringLiteral("type"), kind))
                .rows.isEmpty();
}

bool Ledger::start(Connection& db, PharmacyKind kind)
{
    // The procedure is looked up before the stock is folded: without it
    // nothing is written.
    if (!db.procedureExists(QStringLiteral("YPTaiZhang")))
        return false;
    // The stock on hand and the opening rows that record it change together.
    Connection::Transaction t(db);
    // The stock is folded before YPTaiZhang runs, so the procedure runs on the folded stock with
    // saleamount at 0.
    db.execute(QStringLiteral("update ") + Pharmacy::stockTable(kind) + QStringLiteral(" set smallamount=")
               + Stock::onHandSql() + QStringLiteral(",saleamount=0"));
    db.execute(QStringLiteral("Exec YPTaiZhang ") + QString::number(Pharmacy::flag(kind)));
    // Nothing is committed until both statements have run.
    t.commit();
    return true;
}

QStringList Ledger::drugsWithCode(Connection& db, const QString& fragment)
{
    QStringList drugs;
    // The fragment may match anywhere in the code; distinct lists a drug once however many ledger
    // rows it has.
    const ResultSet rs = db.query(QStringLiteral("select distinct medication from taizhang where code like '%")
                                  + Sql::text(fragment) + QStringLiteral("%'"));
    for (const auto& row : rs.rows)
        drugs << row.first().toString();
    return drugs;
}

QString LedgerQuery::select()
{
    return QStringLiteral("select * from taizhang");
}

QString LedgerQuery::order()
{
    return QStringLiteral("order by id,datetime");
}

QStringList LedgerQuery::conditions(Connection& db, const Choice& c)
{
    const PeriodText days = PeriodText::wholeDays(c.first, c.last);
    // The first line opens the where clause, so every later line begins with and.
    QStringList lines{QStringLiteral("where medication =") + Sql::quoted(c.drug),
                      QStringLiteral("and datetime between '") + days.start + QStringLiteral("' and '") + days.end
                          + QLatin1Char('\'')};
    // Rows are limited to c.user only when queryset's yaofangadmin switch is on.
    if (QuerySet::switchOn(db, QStringLiteral("select yaofangadmin from queryset"), QStringLiteral("yaofangadmin")))
        lines << QStringLiteral(" and admin=") + Sql::quoted(c.user);
    lines << QStringLiteral(" and type=") + Sql::quoted(Pharmacy::name(c.kind));
    return lines;
}

void LedgerQuery::readNames(Connection& db, const QStringList& conditions)
{
    names_.clear();
    QStringList serials;
    // The condition lines are reused, so the serials cover just the listed rows, narrowed to
    // dispensings and returns.
    const ResultSet movements = db.query(QStringLiteral("select distinct serialnumber from taizhang\n")
                                         + conditions.join(QLatin1Char('\n')) + QStringLiteral("\nand (text=")
                                         + Sql::quoted(kIssue) + QStringLiteral(" or text=") + Sql::quoted(kReturn)
                                         + QStringLiteral(")"));
    for (const auto& row : movements.rows)
        if (!row[0].isNull())
            serials << Sql::quoted(row[0].toString());
    // Each serial number takes its first row's name, the settled one before
    // the day's.
    constexpr int kPerStatement = 200;
    // Serials go 200 to a statement to bound each in list; e.g. 450 serials take three statements
    // of 200, 200 and 50.
    for (int from = 0; from < serials.size(); from += kPerStatement) {
        const QString in = QStringLiteral(" where serialnumber in (")
                           + serials.mid(from, kPerStatement).join(QLatin1Char(',')) + QLatin1Char(')');
        QHash<QString, QString> today;
        // Within a table the first row per serial wins; the day's names go to their own map so
        // they never replace a settled name.
        for (const auto& [table, into] : {std::pair{QStringLiteral("balancedetail"), &names_},
                                          std::pair{QStringLiteral("todaybalancedetail"), &today}}) {
            const ResultSet rs = db.query(QStringLiteral("select serialnumber, name from ") + table + in);
            for (const auto& row : rs.rows)
                if (!into->contains(row[0].toString()))
                    into->insert(row[0].toString(), row[1].toString());
        }
        for (auto it = today.cbegin(); it != today.cend(); ++it)
            if (!names_.contains(it.key()))
                names_.insert(it.key(), it.value());
    }
}

QString LedgerQuery::name(const QString& text, const QString& serial) const
{
    // Other movements show no name even when their serial is in the map.
    return text == kIssue || text == kReturn ? names_.value(serial) : QString();
}
