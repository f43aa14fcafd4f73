// The history search's statements: each filter narrows the outpatient and
// the ward headers by its own column, and the prescriptions come in serial order.

#include "TestDatabase.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Sql.h"
#include "queries/core/History.h"

#include <QtTest>

namespace {

const QDate kDay(2026, 3, 10);

// Builds one insert, rendering each value with Sql::literal and pairing columns and values by
// position.
void insert(Connection& c, const QString& table, const QStringList& columns, const QVariantList& values)
{
    QStringList literals;
    for (const QVariant& v : values)
        literals << Sql::literal(v);
    c.execute(QStringLiteral("insert into %1 (%2) values (%3)")
                  .arg(table, columns.join(QLatin1Char(',')), literals.join(QLatin1Char(','))));
}

// Prescription A and B differ in every filtered field; C is a herbal one.
void prescriptions(Connection& c)
{
    // One prescription's fields as UTF-8 text; the item is stored in caiwu.
    struct Patient {
        const char *serial, *wardnumber, *name, *sex, *age, *op, *doctor, *status, *section, *method, *item;
    };
    // C differs from B only in serial, ward number, name and item.
    const Patient patients[] = {
        {"A", "Z01", "张三丰", "男", "30", "林小红", "周敏", "已发", "门诊部", "现金", "西药费"},
        {"B", "Z02", "李四", "女", "40", "唐婷", "王医生", "已退", "外科", "医保", "西药费"},
        {"C", "Z03", "王五", "女", "40", "唐婷", "王医生", "已退", "外科", "医保", "草药费"},
    };
    // Each prescription becomes an outpatient charge, a ward patient and a ward charge, all priced
    // 10 at 09:00 on kDay. The ward charge holds no name, sex, age or method, so in the ward rows
    // those filters can only match through the patient row with the same ward number.
    for (const Patient& p : patients) {
        const auto u = [](const char* s) { return QString::fromUtf8(s); };
        insert(c, "balancedetail",
               {"serialnumber", "number", "name", "sex", "age", "caiwu", "trueprice", "status", "jiesuanfangshi",
                "doctor", "section", "time", "jiezhangtime", "operator"},
               {u(p.serial), "1", u(p.name), u(p.sex), u(p.age), u(p.item), 10, u(p.status), u(p.method), u(p.doctor),
                u(p.section), "2026-03-10 09:00:00", "2026-03-10 09:00:00", u(p.op)});
        insert(c, "wardbeinhospital", {"wardnumber", "name", "sex", "age", "paytype"},
               {u(p.wardnumber), u(p.name), u(p.sex), u(p.age), u(p.method)});
        insert(c, "wardbalancedetail",
               {"serialnumber", "number", "wardnumber", "caiwu", "totalprice", "status", "doctor", "section", "time",
                "operator"},
               {u(p.serial), "1", u(p.wardnumber), u(p.item), 10, u(p.status), u(p.doctor), u(p.section),
                "2026-03-10 09:00:00", u(p.op)});
    }
}

// Opens the statement through a Dataset and returns the 流水号 column of every row in the order read.
QStringList serials(Connection& c, const QString& sql)
{
    Dataset rows(c);
    rows.setSql(sql);
    rows.open();
    QStringList out;
    for (int r = 0; r < rows.recordCount(); ++r)
        out << rows.valueAt(r, QStringLiteral("流水号")).toString();
    return out;
}

} // namespace

class HistorySearchTest : public QObject {
    Q_OBJECT
private slots:
    void eachFilterNarrowsByItsColumn_data();
    void eachFilterNarrowsByItsColumn();
    void everyHeaderOfThePeriodInSerialOrder();
};

void HistorySearchTest::eachFilterNarrowsByItsColumn_data()
{
    QTest::addColumn<bool>("ward");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("found");
    // Every filter is checked against both the outpatient headers and the ward headers.
    for (const bool ward : {false, true}) {
        const char* place = ward ? "ward" : "outpatient";
        const auto row = [&](const char* field, const char* value, const QStringList& found) {
            QTest::addRow("%s: %s %s", place, field, value) << ward << QString::fromLatin1(field)
                                                            << QString::fromUtf8(value) << found;
        };
        // The default kind is Western, so the herbal C is left out unless the kind changes.
        row("none", "", {"A", "B"});
        // Part of a name is enough: 三 finds 张三丰.
        row("name", "三", {"A"});
        row("age", "30", {"A"});
        row("serial", "A", {"A"});
        row("sex", "男", {"A"});
        row("op", "林小红", {"A"});
        // 全部 as the operator applies no operator filter at all.
        row("op", "全部", {"A", "B"});
        row("doctor", "周敏", {"A"});
        row("status", "已发", {"A"});
        row("section", "门诊部", {"A"});
        row("method", "现金", {"A"});
        row("herbal", "", {"C"});
        // Clearing the kind takes both drug items.
        row("both items", "", {"A", "B", "C"});
    }
}

void HistorySearchTest::eachFilterNarrowsByItsColumn()
{
    QFETCH(bool, ward);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QStringList, found);
    TestDatabase db;
    Connection& c = db.connection();
    prescriptions(c);

    // Every case starts from one Western search over kDay alone, and then one field changes.
    HistoryFilter f;
    f.kind = PharmacyKind::Western;
    f.ward = ward;
    f.first = f.last = kDay;
    // Parallel to fields: the pointer at an index is the filter named at the same index, so the
    // two lists must keep one order.
    QString* typed[] = {&f.name, &f.age, &f.serial, &f.sex, &f.op, &f.doctor, &f.status, &f.section, &f.method};
    const QStringList fields{"name", "age", "serial", "sex", "op", "doctor", "status", "section", "method"};
    if (fields.contains(field))
        *typed[fields.indexOf(field)] = value;
    else if (field == "herbal")
        f.kind = PharmacyKind::Herbal;
    else if (field == "both items")
        f.kind.reset();
    const HistorySearch search(f);

    QCOMPARE(serials(c, search.prescriptions()), found);
    // Every row costs 10, so the total is 10 per serial found; for example, both items gives 30.
    QCOMPARE(c.scalar(search.totals()).toDouble(), 10.0 * found.size());
}

// Every header of the period, those sharing a serial number side by side,
// in serial order; the total is of the same rows.
void HistorySearchTest::everyHeaderOfThePeriodInSerialOrder()
{
    TestDatabase db;
    Connection& c = db.connection();
    // Six rows in shuffled order, with S1 and S3 twice, to show that duplicates end up side by
    // side.
    for (const char* serial : {"S4", "S1", "S3", "S1", "S2", "S3"})
        insert(c, "balancedetail", {"serialnumber", "number", "caiwu", "trueprice", "jiezhangtime"},
               {QString::fromLatin1(serial), "1", "西药费", 1, "2026-03-10 09:00:00"});
    // first and last both set to 10 March take the whole day and nothing from midnight on the
    // 11th.
    insert(c, "balancedetail", {"serialnumber", "number", "caiwu", "trueprice", "jiezhangtime"},
           {"S0", "1", "西药费", 1, "2026-03-11 00:00:00"}); // the day after
    HistoryFilter f;
    f.kind = PharmacyKind::Western;
    f.first = f.last = kDay;
    const HistorySearch search(f);

    // Sorted by serial, with the duplicates kept.
    QCOMPARE(serials(c, search.prescriptions()), (QStringList{"S1", "S1", "S2", "S3", "S3", "S4"}));
    // Six rows at 1 each; S0, on the next day, is in neither result.
    QCOMPARE(c.scalar(search.totals()).toDouble(), 6.0);
}

QTEST_GUILESS_MAIN(HistorySearchTest)
#include "test_history_search.moc"
