/*
 * Builds the statements for the warehouse's transfer documents and their lines, fills the line
 * grid's calculated fields, and takes a chosen document through a stock check to its booking. A
 * caller opens documents(), then opens lines() with the current document number bound to
 * :chukudanhao1. current() then copies both open datasets into a Document. checkAgainstStock and
 * book work on that copy and run their own statements. Drug documents come from chukujilu and
 * supply documents from weicaioutlog. lines() renames the supply columns to the drug names, so one
 * grid and calculateLine serve both.
 */
#include "stock/core/TransferReceipt.h"

#include "stock/core/StockStatements.h"

#include "db/Connection.h"
#include "db/Session.h"
#include "db/Sql.h"
#include "domain/Status.h"
#include "domain/Stock.h"

namespace TransferReceipt {

namespace {

PharmacyKind pharmacyOf(Source source)
{
    // Supplies go to the Western pharmacy only, so only HerbalDrugs maps to Herbal.
    return source == Source::HerbalDrugs ? PharmacyKind::Herbal : PharmacyKind::Western;
}

int wholeNumber(const QVariant& v)
{
    // A standard stored as a double is cut to a whole number: 12.0 and 12.7 both give 12.
    return v.typeId() == QMetaType::Double ? static_cast<int>(v.toDouble()) : v.toInt();
}

} // namespace

QString startDocuments()
{
    return QStringLiteral("select * from chukujilu");
}

QString documents(const DocumentFilter& filter, const Session& session)
{
    const QString receiver = Pharmacy::nameCondition(QStringLiteral("qiuhuodanwei"), pharmacyOf(filter.source));
    // distinct over these document-level columns gives one row per document when its lines agree
    // on them. Supplies get a constant store name.
    QString sql = filter.source == Source::Supplies
        ? QStringLiteral("select distinct chukudanhao1,tuiku,qiuhuodanwei,'卫材物资' as yaokuname,operator,chukuriqi,"
                         "status from weicaioutlog where ")
            + receiver
        : QStringLiteral("select distinct chukudanhao1,tuiku,qiuhuodanwei,yaokuname,operator,chukuriqi,status from "
                         "chukujilu where\n")
            + receiver;
    // The admin line follows the receiver condition, so it narrows the same where clause.
    if (session.AdminRestriction)
        sql += QStringLiteral("\n ") + session.adminLine();
    const QString state = Status::is(QStringLiteral("status"), filter.checked ? Status::transferChecked()
                                                                              : Status::transferUnchecked());
    sql += QStringLiteral("\nand ") + state + QStringLiteral(" and tuiku=0");
    // Only checked documents are limited by issue date. Unchecked ones are listed whatever their
    // date.
    if (filter.checked)
        sql += QStringLiteral("\nand ") + StockStatements::between(QStringLiteral("chukuriqi"), filter.period);
    return sql;
}

QString lines(Source source)
{
    // Supply columns are aliased to the drug names: outprice as medicationprice, name as
    // medication, model as pihao and pifajia as costprice. The constant unittype 0 makes every
    // supply line count in big units.
    if (source == Source::Supplies)
        return QStringLiteral("select zifu,sheng,shi,xian,xiang,type2,muluyao,type2,zifu,huowei,chukudanhao1,"
                              "chukudanhao2,qiuhuodanwei,outprice as medicationprice,'卫材物资' as yaokuname,"
                              "operator,code,name as medication,model as pihao,producingarea,smallunit,bigunit,"
                              "standard,pifajia as costprice,bigprice,storenum,alarm,tebiejia,chukuriqi,tuiku, "
                              "type,xiaoqi,hedui,status,0 as unittype,tebiejia2,jixing  from weicaioutlog where "
                              "chukudanhao1=:chukudanhao1 and tuiku=0");
    // Drug lines come in line-number order (chukudanhao2). The supply statement has no order
    // clause.
    return QStringLiteral("select * from chukujilu where chukudanhao1=:chukudanhao1 and tuiku=0 order by chukudanhao2");
}

QStringList lineFields()
{
    return {QStringLiteral("unit"), QStringLiteral("bigamount")};
}

void calculateLine(Dataset::Row& row)
{
    const bool small = row.value(QStringLiteral("unittype")).toInt() == 1;
    row.setValue(QStringLiteral("unit"), row.value(small ? QStringLiteral("smallunit") : QStringLiteral("bigunit")));
    const double bigprice = row.value(QStringLiteral("bigprice")).toDouble();
    const double storenum = row.value(QStringLiteral("storenum")).toDouble();
    // Big units: the money is bigprice × storenum, for example 3 boxes at 25 give 75.
    if (!small) {
        row.setValue(QStringLiteral("bigamount"), bigprice * storenum);
        return;
    }
    // Small units need the standard to convert to big-unit money. The field stays null when
    // smallUnitsMoney gives none.
    const std::optional<double> money =
        Stock::smallUnitsMoney(bigprice, storenum, row.value(QStringLiteral("standard")).toDouble());
    row.setValue(QStringLiteral("bigamount"), money ? QVariant(*money) : QVariant());
}

Document current(const Dataset& documents, const Dataset& lines, bool supplies)
{
    Document d;
    // The number and the receiving pharmacy come from the documents list's current row, and the
    // pharmacy is found from its name in qiuhuodanwei.
    d.number = documents.text(QStringLiteral("chukudanhao1"));
    d.pharmacy = Pharmacy::ofName(documents.text(QStringLiteral("qiuhuodanwei")));
    d.supplies = supplies;
    for (int r = 0; r < lines.recordCount(); ++r)
        d.lines.push_back({lines.valueAt(r, QStringLiteral("medication")).toString(),
                           lines.valueAt(r, QStringLiteral("smallunit")).toString(),
                           lines.valueAt(r, QStringLiteral("bigunit")).toString(),
                           wholeNumber(lines.valueAt(r, QStringLiteral("standard")))});
    return d;
}

std::optional<QString> checkAgainstStock(const Session& session, const Document& document)
{
    for (const Line& line : document.lines) {
        // Each line opens its own query of the drug's stock rows in the receiving pharmacy.
        Dataset stock(session.db());
        stock.setSql(StockStatements::drugRows(document.pharmacy, line.medication, session));
        stock.open();
        if (stock.isEmpty())
            continue;
        // Only the first stock row is tested. A row whose on-hand count is exactly 0 is deleted
        // and the check moves to the next line. A negative count goes on to the unit comparison.
        if (Stock::onHand(stock.integer(QStringLiteral("smallamount")), stock.integer(QStringLiteral("saleamount")))
            == 0) {
            stock.remove();
            continue;
        }
        // The first mismatch of small unit, big unit or standard ends the check and returns that
        // stock row's name. Later lines are not checked.
        if (stock.text(QStringLiteral("smallunit")) != line.smallunit
            || stock.text(QStringLiteral("bigunit")) != line.bigunit
            || stock.integer(QStringLiteral("standard")) != line.standard)
            return stock.text(QStringLiteral("medication"));
    }
    return std::nullopt;
}

bool book(Connection& db, const Document& document, const QString& checker)
{
    const QString procedure = document.supplies ? QStringLiteral("WCHeDui") : QStringLiteral("YPHeDui");
    if (!db.procedureExists(procedure))
        return false;
    QVector<ProcParam> params;
    // Only the drug procedure takes @Flag. The supply procedure gets the checker and the document
    // number alone.
    if (!document.supplies)
        params.push_back({QStringLiteral("@Flag"), ProcParam::Int, 0, Pharmacy::flag(document.pharmacy)});
    params.push_back({QStringLiteral("@HeduiName"), ProcParam::Char, 10, checker});
    params.push_back({QStringLiteral("@ChuKuDanHao1"), ProcParam::Char, 20, document.number});
    db.callProcedure(procedure, params);
    return true;
}

}
