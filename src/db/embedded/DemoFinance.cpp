/*
 * Writes a few months of settled finance rows through a Connection: outpatient charges with their
 * drug lines and two header rows each, closed ward stays with deposits, drug charges and a bed
 * fee, and monthly ward cash hand-ins. FinanceDemo takes the current time once, so every date
 * comes from the same day by a fixed offset. build() runs the three passes in turn, and each row
 * goes out through insert() as its own insert statement. No random draws are made: every drug,
 * name, doctor, payment method and status comes from loop counters by modulo, so the rows depend
 * only on that day.
 */
#include "EmbeddedDatabase.h"

#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Sql.h"

#include <QDateTime>
#include <QStringList>
#include <cmath>
#include <iterator>

// The finance office's months: settled outpatient charges of the four months
// before the recent weeks, ward stays of those months with their deposits,
// and the ward cash handed in, so that a report over a month or a quarter
// shows figures. One charge in nine was returned. Dated back from now; the
// same every time.

namespace {

// One catalogue drug: its name, the unit written on the line, and the price of one such unit,
// which outpatient lines multiply by the amount and the doses.
struct Drug {
    const char* name;
    const char* unit;
    double unitprice;
};

// Western lines choose from these by (k + l) % 4 and ward charges by (stay + d) % 4, so the array
// must keep at least one entry.
const Drug kWesternDrugs[] = {
    {"阿莫西林胶囊", "盒", 12.5}, {"布洛芬缓释胶囊", "盒", 18.0}, {"头孢氨苄胶囊", "盒", 15.6}, {"维生素C片", "瓶", 3.2},
};
// A herbal visit writes one line per entry, indexed 0 to 2 in order, so its line count of 3 must
// not exceed the size of this array.
const Drug kHerbalDrugs[] = {{"黄芪", "g", 0.12}, {"党参", "g", 0.18}, {"甘草", "g", 0.08}};
// Pairs of {doctor, section}: the first goes to the doctor column and the second to section.
const char* const kDoctors[][2] = {{"周敏", "门诊部"}, {"赵伟", "急诊科"}, {"张建国", "内科"}, {"王志强", "外科"}};
// Chosen by k % 4, so the four methods recur in turn over consecutive visits.
const char* const kMethods[] = {"现金", "医保", "农合", "公费"};
// Chosen by k % 2, so consecutive visits alternate between the two cashiers.
const char* const kCashiers[] = {"林小红", "马丽"};
// Outpatients take k % 9 and ward stays take (stay + 4) % 9, so the two sets of rows start at
// different names.
const char* const kNames[] = {"钱多多", "孔祥瑞", "姜丽娜", "蒋文", "褚红", "卫东", "尤佳", "秦岭", "许晴"};

class FinanceDemo {
public:
    // now_ is read once here, so the dates of every row share one reference day even if building
    // crosses midnight.
    explicit FinanceDemo(Connection& c) : c_(c), now_(Clock::now()) {}

    void build()
    {
        // Weeks 6 to 22 with three visits each give 51 visits. Visit dates run from 43 days back
        // (week 6, n = 1) to 157 days back (week 22, n = 3).
        for (int week = 6; week <= 22; ++week)
            for (int n = 1; n <= 3; ++n)
                outpatient(week, n);
        // Six stays, admitted between 55 days back (stay 1) and 130 days back (stay 6).
        for (int stay = 1; stay <= 6; ++stay)
            ward(stay);
        // Months 2 to 5 hand in 31000, 31500, 32000 and 32500, dated 60, 90, 120 and 150 days back
        // at 16:30.
        for (int month = 2; month <= 5; ++month)
            insert("jiaokuan", {"money", "type", "operator", "datetime"},
                   {30000.0 + 500 * month, "住院", "陶敏", at(-30 * month, 16, 30)});
    }

private:
    // Table and column names are joined into the statement as given. Values are turned into SQL
    // text by Sql::literal in the order of `columns`, so the two lists must have the same length
    // and order.
    void insert(const char* table, const QStringList& columns, const QVariantList& values)
    {
        QStringList literals;
        for (const QVariant& v : values)
            literals << Sql::literal(v);
        c_.execute(QStringLiteral("insert into %1 (%2) values (%3)")
                       .arg(QLatin1String(table), columns.join(QLatin1Char(',')), literals.join(QLatin1Char(','))));
    }

    // The day is counted from now_'s date and the time of day is replaced, so seconds are always
    // zero.
    QDateTime at(int dayOffset, int hour, int minute) const
    {
        return QDateTime(now_.date().addDays(dayOffset), QTime(hour, minute));
    }

    // Rounds to cents. std::round rounds halves away from zero, but a product such as 12.5 × 0.85
    // may already sit just below the half in binary.
    static double round2(double v) { return std::round(v * 100) / 100; }

    // One settled visit: the drug prescription with its lines, and the
    // registration fee.
    void outpatient(int week, int n)
    {
        // k runs from 19 (week 6, n = 1) to 69 (week 22, n = 3) and is the single key for every
        // choice of the visit.
        const int k = week * 3 + n;
        // One visit in four is herbal: k = 20, 24, 28 and so on.
        const bool herbal = k % 4 == 0;
        // For example, week 6, visit 2 gives serial "F6-2". It is shared by the visit's drug lines
        // and its two headers.
        const QString serial = QStringLiteral("F%1-%2").arg(week).arg(n);
        const QString name = QString::fromUtf8(kNames[k % std::size(kNames)]);
        const auto& doctor = kDoctors[k % std::size(kDoctors)];
        const QString method = QString::fromUtf8(kMethods[k % std::size(kMethods)]);
        const QString cashier = QString::fromUtf8(kCashiers[k % 2]);
        // The visit is 7·week + n days back at (9 + n):(10·n). The settlement, one day after the
        // week's start, therefore falls n + 1 days after the visit.
        const QDateTime time = at(-7 * week - n, 9 + n, 10 * n);
        const QDateTime settled = at(-7 * week + 1, 17, 30);
        // k = 27, 36, 45, 54 and 63 are multiples of nine, which gives the returned charges.
        const QString status = k % 9 == 0 ? QStringLiteral("已退") : QStringLiteral("已发");
        const QString item = herbal ? QStringLiteral("草药费") : QStringLiteral("西药费");
        const QString room = herbal ? QStringLiteral("中药房") : QStringLiteral("西药房");
        // Western visits add a 1.00 diagnosis charge. The header records it as jiashou and keeps
        // it out of totalprice.
        const double diagnosis = herbal ? 0.0 : 1.0;

        double drugs = 0;
        const int doses = herbal ? 5 : 1;
        // Herbal visits get three lines and five doses. Western visits get one line for even k and
        // two for odd k.
        const int lines = herbal ? 3 : 1 + k % 2;
        for (int l = 0; l < lines; ++l) {
            const Drug& d = herbal ? kHerbalDrugs[l] : kWesternDrugs[(k + l) % std::size(kWesternDrugs)];
            const double amount = herbal ? 10 + 2 * l : 1 + (k + l) % 3;
            const double price = round2(amount * d.unitprice * doses);
            drugs += price;
            insert("recipe",
                   {"serialnumber", "number", "number2", "name", "time", "operator", "doctor", "section",
                    "medication", "amount", "unit", "unitprice", "price", "multiple", "status", "caiwu",
                    "jiesuanfangshi", "jiezhangtime", "fixtoint", "discount"},
                   {serial, 1, l + 1, name, time, cashier, doctor[0], doctor[1], d.name, amount * doses, d.unit,
                    d.unitprice, price, 1, status, item, method, settled, true, 0});
        }
        const double charged = round2(drugs + diagnosis);
        // Header "1" carries the drugs: amount is the doses and unitprice is drugs / doses. Header
        // "2" carries the 1.00 registration fee and is always marked dispensed, even when the drug
        // charge was returned.
        header(serial, "1", name, time, settled, item, doses, QStringLiteral("付"),
               round2(drugs / doses), charged, room, item, diagnosis, doctor, status, method, cashier);
        header(serial, "2", name, time, settled, QStringLiteral("挂号费"), 1, QStringLiteral("次"), 1.0, 1.0,
               QStringLiteral("门诊部"), QStringLiteral("挂号费"), 0.0, doctor, QStringLiteral("已发"), method, cashier);
    }

    // totalprice is trueprice − jiashou. For k = 19 that is 44.90 − 1.00 = 43.90, while shou
    // records the full 44.90. Sex and age are the same on every header.
    void header(const QString& serial, const char* number, const QString& name, const QDateTime& time,
                const QDateTime& settled, const QString& item, int amount, const QString& unit, double unitprice,
                double trueprice, const QString& checkto, const QString& caiwu, double jiashou,
                const char* const doctor[2], const QString& status, const QString& method, const QString& cashier)
    {
        insert("balancedetail",
               {"serialnumber", "number", "name", "sex", "age", "time", "printed", "item", "amount", "unit",
                "unitprice", "totalprice", "trueprice", "checkto", "caiwu", "discount", "jiashou", "fixtoint",
                "doctor", "section", "status", "jiesuanfangshi", "operator", "jiezhangtime", "shou"},
               {serial, number, name, "女", "45", time, 1, item, amount, unit, unitprice, round2(trueprice - jiashou),
                trueprice, checkto, caiwu, 0, jiashou, true, doctor[0], doctor[1], status, method, cashier, settled,
                trueprice});
    }

    // A stay of the past months: admitted, treated, discharged and settled,
    // with its deposit and the refund at discharge.
    void ward(int stay)
    {
        // Each entry is {section, attending doctor, payment type}, picked by stay % 3.
        static const char* const wards[][3] = {{"内科", "张建国", "医保"}, {"外科", "王志强", "现金"}, {"儿科", "陈明", "农合"}};
        const auto& w = wards[stay % 3];
        // Zero-padded to three digits: stay 1 is "ZF001". The charge serials below use the stay
        // without padding.
        const QString number = QStringLiteral("ZF%1").arg(stay, 3, 10, QLatin1Char('0'));
        // Stay 1 is admitted 55 days back at 10:00, and each later stay 15 days earlier.
        const QDateTime admitted = at(-40 - 15 * stay, 10, 0);
        // The stay lasts 6 + stay % 4 days plus one hour, so stay 1 is discharged 7 days later at
        // 11:00.
        const QDateTime discharged = admitted.addDays(6 + stay % 4).addSecs(3600);
        insert("wardbeinhospital",
               {"wardnumber", "name", "sex", "age", "paytype", "wardname", "indatetime", "outdatetime", "status2",
                "operator", "jiesuanoperator"},
               {number, QString::fromUtf8(kNames[(stay + 4) % std::size(kNames)]), stay % 2 ? "男" : "女", "52", w[2],
                w[0], admitted, discharged, "出院", "陶敏", "陶敏"});
        // The deposit is taken 20 minutes after admission. The refund at discharge is negative:
        // stay 1 gets −500 back 30 minutes after leaving.
        insert("warddeposit", {"wardnumber", "money", "datetime", "operator"}, {number, 3000.0, admitted.addSecs(1200), "陶敏"});
        insert("warddeposit", {"wardnumber", "money", "datetime", "operator"},
               {number, -450.0 - 50 * stay, discharged.addSecs(1800), "陶敏"});
        const QString nurse = QStringLiteral("唐婷");
        // Three drug charges fall two days apart, each two hours into its day of the stay and
        // dispensed 90 minutes later.
        for (int d = 0; d < 3; ++d) {
            const QString serial = QStringLiteral("ZF%1-%2").arg(stay).arg(d + 1);
            const QDateTime time = admitted.addDays(2 * d).addSecs(3600 * 2);
            const Drug& drug = kWesternDrugs[(stay + d) % std::size(kWesternDrugs)];
            // Two units each. For stay 1, d = 0, drug index 1 gives 2 × 18.0 = 36.00.
            const double price = round2(2 * drug.unitprice);
            insert("wardbalancedetail",
                   {"serialnumber", "number", "wardnumber", "time", "fayaotime", "item", "amount", "unit", "unitprice",
                    "totalprice", "trueprice", "checkto", "caiwu", "jiashou", "doctor", "section", "status", "operator"},
                   {serial, "1", number, time, time.addSecs(5400), "西药费", 1, "付", price, price, price, "西药房",
                    "西药费", 0.0, w[1], w[0], "已发", nurse});
            insert("wardrecipe",
                   {"serialnumber", "number", "number2", "wardnumber", "time", "operator", "doctor", "section",
                    "medication", "amount", "unit", "multiple", "unitprice", "price", "status", "fayao", "quyao", "caiwu"},
                   {serial, 1, 1, number, time, nurse, w[1], w[0], drug.name, 2, drug.unit, 1, drug.unitprice, price,
                    "已发", "孙晓梅", nurse, "西药费"});
        }
        // daysTo counts calendar days, so stay 1 bills 7 days × 30.0 = 210.0. The bill is dated
        // one hour before discharge, at admission's time of day.
        const int days = admitted.daysTo(discharged);
        const QDateTime billed = discharged.addSecs(-3600);
        insert("wardbalancedetail",
               {"serialnumber", "number", "wardnumber", "time", "fayaotime", "item", "amount", "unit", "unitprice",
                "totalprice", "trueprice", "checkto", "caiwu", "jiashou", "doctor", "section", "status", "operator"},
               {QStringLiteral("ZF%1-B").arg(stay), "1", number, billed, billed, "床位费", days, "天", 30.0,
                30.0 * days, 30.0 * days, w[0], "床位费", 0.0, w[1], w[0], "已付", nurse});
    }

    // Every insert of the pass goes through this connection.
    Connection& c_;
    // The single reference instant behind at().
    QDateTime now_;
};

} // namespace

// Also run by the demo hospital's builder as its last step, after its own tables are written.
void EmbeddedDatabase::loadFinanceDemo(Connection& connection)
{
    FinanceDemo(connection).build();
}
