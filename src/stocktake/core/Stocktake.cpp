#include "stocktake/core/Stocktake.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Dataset.h"
#include "db/SchemaUpgrade.h"
#include "db/Sql.h"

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
    return v.isValid() ? v.toString().trimmed() : QString();
}

QString lastApplied(Connection& db, const QString& pharmacyCondition)
{
    const QVariant v = db.scalar(QStringLiteral("select  lurutime from pandianjilu where success=1 and cancel=0 and ")
                                 + pharmacyCondition + QStringLiteral(" order by lurutime desc"));
    if (!v.isValid() || v.isNull())
        return QStringLiteral("无记录");
    return Sql::dateTime(v.toDateTime());
}

bool tableExists(Connection& db, const QString& table)
{
    return hasRows(db, QStringLiteral("select name from sysobjects where name=") + Sql::quoted(table)
                           + QStringLiteral(" and type='U'"));
}

} // namespace

PharmacyKind kindOf(const QString& pharmacy)
{
    return pharmacy == QStringLiteral("西药房") ? PharmacyKind::Western : PharmacyKind::Herbal;
}

QString recordName(PharmacyKind kind)
{
    return Pharmacy::stocktakeName(kind);
}

QString pharmacyCondition(PharmacyKind kind)
{
    return Pharmacy::nameCondition(QStringLiteral("yaokuname"), kind);
}

State readState(Connection& db, PharmacyKind kind)
{
    const QString condition = pharmacyCondition(kind);
    if (hasRows(db, QStringLiteral("select  luru from pandianjilu where ") + condition
                        + QStringLiteral(" and luru=0 and cancel=0")))
        return Entering;
    if (hasRows(db, QStringLiteral("select  success from pandianjilu where ") + condition
                        + QStringLiteral(" and luru=1 and success=0 and cancel=0 ")))
        return Entered;
    return NotStarted;
}

QString workingTable(Connection& db, PharmacyKind kind, State state)
{
    const QString cond = state == Entering ? QStringLiteral(" and luru=0 and cancel=0")
                                           : QStringLiteral(" and luru=1 and cancel=0 and success=0");
    return firstText(db, QStringLiteral("select  temptablename from pandianjilu where ") + pharmacyCondition(kind)
                             + cond);
}

QString lastStocktakeText(Connection& db)
{
    return QStringLiteral("上次西药房盘点时间：") + lastApplied(db, pharmacyCondition(PharmacyKind::Western))
        + QStringLiteral("\r上次草药房盘点时间：") + lastApplied(db, pharmacyCondition(PharmacyKind::Herbal));
}

std::optional<QString> start(Connection& db, PharmacyKind kind, const QString& operatorName,
                             const std::optional<QString>& admin, const QDateTime& now)
{
    Connection::Transaction t(db);
    if (readState(db, kind) != NotStarted)
        return std::nullopt;
    const QString stock = Pharmacy::stockTable(kind);
    qlonglong n = db.scalar(QStringLiteral("select count(*) from pandianjilu")).toLongLong();
    QString table;
    for (;; ++n) {
        table = stock + QStringLiteral("_temp_") + QString::number(n);
        if (!tableExists(db, table)
            && !hasRows(db, QStringLiteral("select  temptablename from pandianjilu where temptablename=") + Sql::quoted(table)))
            break;
    }
    db.execute(QStringLiteral("SELECT * INTO ") + table + QStringLiteral(" FROM ") + stock
               + (admin ? QStringLiteral("  where admin=") + Sql::quoted(*admin) : QStringLiteral(" ")));
    EnsureTableColumn(db, table, QStringLiteral("pandainvalue"), QStringLiteral("real  null"));
    db.execute(QStringLiteral("update ") + table + QStringLiteral(" set pandainvalue=(smallamount-saleamount)"));
    db.execute(QStringLiteral("insert into pandianjilu (lurutime, yaokuname, temptablename, operator, luru, success, "
                              "cancel) values (")
               + Sql::quoted(Sql::dateTime(now)) + QLatin1Char(',') + Sql::quoted(recordName(kind)) + QLatin1Char(',')
               + Sql::quoted(table) + QLatin1Char(',') + Sql::quoted(operatorName) + QStringLiteral(",0,0,0)"));
    t.commit();
    return table;
}

bool finishEntry(Connection& db, PharmacyKind kind)
{
    Connection::Transaction t(db);
    const QString table = workingTable(db, kind, Entering);
    if (table.isEmpty())
        return false;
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
    db.execute(QStringLiteral("drop table ") + table);
    t.commit();
    return table;
}

QString entryStatement(const QString& table, bool onlyNotEntered, const QString& order)
{
    return QStringLiteral("select  * from ") + table + QStringLiteral(" where ")
        + (onlyNotEntered ? QStringLiteral(" (smallamount is null or smallamount='') ") : QStringLiteral(" 1=1 "))
        + QStringLiteral(" order by ") + order;
}

QString orderColumn(const QString& choice)
{
    if (choice == QStringLiteral("成本价格"))
        return QStringLiteral("costprice");
    if (choice == QStringLiteral("预警值"))
        return QStringLiteral("alarm");
    return QStringLiteral("code");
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

    QStringList columns{QStringLiteral("changetime"), QStringLiteral("temptablename"), QStringLiteral("operator"),
                        QStringLiteral("yaokuname")};
    QStringList values{Sql::literal(now), Sql::quoted(c.table), Sql::quoted(c.operatorName), Sql::quoted(c.pharmacy)};
    QStringList copied{QStringLiteral("producingarea"), QStringLiteral("smallunit"), QStringLiteral("saleamount"),
                       QStringLiteral("storeamount"), QStringLiteral("smallamount"), QStringLiteral("code"),
                       QStringLiteral("medication"), QStringLiteral("bigunit"), QStringLiteral("costprice"),
                       QStringLiteral("bigprice"), QStringLiteral("standard"), QStringLiteral("tebiejia"),
                       QStringLiteral("alarm"), QStringLiteral("pihao"), QStringLiteral("pandainvalue")};
    if (kindOf(c.pharmacy) == PharmacyKind::Western)
        copied << QStringLiteral("type") << QStringLiteral("xiaoqi");
    for (const QString& field : std::as_const(copied)) {
        columns << field;
        values << Sql::literal(row.value(field));
    }
    columns << QStringLiteral("pdchangevalue") << QStringLiteral("changereason");
    values << Sql::number(c.count) << Sql::quoted(c.reason);
    db.execute(QStringLiteral("insert into pdchangejilu (") + columns.join(QLatin1Char(','))
               + QStringLiteral(") values (") + values.join(QLatin1Char(',')) + QLatin1Char(')'));

    row.edit();
    row.setValue(QStringLiteral("pandainvalue"), c.count);
    row.post();
    t.commit();
    return true;
}

QString backupLedger(Connection& db, const QDateTime& now)
{
    const QString base = QStringLiteral("taizhangbak_") + now.toString(QStringLiteral("yyyyMMddhhmmss"));
    QString table = base;
    for (int i = 2; tableExists(db, table); ++i)
        table = base + QLatin1Char('_') + QString::number(i);
    db.execute(QStringLiteral("select * into ") + table + QStringLiteral(" from taizhang"));
    return table;
}

QString applyStatement(PharmacyKind kind, const QString& table, bool adminRestriction)
{
    return QStringLiteral("Exec QYXinJiLu ") + (kind == PharmacyKind::Western ? QStringLiteral("1,") : QStringLiteral("0,"))
        + table + QLatin1Char(',') + (adminRestriction ? QStringLiteral("1") : QStringLiteral("0"));
}

bool apply(Connection& db, PharmacyKind kind, const QString& table, bool adminRestriction, const QDateTime& now)
{
    const QString row = QStringLiteral(" from pandianjilu where temptablename=") + Sql::quoted(table)
        + QStringLiteral(" and luru=1 and cancel=0 and success=0");
    Connection::Transaction t(db);
    if (!hasRows(db, QStringLiteral("select  *") + row))
        return false;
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
    db.execute(QStringLiteral("update pandianjilu set cancel=1") + cond);
    t.commit();
    return true;
}

}
