/*
 * Keeps stocktake records in pandianjilu, together with the copy tables they name. start copies a
 * pharmacy's stock table into a new table with a pandainvalue column and records it with luru,
 * success and cancel all 0. finishEntry then sets luru=1, after which apply runs the stored
 * procedure and sets success=1, or cancel sets cancel=1. cancelEntry instead cancels while luru is
 * still 0 and drops the table. readState and the table lookups derive everything from these three
 * flags. The writing calls each run in one Connection::Transaction, and the statement builders
 * return SQL text for the pages to open.
 */
#include "stocktake/core/Stocktake.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Dataset.h"
#include "db/QuerySet.h"
#include "db/SchemaUpgrade.h"
#include "db/Sql.h"
#include "domain/Stock.h"

#include <QRegularExpression>
#include <QStringEncoder>

namespace Stocktake {

namespace {

bool hasRows(Connection& db, const QString& sql)
{
    return !db.query(sql).rows.isEmpty();
}

QString firstText(Connection& db, const QString& sql)
{
    const QVariant v = db.scalar(sql);
    // An invalid result, with no row, gives an empty string, which finishEntry and cancelEntry
    // take as "no such stocktake".
    return v.isValid() ? v.toString().trimmed() : QString();
}

QString pharmacyIs(PharmacyKind kind)
{
    return Pharmacy::nameCondition(QStringLiteral("yaokuname"), kind);
}

QString lastApplied(Connection& db, PharmacyKind kind)
{
    const QVariant v = db.scalar(QStringLiteral("select  lurutime from pandianjilu where success=1 and cancel=0 and ")
                                 + pharmacyIs(kind) + QStringLiteral(" order by lurutime desc"));
    // Rows come newest first. No row, or a null time, reads as "无记录".
    if (!v.isValid() || v.isNull())
        return QStringLiteral("无记录");
    return Sql::dateTime(v.toDateTime());
}

bool tableExists(Connection& db, const QString& table)
{
    // In SQL Server, sysobjects rows of type 'U' are user tables, so this is true only for an
    // existing user table of that name.
    return hasRows(db, QStringLiteral("select name from sysobjects where name=") + Sql::quoted(table)
                           + QStringLiteral(" and type='U'"));
}

} // namespace

State readState(Connection& db, PharmacyKind kind)
{
    const QString rows = QStringLiteral("from pandianjilu where ") + pharmacyIs(kind);
    // Entering wins when both kinds of open record exist. Cancelled and applied records count for
    // neither, so a pharmacy with only such records is NotStarted.
    if (hasRows(db, QStringLiteral("select  luru ") + rows + QStringLiteral(" and luru=0 and cancel=0")))
        return Entering;
    if (hasRows(db, QStringLiteral("select  success ") + rows + QStringLiteral(" and luru=1 and success=0 and cancel=0 ")))
        return Entered;
    return NotStarted;
}

QString workingTable(Connection& db, PharmacyKind kind, State state)
{
    // Any state other than Entering, NotStarted included, looks up the entered but not yet applied
    // record.
    const QString cond = state == Entering ? QStringLiteral(" and luru=0 and cancel=0")
                                           : QStringLiteral(" and luru=1 and cancel=0 and success=0");
    return firstText(db, QStringLiteral("select  temptablename from pandianjilu where ") + pharmacyIs(kind) + cond);
}

QString viewedTable(Connection& db, PharmacyKind kind)
{
    // The herbal condition is closed by its bracket, with no blank after it.
    return firstText(db, QStringLiteral("select  temptablename from pandianjilu where ") + pharmacyIs(kind)
                             + (kind == PharmacyKind::Western ? QStringLiteral(" and") : QStringLiteral("and"))
                             + QStringLiteral(" luru=1 and success=0 and cancel=0"));
}

QString lastStocktakeText(Connection& db)
{
    const QString western = lastApplied(db, PharmacyKind::Western);
    const QString herbal = lastApplied(db, PharmacyKind::Herbal);
    return QStringLiteral("上次西药房盘点时间：") + western + QStringLiteral("\r上次草药房盘点时间：") + herbal;
}

bool forbidden(Connection& db)
{
    return QuerySet::read(db).on(QStringLiteral("yaofangpandian"));
}

std::optional<QString> start(Connection& db, PharmacyKind kind, const QString& operatorName,
                             const std::optional<QString>& admin, const QDateTime& now)
{
    Connection::Transaction t(db);
    // The state is checked inside the transaction, so a pharmacy with an open stocktake gets
    // nullopt and nothing is written.
    if (readState(db, kind) != NotStarted)
        return std::nullopt;
    const QString stock = Pharmacy::stockTable(kind);
    // The record count only seeds the suffix; the loop skips any number already taken, either as
    // an existing table or as a recorded name. For example, with 3 records and <stock>_temp_3
    // existing, the loop tries <stock>_temp_4.
    qlonglong n = db.scalar(QStringLiteral("select count(*) from pandianjilu")).toLongLong();
    QString table;
    for (;; ++n) {
        table = stock + QStringLiteral("_temp_") + QString::number(n);
        if (!tableExists(db, table)
            && !hasRows(db, QStringLiteral("select  temptablename from pandianjilu where temptablename=") + Sql::quoted(table)))
            break;
    }
    // With admin set, only that admin's rows are copied. pandainvalue then starts at each row's
    // on-hand amount, so a drug nobody counts shows a difference of 0.
    db.execute(QStringLiteral("SELECT * INTO ") + table + QStringLiteral(" FROM ") + stock
               + (admin ? QStringLiteral("  where admin=") + Sql::quoted(*admin) : QStringLiteral(" ")));
    EnsureTableColumn(db, table, QStringLiteral("pandainvalue"), QStringLiteral("real  null"));
    db.execute(QStringLiteral("update ") + table + QStringLiteral(" set pandainvalue=(") + Stock::onHandSql()
               + QLatin1Char(')'));
    // luru, success and cancel start at 0, which readState reads as Entering.
    db.execute(QStringLiteral("insert into pandianjilu (lurutime, yaokuname, temptablename, operator, luru, success, "
                              "cancel) values (")
               + Sql::quoted(Sql::dateTime(now)) + QLatin1Char(',') + Sql::quoted(Pharmacy::stocktakeName(kind))
               + QLatin1Char(',') + Sql::quoted(table) + QLatin1Char(',') + Sql::quoted(operatorName)
               + QStringLiteral(",0,0,0)"));
    t.commit();
    return table;
}

bool finishEntry(Connection& db, PharmacyKind kind)
{
    Connection::Transaction t(db);
    const QString table = workingTable(db, kind, Entering);
    if (table.isEmpty())
        return false;
    // Only the flag changes; the copy table stays for viewing, correcting and applying.
    db.execute(QStringLiteral("update pandianjilu set luru=1 where temptablename=") + Sql::quoted(table)
               + QStringLiteral(" and luru=0 and cancel=0"));
    t.commit();
    return true;
}

QString cancelEntry(Connection& db, PharmacyKind kind)
{
    Connection::Transaction t(db);
    const QString table = workingTable(db, kind, Entering);
    if (table.isEmpty())
        return {};
    db.execute(QStringLiteral("update pandianjilu set cancel=1 where temptablename=") + Sql::quoted(table)
               + QStringLiteral(" and luru=0 and cancel=0"));
    // The record is kept as cancelled while its table is dropped, so start never reuses that name:
    // its loop also skips names found in pandianjilu.
    db.execute(QStringLiteral("drop table ") + table);
    t.commit();
    return table;
}

QString orderColumn(const QString& choice)
{
    if (choice == QStringLiteral("成本价格"))
        return QStringLiteral("costprice");
    if (choice == QStringLiteral("预警值"))
        return QStringLiteral("alarm");
    // Any other choice, the empty one included, sorts by code.
    return QStringLiteral("code");
}

std::optional<qlonglong> countOf(const QString& typed)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QString t = typed.trimmed();
    bool read = false;
    const qlonglong count = t.toLongLong(&read);
    // The pattern admits only plain digits, so "-3", "+3" and "2.5" fail. read is false when the
    // digits overflow qlonglong, and the limit caps the rest. For example, " 007 " is trimmed and
    // read as 7.
    if (!digits.match(t).hasMatch() || !read || count > kLargestCount)
        return std::nullopt;
    return count;
}

QString countRefused(const QString& typed)
{
    return QStringLiteral("盘点结果必须是0到%1之间的整数，“").arg(kLargestCount) + typed + QStringLiteral("”未保存！");
}

QStringList drugTypes(Connection& db)
{
    const ResultSet rs = db.query(QStringLiteral("select * from yptype"));
    const int type = rs.columnIndex(QStringLiteral("type"));
    QStringList types;
    for (const auto& row : rs.rows)
        types << (type >= 0 ? row.at(type).toString() : QString());
    return types;
}

QString stockListStatement(PharmacyKind kind, const std::optional<QString>& admin, const QString& type,
                           const QString& order)
{
    // The 1=1 base lets each filter append " and ...". With neither filter, the statement selects
    // the whole table.
    QString condition = QStringLiteral(" where 1=1");
    if (admin)
        condition += QStringLiteral(" and admin=") + Sql::quoted(*admin);
    if (!type.isEmpty())
        condition += QStringLiteral(" and type=") + Sql::quoted(type);
    return QStringLiteral("select * from ") + Pharmacy::stockTable(kind) + condition + QStringLiteral(" order by ")
        + orderColumn(order);
}

QString entryStatement(const QString& table, bool onlyNotEntered, const QString& order)
{
    // order is pasted into the SQL as it stands, whereas stockListStatement maps its choice
    // through orderColumn.
    return QStringLiteral("select  * from ") + table + QStringLiteral(" where ")
        + (onlyNotEntered ? QStringLiteral(" (smallamount is null or smallamount='') ") : QStringLiteral(" 1=1 "))
        + QStringLiteral(" order by ") + order;
}

QString viewStatement(const QString& table, const QString& choice)
{
    const QString onHand = Stock::onHandSql();
    // Any other choice lists every row. kucunnum is the on-hand amount and cazhi is counted minus
    // on-hand: counted 12 against on-hand 10 gives cazhi 2, which falls under "盘点量大于库存量药品".
    QString condition = QStringLiteral(" where 1=1 ");
    if (choice == QStringLiteral("盘点量大于库存量药品"))
        condition = QStringLiteral(" where pandainvalue>") + onHand;
    else if (choice == QStringLiteral("盘点量小于库存量药品"))
        condition = QStringLiteral(" where pandainvalue<") + onHand;
    else if (choice == QStringLiteral("盘点量等于库存量药品"))
        condition = QStringLiteral(" where pandainvalue=") + onHand + QLatin1Char(' ');
    return QStringLiteral("select (") + onHand + QStringLiteral(") as kucunnum,(pandainvalue-(") + onHand
        + QStringLiteral(")) as cazhi, * from ") + table + QLatin1Char(' ') + condition + QStringLiteral(" order by code");
}

QString correctionsStatement(PharmacyKind kind)
{
    // Lists only the corrections whose stocktake is entered but neither applied nor cancelled,
    // oldest first.
    return QStringLiteral("select  a.* from pdchangejilu a,pandianjilu b where ")
        + Pharmacy::nameCondition(QStringLiteral("a.yaokuname"), kind)
        + QStringLiteral(" and a.temptablename=b.temptablename and b.luru=1 and b.success=0 and b.cancel=0 "
                         "order by a.changetime");
}

QString DrugEntry::text() const
{
    return name + QLatin1Char('[') + batch + QLatin1Char(']');
}

DrugEntry DrugEntry::of(const QString& text)
{
    // Reads the "name[batch]" form that text() writes: "X[B1]" gives name X and batch B1. Text
    // without '[' is all name, and a ']' that is missing or comes before '[' gives an empty batch.
    const qsizetype open = text.indexOf(QLatin1Char('['));
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    if (open < 0)
        return {text, {}};
    return {text.left(open), close < open ? QString() : text.mid(open + 1, close - open - 1)};
}

QVector<DrugEntry> findByCode(Connection& db, const QString& table, const QString& code)
{
    // The code is matched as a substring, so "12" also finds "a123".
    const ResultSet rs = db.query(QStringLiteral("select * from ") + table + QStringLiteral(" where code like '%")
                                  + Sql::text(code) + QStringLiteral("%'"));
    const int name = rs.columnIndex(QStringLiteral("medication"));
    const int batch = rs.columnIndex(QStringLiteral("pihao"));
    const int codeColumn = rs.columnIndex(QStringLiteral("code"));
    QVector<DrugEntry> drugs;
    for (const auto& row : rs.rows)
        drugs << DrugEntry{row.value(name).toString(), row.value(batch).toString(), row.value(codeColumn).toString()};
    return drugs;
}

double smallUnitCost(double costprice, double standard)
{
    // When Stock::smallUnitPrice gives no value, costprice is used unchanged.
    return Stock::smallUnitPrice(costprice, standard).value_or(costprice);
}

double inBigUnits(double smallUnits, double standard)
{
    // A standard of 0 leaves the amount as it is instead of dividing by zero. For example, 24
    // small units at standard 12 give 2, and at standard 0 they stay 24.
    return standard == 0 ? smallUnits : smallUnits / standard;
}

std::optional<CountedDrug> countedDrug(Connection& db, const QString& table, const DrugEntry& drug)
{
    Dataset row(db);
    // An empty batch matches both NULL and '', so rows stored either way are found.
    row.setSql(QStringLiteral("select * from ") + table + QStringLiteral(" where medication =") + Sql::quoted(drug.name)
               + (drug.batch.isEmpty() ? QStringLiteral(" and (pihao is null or pihao='')")
                                       : QStringLiteral(" and pihao=") + Sql::quoted(drug.batch)));
    row.open();
    if (row.isEmpty())
        return std::nullopt;
    return CountedDrug{row.text(QStringLiteral("smallunit")), row.number(QStringLiteral("standard")),
                       row.number(QStringLiteral("costprice")),
                       Stock::onHand(row.number(QStringLiteral("smallamount")), row.number(QStringLiteral("saleamount"))),
                       row.number(QStringLiteral("pandainvalue"))};
}

int gbkLength(const QString& text)
{
    QStringEncoder gbk("GBK");
    if (gbk.isValid())
        return static_cast<int>(QByteArray(gbk.encode(text)).size());
    // Without the code page: ASCII takes one byte, every other character two.
    int bytes = 0;
    for (const QChar c : text)
        bytes += c.unicode() < 0x80 ? 1 : 2;
    return bytes;
}

bool correct(Connection& db, const Correction& c, const QDateTime& now)
{
    Connection::Transaction t(db);
    Dataset row(db);
    row.setSql(QStringLiteral("select  * from ") + c.table + QStringLiteral(" where medication=") + Sql::quoted(c.medication)
               + (c.batch.isEmpty() ? QStringLiteral(" and (pihao='' or pihao is null)")
                                    : QStringLiteral(" and pihao=") + Sql::quoted(c.batch)));
    row.open();
    if (row.isEmpty())
        return false;

    // The correction row records the stock row before it changes: fixed columns first, then the
    // copied columns in list order, then the new count and the reason. columns and values grow in
    // step, so their positions match.
    QStringList columns{QStringLiteral("changetime"), QStringLiteral("temptablename"), QStringLiteral("operator"),
                        QStringLiteral("yaokuname")};
    QStringList values{Sql::literal(now), Sql::quoted(c.table), Sql::quoted(c.operatorName), Sql::quoted(c.pharmacy)};
    QStringList copied{QStringLiteral("producingarea"), QStringLiteral("smallunit"), QStringLiteral("saleamount"),
                       QStringLiteral("storeamount"), QStringLiteral("smallamount"), QStringLiteral("code"),
                       QStringLiteral("medication"), QStringLiteral("bigunit"), QStringLiteral("costprice"),
                       QStringLiteral("bigprice"), QStringLiteral("standard"), QStringLiteral("tebiejia"),
                       QStringLiteral("alarm"), QStringLiteral("pihao"), QStringLiteral("pandainvalue")};
    // type and xiaoqi are copied only for the western pharmacy.
    if (Pharmacy::ofName(c.pharmacy) == PharmacyKind::Western)
        copied << QStringLiteral("type") << QStringLiteral("xiaoqi");
    for (const QString& field : std::as_const(copied)) {
        columns << field;
        values << Sql::literal(row.value(field));
    }
    columns << QStringLiteral("pdchangevalue") << QStringLiteral("changereason");
    values << Sql::number(c.count) << Sql::quoted(c.reason);
    db.execute(QStringLiteral("insert into pdchangejilu (") + columns.join(QLatin1Char(','))
               + QStringLiteral(") values (") + values.join(QLatin1Char(',')) + QLatin1Char(')'));

    // The new count is written after the insert, so pdchangejilu holds the old pandainvalue next
    // to pdchangevalue.
    row.edit();
    row.setValue(QStringLiteral("pandainvalue"), c.count);
    row.post();
    t.commit();
    return true;
}

QString backupLedger(Connection& db, const QDateTime& now)
{
    // Named to the second. A second backup within the same second becomes base_2, then base_3.
    const QString base = QStringLiteral("taizhangbak_") + now.toString(QStringLiteral("yyyyMMddhhmmss"));
    QString table = base;
    for (int i = 2; tableExists(db, table); ++i)
        table = base + QLatin1Char('_') + QString::number(i);
    db.execute(QStringLiteral("select * into ") + table + QStringLiteral(" from taizhang"));
    return table;
}

QString applyStatement(PharmacyKind kind, const QString& table, bool adminRestriction)
{
    // For example, flag f, table t and a restriction give "Exec QYXinJiLu f,t,1"; the table name
    // goes in unquoted.
    return QStringLiteral("Exec QYXinJiLu ") + QString::number(Pharmacy::flag(kind)) + QLatin1Char(',') + table
        + QLatin1Char(',') + (adminRestriction ? QStringLiteral("1") : QStringLiteral("0"));
}

bool apply(Connection& db, PharmacyKind kind, const QString& table, bool adminRestriction, const QDateTime& now)
{
    const QString row = QStringLiteral(" from pandianjilu where temptablename=") + Sql::quoted(table)
        + QStringLiteral(" and luru=1 and cancel=0 and success=0");
    Connection::Transaction t(db);
    if (!hasRows(db, QStringLiteral("select  *") + row))
        return false;
    // The whole taizhang ledger is copied before the procedure runs, inside the same transaction.
    backupLedger(db, now);
    db.execute(applyStatement(kind, table, adminRestriction));
    db.execute(QStringLiteral("update pandianjilu set success=1, qiyongtime=") + Sql::literal(now)
               + QStringLiteral(" where temptablename=") + Sql::quoted(table)
               + QStringLiteral(" and luru=1 and cancel=0 and success=0"));
    t.commit();
    return true;
}

bool cancel(Connection& db, const QString& table)
{
    const QString cond = QStringLiteral(" where temptablename=") + Sql::quoted(table)
        + QStringLiteral(" and luru=1 and cancel=0 and success=0");
    Connection::Transaction t(db);
    if (!hasRows(db, QStringLiteral("select  * from pandianjilu") + cond))
        return false;
    // Unlike cancelEntry, this keeps the copy table.
    db.execute(QStringLiteral("update pandianjilu set cancel=1") + cond);
    t.commit();
    return true;
}

QVector<Summary> summaries(Connection& db, const QString& table)
{
    const QString quotedTable = Sql::quoted(table);
    Dataset record(db);
    record.setSql(QStringLiteral("select * from pandianjilu where temptablename=") + quotedTable
                  + QStringLiteral(" and luru=1 and cancel=0 and success=1"));
    record.open();
    QVector<Summary> out;
    for (record.first(); !record.eof(); record.next()) {
        Summary s;
        s.started = record.value(QStringLiteral("lurutime")).toDateTime();
        s.applied = record.value(QStringLiteral("qiyongtime")).toDateTime();
        Dataset counts(db);
        counts.setSql(QStringLiteral("select * from ") + table + QStringLiteral(" "));
        counts.open();
        // Every row of the table is summed, with on-hand and counted amounts both priced at the
        // small-unit cost. For example, on-hand 10, counted 8 and a unit cost of 1.5 add 15 and
        // 12.
        for (counts.first(); !counts.eof(); counts.next()) {
            const double unitCost = smallUnitCost(counts.number(QStringLiteral("costprice")),
                                                  counts.number(QStringLiteral("standard")));
            s.onHandValue += Stock::onHand(counts.number(QStringLiteral("smallamount")),
                                           counts.number(QStringLiteral("saleamount")))
                * unitCost;
            s.countedValue += counts.number(QStringLiteral("pandainvalue")) * unitCost;
        }
        // Counts every correction of the table, without looking at any flag.
        s.corrections = db.scalar(QStringLiteral("select count(*) from pdchangejilu where temptablename=") + quotedTable
                                  + QStringLiteral(" "))
                            .toLongLong();
        out << s;
    }
    return out;
}

}
