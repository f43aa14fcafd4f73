/*
 * Fills a database with a working day of a small hospital through one Connection. DemoBuilder
 * first writes reference tables and builds an in-memory stock row per catalogue drug, keyed by
 * name. Wards, outpatient history, today's counter, transfers and losses then write their rows
 * and, whenever stock moves, add to the drug's issued count and push a Movement. Only after all of
 * these do writeStock and writeLedger turn that state into pharmacy and warehouse stock rows and a
 * ledger whose opening balance is worked back from each drug's final onHand. Every choice goes
 * through one seeded Draw in a fixed call order, so adding or moving a draw changes every later
 * choice.
 */
#include "EmbeddedDatabase.h"

#include "db/Clock.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Sql.h"

#include <QHash>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <utility>

// The demo hospital "青岚医院": a small hospital as the pharmacy finds it on
// a working day. Wards have waiting and dispensed prescriptions, the outpatient
// counter has today's charges, cashiers have settled weeks of history, the
// warehouses have sent transfers (some still unchecked), and the ledger, loss
// records and transfer plans agree with the stock that is left. All times are
// counted back from the moment the database is made, so the queues are
// current; the choices are drawn from a fixed seed, so every build is the same.

namespace {

// ---------------------------------------------------------------- catalogue

struct DrugDef {
    // Pinyin-style code, written to the code column of stock, prescription and ledger rows.
    const char* code;
    const char* name;
    const char* area;
    const char* bigunit;
    const char* smallunit;
    // Small units per big unit: 24 capsules to a box, or 1000 g to a kilogram. It converts
    // big-unit amounts and prices to small units.
    int standard;
    // Price of one big unit. Cost price (×0.85), tebiejia (×0.92) and tebiejia2 (×0.95) derive
    // from it, and so does the small-unit price bigprice / standard.
    double bigprice;
    // Category written to each drug's rows. References() also collects the distinct values into
    // yptype.
    const char* type;
    int alarm;  // small units
    int onHand; // small units the pharmacy holds at the end of the demo
    // Months from today's midnight to the pharmacy batch's expiry. The warehouse batch expires six
    // months after that.
    int expiryMonths;
};

// Western pharmacy. A few rows are at or below their alarm level (罗红霉素片,
// 卡托普利片, 复方甘草片) and two are out of stock (雷尼替丁胶囊, 注射用青霉素钠);
// injections, infusions and ointments are kept with equal big and small units.
const DrugDef kWestern[] = {
    {"AMXLJN", "阿莫西林胶囊", "华北制药", "盒", "粒", 24, 12.50, "抗生素", 96, 1440, 20},
    {"TBABJN", "头孢氨苄胶囊", "石药集团", "盒", "粒", 24, 9.80, "抗生素", 72, 960, 18},
    {"TBKWFSP", "头孢克肟分散片", "白云山制药", "盒", "片", 6, 28.00, "抗生素", 30, 240, 24},
    {"LHMSP", "罗红霉素片", "哈药集团", "盒", "片", 12, 8.60, "抗生素", 60, 36, 16},
    {"AQMSP", "阿奇霉素片", "辉瑞制药", "盒", "片", 6, 18.50, "抗生素", 30, 300, 22},
    {"ZYFSXP", "左氧氟沙星片", "第一三共", "盒", "片", 10, 15.20, "抗生素", 50, 600, 20},
    {"JXZP", "甲硝唑片", "山东新华", "瓶", "片", 100, 6.50, "抗生素", 100, 1200, 30},
    {"ZSYQMSN", "注射用青霉素钠", "华北制药", "支", "支", 1, 0.85, "抗生素", 50, 0, 24},
    {"LHNZSY", "0.9%氯化钠注射液", "科伦药业", "瓶", "瓶", 1, 3.20, "输液", 40, 360, 30},
    {"PTTZSY", "5%葡萄糖注射液", "科伦药业", "瓶", "瓶", 1, 3.50, "输液", 40, 240, 30},
    {"XBDPHSP", "硝苯地平缓释片", "拜耳医药", "盒", "片", 30, 16.80, "心血管", 60, 900, 24},
    {"BHSALDPP", "苯磺酸氨氯地平片", "辉瑞制药", "盒", "片", 7, 24.50, "心血管", 28, 420, 26},
    {"KTPLP", "卡托普利片", "常州制药", "瓶", "片", 100, 5.60, "心血管", 100, 100, 20},
    {"ASPLCRP", "阿司匹林肠溶片", "拜耳医药", "盒", "片", 30, 13.80, "心血管", 60, 1200, 28},
    {"DXSYSLZP", "单硝酸异山梨酯片", "鲁南制药", "盒", "片", 24, 19.60, "心血管", 48, 480, 22},
    {"XFTTP", "辛伐他汀片", "默沙东", "盒", "片", 10, 22.00, "心血管", 30, 300, 20},
    {"EJSGP", "二甲双胍片", "中美施贵宝", "瓶", "片", 60, 9.50, "内分泌", 120, 1800, 24},
    {"GLQTHSP", "格列齐特缓释片", "施维雅", "盒", "片", 30, 26.40, "内分泌", 60, 600, 24},
    {"AMLZCRJN", "奥美拉唑肠溶胶囊", "阿斯利康", "盒", "粒", 14, 18.90, "消化系统", 42, 560, 20},
    {"LNTDJN", "雷尼替丁胶囊", "丽珠集团", "盒", "粒", 30, 7.20, "消化系统", 60, 0, 18},
    {"DPLTP", "多潘立酮片", "西安杨森", "盒", "片", 30, 15.50, "消化系统", 60, 720, 24},
    {"MTSS", "蒙脱石散", "博福益普生", "盒", "袋", 10, 12.00, "消化系统", 30, 400, 30},
    {"FFGCP", "复方甘草片", "北京双鹤", "瓶", "片", 100, 4.80, "呼吸系统", 200, 150, 20},
    {"AXSP", "盐酸氨溴索片", "勃林格殷格翰", "盒", "片", 20, 11.60, "呼吸系统", 40, 600, 24},
    {"YSXJXP", "盐酸溴己新片", "广东华南", "瓶", "片", 100, 5.20, "呼吸系统", 100, 800, 26},
    {"DYXAJFP", "对乙酰氨基酚片", "上海强生", "盒", "片", 12, 3.60, "解热镇痛", 36, 720, 30},
    {"BLFHSJN", "布洛芬缓释胶囊", "中美史克", "盒", "粒", 20, 14.30, "解热镇痛", 40, 800, 28},
    {"WSSCP", "维生素C片", "东北制药", "瓶", "片", 100, 2.80, "维生素", 100, 2000, 30},
    {"WSSB1P", "维生素B1片", "东北制药", "瓶", "片", 100, 2.50, "维生素", 100, 1500, 30},
    {"FHWSSBP", "复合维生素B片", "天津力生", "瓶", "片", 100, 3.00, "维生素", 100, 1200, 30},
    {"LLTDP", "氯雷他定片", "先灵葆雅", "盒", "片", 6, 18.00, "抗过敏", 24, 240, 24},
    {"MLSLBNMP", "马来酸氯苯那敏片", "华中药业", "瓶", "片", 100, 2.20, "抗过敏", 100, 900, 30},
    {"DSMSP", "地塞米松片", "天津药业", "瓶", "片", 100, 3.80, "激素", 100, 600, 24},
    {"CSPNSP", "醋酸泼尼松片", "浙江仙琚", "瓶", "片", 100, 6.40, "激素", 100, 500, 24},
    {"FSMP", "呋塞米片", "上海朝晖", "瓶", "片", 100, 4.20, "利尿", 100, 400, 24},
    {"DFXDY", "碘伏消毒液", "山东利尔康", "瓶", "瓶", 1, 6.00, "外用药", 10, 60, 18},
    {"HMSRG", "红霉素软膏", "马应龙药业", "支", "支", 1, 1.80, "外用药", 20, 120, 24},
    {"NFSXJN", "诺氟沙星胶囊", "浙江京新", "盒", "粒", 24, 5.40, "抗生素", 48, 480, 22},
    {"LSQDMSZSY", "硫酸庆大霉素注射液", "山东新华", "盒", "支", 10, 8.00, "抗生素", 20, 200, 20},
    {"JGP", "肌苷片", "华中药业", "瓶", "片", 100, 3.40, "维生素", 100, 700, 28},
    {"BLGKL", "板蓝根颗粒", "白云山制药", "袋", "包", 20, 12.00, "中成药", 40, 600, 20},
    {"HXZQS", "藿香正气水", "太极集团", "盒", "支", 10, 9.60, "中成药", 30, 300, 24},
};

// Herbal pharmacy: pieces kept by the kilogram and dispensed by the gram, and
// two costly powders priced by the gram itself. 川芎 is out of stock and
// 金银花 is below its alarm level.
const DrugDef kHerbal[] = {
    {"HQI", "黄芪", "甘肃陇西", "公斤", "克", 1000, 68.00, "补虚药", 500, 6000, 24},
    {"DS", "党参", "山西潞城", "公斤", "克", 1000, 96.00, "补虚药", 500, 5000, 24},
    {"DG", "当归", "甘肃岷县", "公斤", "克", 1000, 120.00, "补虚药", 500, 5000, 24},
    {"BZ", "白术", "浙江於潜", "公斤", "克", 1000, 56.00, "补虚药", 500, 4500, 24},
    {"FL", "茯苓", "云南", "公斤", "克", 1000, 42.00, "利水渗湿药", 500, 6000, 24},
    {"GC", "甘草", "内蒙古", "公斤", "克", 1000, 38.00, "补虚药", 500, 8000, 30},
    {"CX", "川芎", "四川都江堰", "公斤", "克", 1000, 64.00, "活血化瘀药", 500, 0, 24},
    {"BS", "白芍", "安徽亳州", "公斤", "克", 1000, 48.00, "补虚药", 500, 4000, 24},
    {"SDH", "熟地黄", "河南焦作", "公斤", "克", 1000, 40.00, "补虚药", 500, 4000, 24},
    {"CP", "陈皮", "广东新会", "公斤", "克", 1000, 26.00, "理气药", 500, 5000, 30},
    {"FBX", "法半夏", "四川", "公斤", "克", 1000, 150.00, "化痰止咳药", 300, 3000, 24},
    {"JYH", "金银花", "河南封丘", "公斤", "克", 1000, 320.00, "清热药", 500, 420, 18},
    {"LQ", "连翘", "山西", "公斤", "克", 1000, 88.00, "清热药", 500, 3500, 24},
    {"BLG", "板蓝根", "河北安国", "公斤", "克", 1000, 24.00, "清热药", 500, 5000, 30},
    {"CH", "柴胡", "河北", "公斤", "克", 1000, 110.00, "解表药", 300, 3000, 24},
    {"HQN", "黄芩", "山东", "公斤", "克", 1000, 72.00, "清热药", 500, 4000, 24},
    {"GQZ", "枸杞子", "宁夏中宁", "公斤", "克", 1000, 85.00, "补虚药", 500, 4000, 18},
    {"SY", "山药", "河南温县", "公斤", "克", 1000, 36.00, "补虚药", 500, 5000, 24},
    {"DSH", "丹参", "山东", "公斤", "克", 1000, 45.00, "活血化瘀药", 500, 4500, 24},
    {"JG", "桔梗", "安徽", "公斤", "克", 1000, 52.00, "化痰止咳药", 300, 3000, 24},
    {"SQF", "三七粉", "云南文山", "克", "克", 1, 2.80, "活血化瘀药", 100, 600, 24},
    {"XYS", "西洋参", "吉林", "克", "克", 1, 3.60, "补虚药", 100, 500, 24},
};

// A drug the warehouse sends that the pharmacy has never stocked.
const DrugDef kNewFromWarehouse = {"BXLJN", "百炎净胶囊", "广州白云山", "盒", "粒", 24, 16.00, "中成药", 48, 0, 24};

// Drugs a prescription may draw without running the stock dry.
const char* const kEverydayWestern[] = {
    "阿莫西林胶囊", "头孢氨苄胶囊", "左氧氟沙星片", "甲硝唑片", "0.9%氯化钠注射液", "硝苯地平缓释片",
    "阿司匹林肠溶片", "二甲双胍片", "奥美拉唑肠溶胶囊", "多潘立酮片", "盐酸氨溴索片", "对乙酰氨基酚片",
    "布洛芬缓释胶囊", "维生素C片", "复合维生素B片", "马来酸氯苯那敏片", "蒙脱石散", "板蓝根颗粒",
};
// A herbal prescription draws 6 to 9 distinct herbs from these 14. Each name must also be in
// kHerbal, or stock() throws.
const char* const kEverydayHerbs[] = {
    "黄芪", "党参", "当归", "白术", "茯苓", "甘草", "白芍", "熟地黄", "陈皮", "连翘", "板蓝根", "黄芩", "山药", "丹参",
};

// Outpatients, with their sex.
const char* const kPatients[][2] = {
    {"李明", "男"}, {"王芳", "女"}, {"张伟", "男"}, {"刘洋", "男"}, {"陈静", "女"}, {"杨帆", "男"}, {"赵磊", "男"},
    {"黄丽", "女"}, {"周杰", "男"}, {"吴敏", "女"}, {"徐涛", "男"}, {"孙悦", "女"}, {"胡军", "男"}, {"朱琳", "女"},
    {"高翔", "男"}, {"林峰", "男"}, {"何佳", "女"}, {"郭强", "男"}, {"马超", "男"}, {"罗兰", "女"}, {"梁晨", "男"},
    {"宋雨", "女"}, {"郑凯", "男"}, {"谢婷", "女"}, {"韩冰", "女"}, {"唐宁", "男"}, {"冯刚", "男"}, {"于洁", "女"},
    {"董浩", "男"}, {"萧红", "女"}, {"程远", "男"}, {"曹阳", "男"}, {"袁媛", "女"}, {"邓超", "男"}, {"许诺", "女"},
    {"傅雷", "男"}, {"沈冰", "女"}, {"曾毅", "男"}, {"彭丽", "女"}, {"吕方", "男"},
};

struct WardPatient {
    const char* wardnumber;
    const char* name;
    const char* sex;
    const char* age;
    const char* paytype;
    const char* ward;   // department of the ward
    const char* doctor; // attending doctor
    int inDay;          // admission, days from today
    int outDay;         // discharge, days from today; 0 while in hospital
};

// Other code refers to these patients by index: 0 for today's dispensed work, and 0, 1, 2, 3, 5,
// 7, 10 and 11 for the waiting queue. Each of those indexes has outDay 0, so the patient is still
// in hospital.
const WardPatient kWardPatients[] = {
    {"ZY0001", "王淑芬", "女", "67", "医保", "内科", "张建国", -9, 0},
    {"ZY0002", "李国强", "男", "54", "医保", "内科", "李秀英", -6, 0},
    {"ZY0003", "赵春梅", "女", "45", "农合", "内科", "张建国", -3, 0},
    {"ZY0004", "陈志刚", "男", "38", "现金", "外科", "王志强", -5, 0},
    {"ZY0005", "刘建华", "男", "61", "医保", "外科", "王志强", -12, -2},
    {"ZY0006", "杨秀兰", "女", "29", "农合", "妇产科", "刘芳", -4, 0},
    {"ZY0007", "黄晓燕", "女", "33", "医保", "妇产科", "刘芳", -15, -8},
    {"ZY0008", "张子涵", "男", "6", "农合", "儿科", "陈明", -2, 0},
    {"ZY0009", "周欣怡", "女", "4", "现金", "儿科", "陈明", -7, -1},
    {"ZY0010", "吴德明", "男", "72", "公费", "内科", "李秀英", -20, -10},
    {"ZY0011", "徐海燕", "女", "50", "医保", "外科", "王志强", -1, 0},
    {"ZY0012", "孙立平", "男", "58", "农合", "内科", "张建国", -11, 0},
};

// The nurse who charges a ward's prescriptions.
QString wardNurse(const QString& ward)
{
    // Covers exactly the four departments used in kWardPatients.
    static const QHash<QString, QString> nurses = {
        {QStringLiteral("内科"), QStringLiteral("唐婷")},
        {QStringLiteral("外科"), QStringLiteral("许静")},
        {QStringLiteral("妇产科"), QStringLiteral("罗佳")},
        {QStringLiteral("儿科"), QStringLiteral("韩雪")},
    };
    // For a department not in the map, value() returns an empty QString, and the rows get an empty
    // operator.
    return nurses.value(ward);
}

const QString kWesternRoom = QStringLiteral("西药房");
const QString kHerbalRoom = QStringLiteral("中药房");
const QString kWesternItem = QStringLiteral("西药费");
const QString kHerbalItem = QStringLiteral("草药费");
// Status of a charge that is paid but not yet dispensed: a waiting prescription.
const QString kPaid = QStringLiteral("已付");
// Status of a dispensed charge. Only charges with this status move stock.
const QString kDispensed = QStringLiteral("已发");
const QString kAdmissions = QStringLiteral("陶敏"); // admission and discharge desk

// Money to cents: 9.80 × 0.85 = 8.33.
double round2(double v) { return std::round(v * 100.0) / 100.0; }
// Small-unit prices to three places: 12.50 / 24 = 0.5208… becomes 0.521.
double round3(double v) { return std::round(v * 1000.0) / 1000.0; }

// A linear congruential generator: the same draws on every platform.
class Draw {
public:
    // The seed fixes the whole sequence. Every draw made by the builder comes from this one state.
    explicit Draw(quint32 seed) : state_(seed) {}
    int below(int n)
    {
        // One step of the generator. Unsigned arithmetic wraps modulo 2^32, so the result is the
        // same on every platform.
        state_ = state_ * 1664525u + 1013904223u;
        // The low bits of a power-of-two-modulus generator repeat with short periods, so the low 8
        // bits are dropped before taking the remainder. n must be positive, because n = 0 divides
        // by zero.
        return static_cast<int>((state_ >> 8) % static_cast<quint32>(n));
    }
    // Both ends are included: between(3, 7) is 3 + below(5), which gives 3 to 7.
    int between(int low, int high) { return low + below(high - low + 1); }

private:
    quint32 state_;
};

// ----------------------------------------------------------------- builder

struct LineDef {
    QString drug;
    // Per dose, so a herbal line of 15 g with 5 doses dispenses 75 g.
    double amount; // per dose, in the unit below
    // True when the amount counts big units (boxes, bottles), false for small units. It chooses
    // both the unit price and the unit written on the line.
    bool bigUnit;
};

struct Prescription {
    // A herbal prescription is priced against the herbal stock map and gets the herbal item, room
    // and code.
    bool herbal = false;
    // Number of doses. Ward and counter lines take it as their multiple. Western prescriptions
    // keep 1.
    int doses = 1;
    QVector<LineDef> lines;
};

// A stock movement for the ledger, in small units (negative leaves stock).
struct Movement {
    QDateTime at;
    // Small units: positive for a transfer in or an opening balance, negative for a dispensing or
    // a loss.
    int quantity;
    QString text;
    QString serial;
    // Drug name, which together with `herbal` finds the stock row again when the ledger is
    // written.
    QString drug;
    bool herbal;
};

// The builder's state for one pharmacy drug. Its definition, batch, expiry and keeper are set once
// by stockRows(), and its counts grow with every dispensing.
struct StockRow {
    const DrugDef* def = nullptr;
    bool herbal = false;
    QString pihao;
    QDateTime xiaoqi;
    QString admin;
    int issued = 0;     // dispensed since the last fold: the row's saleamount
    int dispensings = 0; // how often it was dispensed: the row's issue frequency

    // Cost price of one big unit. For example, 9.80 gives 8.33.
    double costprice() const { return round2(def->bigprice * 0.85); }
    // 9.80 gives 9.02.
    double tebiejia() const { return round2(def->bigprice * 0.92); }
    // 9.80 gives 9.31.
    double tebiejia2() const { return round2(def->bigprice * 0.95); }
};

// Money and quantity of one prescription line.
struct PricedLine {
    // Points into western_ or herbal_, which gain no rows after stockRows().
    const StockRow* stock;
    LineDef def;
    int multiple;
    // The big-unit price, or the small-unit price rounded to three places.
    double unitprice; // of one unit of the line
    double price;     // of one dose
    // Rounded with lround. The stock and the ledger move by exactly this number.
    int smallUnits;   // over all doses
    // Money of smallUnits at big price, cost price and tebiejia, each converted through standard.
    double dlje, cbje, pfje;
};

// Sum of one prescription's lines. perDose and total are rounded here, while dlje, cbje and pfje
// stay as raw sums until they are written.
struct Totals {
    double perDose = 0; // money of one dose
    double total = 0;
    double dlje = 0, cbje = 0, pfje = 0;
};

using Columns = QVector<std::pair<QString, QVariant>>;

class DemoBuilder {
public:
    explicit DemoBuilder(Connection& connection)
        : c_(connection), now_(Clock::now()), draw_(20260305u)
    {
        // Setting the time from hour, minute and second drops milliseconds, so minutesAgo() times
        // have whole seconds.
        now_.setTime(QTime(now_.time().hour(), now_.time().minute(), now_.time().second()));
    }

    void build()
    {
        // Independent of stock, so it can run first.
        references();
        // Must come before any pass that calls stock(), which throws for a drug that is not yet in
        // the maps.
        stockRows();
        // The ward, outpatient, transfer and loss passes each add Movement entries, which
        // writeLedger later adds up.
        wards();
        outpatientHistory();
        outpatientToday();
        transfers();
        lossesAndPlans();
        stocktakes();
        // Stock and ledger come last: they add up every movement above.
        writeStock();
        // Needs moves_ complete, and sorts it in place.
        writeLedger();
        // The finance rows use their own fixed data and take no draws from draw_.
        EmbeddedDatabase::loadFinanceDemo(c_);
    }

private:
    // ------------------------------------------------------------ helpers

    void insert(const char* table, const Columns& columns)
    {
        // Names and values are kept in the order of `columns`. Each call writes one row with one
        // execute.
        QStringList names, values;
        for (const auto& [name, value] : columns) {
            names << name;
            values << Sql::literal(value);
        }
        c_.execute(QStringLiteral("insert into %1 (%2) values (%3)")
                       .arg(QLatin1String(table), names.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
    }

    // A moment of a day counted from today.
    QDateTime day(int offset, int hour, int minute) const
    {
        // The time of day is replaced, so seconds are zero. Offset 0 with 0:00 is today's
        // midnight, which the expiry dates are counted from.
        return QDateTime(now_.date().addDays(offset), QTime(hour, minute));
    }
    // Keeps now_'s seconds, unlike day().
    QDateTime minutesAgo(int minutes) const { return now_.addSecs(-60 * minutes); }

    // Returns a reference into the map, so issue() can change the counts. An unknown name stops
    // the build with a DbError.
    StockRow& stock(bool herbal, const QString& name)
    {
        auto& rows = herbal ? herbal_ : western_;
        auto it = rows.find(name);
        if (it == rows.end())
            throw DbError(QStringLiteral("The demo hospital names a drug it does not stock: %1").arg(name));
        return *it;
    }

    // Example: 14 tablets of a drug at 16.80 per box of 30. unitprice is round3(0.56) = 0.56,
    // price is 7.84 and smallUnits is 14. dlje is 16.80 × 14 / 30 = 7.84, cbje is 14.28 × 14 / 30
    // = 6.66 and pfje is 15.46 × 14 / 30 = 7.21. For herbal lines, multiple is the number of
    // doses.
    PricedLine price(bool herbal, const LineDef& line, int multiple)
    {
        const StockRow& s = stock(herbal, line.drug);
        const DrugDef& d = *s.def;
        PricedLine p{&s, line, multiple, 0, 0, 0, 0, 0, 0};
        p.unitprice = line.bigUnit ? d.bigprice : round3(d.bigprice / d.standard);
        p.price = round2(line.amount * p.unitprice);
        // Big-unit amounts are multiplied by standard: 1 box of 24 at multiple 1 gives 24.
        p.smallUnits = static_cast<int>(std::lround(line.amount * (line.bigUnit ? d.standard : 1) * multiple));
        p.dlje = round2(d.bigprice * p.smallUnits / d.standard);
        p.cbje = round2(s.costprice() * p.smallUnits / d.standard);
        p.pfje = round2(s.tebiejia() * p.smallUnits / d.standard);
        return p;
    }

    // total is Σ price × multiple. For example, a 15 g herb at 0.068 per gram gives price 1.02 per
    // dose, so 5 doses add 5.10.
    static Totals totals(const QVector<PricedLine>& lines)
    {
        Totals t;
        for (const PricedLine& p : lines) {
            t.perDose += p.price;
            t.total += p.price * p.multiple;
            t.dlje += p.dlje;
            t.cbje += p.cbje;
            t.pfje += p.pfje;
        }
        t.perDose = round2(t.perDose);
        t.total = round2(t.total);
        return t;
    }

    // Looks the row up again by name because PricedLine holds only a const pointer. Each call
    // counts one dispensing and pushes a negative movement under the prescription's serial.
    void issue(const PricedLine& p, const QDateTime& at, const QString& serial)
    {
        StockRow& s = stock(p.stock->herbal, p.def.drug);
        s.issued += p.smallUnits;
        ++s.dispensings;
        moves_.push_back({at, -p.smallUnits, QStringLiteral("药房发药"), serial, p.def.drug, s.herbal});
    }

    // Repeats a draw whenever it gives a drug already used. lineCount must not exceed the 18 names
    // in kEverydayWestern, or the loop never ends. The repeated draws also shift every later
    // choice.
    Prescription westernPrescription(int lineCount)
    {
        Prescription rx;
        QStringList used;
        while (rx.lines.size() < lineCount) {
            const QString drug = QString::fromUtf8(kEverydayWestern[draw_.below(std::size(kEverydayWestern))]);
            if (used.contains(drug))
                continue;
            used << drug;
            const DrugDef& d = *stock(false, drug).def;
            // Drugs with standard > 1 get 1 or 2 big units one time in three, otherwise 6 to 24
            // small units. Drugs with standard 1 always get 1 to 4 units.
            if (d.standard > 1 && draw_.below(3) == 0)
                rx.lines.push_back({drug, double(draw_.between(1, 2)), true});
            else
                rx.lines.push_back({drug, double(d.standard > 1 ? draw_.between(6, 24) : draw_.between(1, 4)), false});
        }
        return rx;
    }

    Prescription herbalPrescription()
    {
        Prescription rx;
        rx.herbal = true;
        // 3 to 7 doses, which become the multiple of every line.
        rx.doses = draw_.between(3, 7);
        QStringList used;
        const int herbs = draw_.between(6, 9);
        while (rx.lines.size() < herbs) {
            const QString herb = QString::fromUtf8(kEverydayHerbs[draw_.below(std::size(kEverydayHerbs))]);
            if (used.contains(herb))
                continue;
            used << herb;
            // 6, 9, 12 or 15 g per dose.
            rx.lines.push_back({herb, double(draw_.between(2, 5) * 3), false});
        }
        return rx;
    }

    // ------------------------------------------------------- reference data

    void references()
    {
        insert("queryset", {{"tongjishi", 8}, {"tongjifen", 0}, {"pricestd", "price2"}, {"is_yfhj", true},
                            {"is_yflogin", false}, {"is_draw", true}, {"yaofangadmin", false},
                            {"yaofangpandian", false}, {"kufangpandian", false}, {"yaofangjunjia", true},
                            {"typeselect", false}, {"chukujia", false}, {"yaofangbaosun", false},
                            {"chufangsishe", true}, {"jiajialu", false}, {"tuiyao", false}, {"tuifei", false}});

        // Departments: the drug rooms first, so that the department report
        // lists them before its diagnosis-fee rows.
        const std::pair<const char*, const char*> sections[] = {
            {"西药房", "药房"}, {"中药房", "药房"}, {"内科", "住院"}, {"外科", "住院"}, {"妇产科", "住院"},
            {"儿科", "住院"}, {"门诊部", "门诊"}, {"急诊科", "门诊"}, {"中医科", "门诊"}, {"检验科", "医技"},
            {"放射科", "医技"},
        };
        // Numbers the rows 1, 2, 5, 6, … 13: the two drug rooms take 1 and 2, and the next
        // department jumps to 5.
        int px = 1;
        for (const auto& [section, type] : sections) {
            insert("section", {{"section", section}, {"type", type}, {"px", px}});
            px += px == 2 ? 3 : 1; // 3 and 4 are the diagnosis-fee rows of the report
        }

        // popedom is 1 for doctors and 0 for the pharmacy staff.
        const std::tuple<const char*, const char*, int> staff[] = {
            {"张建国", "内科", 1}, {"李秀英", "内科", 1}, {"王志强", "外科", 1}, {"刘芳", "妇产科", 1},
            {"陈明", "儿科", 1}, {"周敏", "门诊部", 1}, {"赵伟", "急诊科", 1}, {"杨丽华", "中医科", 1},
            {"孙晓梅", "西药房", 0}, {"吴静", "西药房", 0}, {"冯玉兰", "中药房", 0}, {"何建平", "中药房", 0},
        };
        for (const auto& [doctor, section, popedom] : staff)
            insert("yishi", {{"doctor", doctor}, {"section", section}, {"popedom", popedom}});

        // Every method the demo's charges are paid by.
        for (const char* kind : {"现金", "医保", "农合", "公费", "支票"})
            insert("jiesuan", {{"jiesuanfangshi", kind}});

        const std::tuple<const char*, const char*, const char*, bool, bool, const char*> users[] = {
            {"001", "123", "孙晓梅", true, false, "药剂师"},
            {"002", "123", "吴静", true, true, "药剂师"},
            {"003", "123", "冯玉兰", false, true, "药剂师"},
            {"000", "admin", "钱立新", false, false, "管理员"},
            {"101", "123", "林小红", false, false, "收费员"},
            {"102", "123", "马丽", false, false, "收费员"},
            {"201", "123", "唐婷", false, false, "护士"},
        };
        for (const auto& [code, password, name, xyf, zyf, degree] : users)
            insert("caozuo", {{"code", code}, {"password", password}, {"name", name}, {"xyf", xyf}, {"zyf", zyf},
                              {"degree", degree}});

        // px sets the order of the categories. Numbers 3 and 4 are not used.
        const std::pair<const char*, int> categories[] = {
            {"西药费", 1}, {"草药费", 2}, {"挂号费", 5}, {"诊查费", 6}, {"治疗费", 7}, {"化验费", 8},
            {"放射费", 9}, {"检查费", 10}, {"床位费", 11}, {"护理费", 12}, {"煎药费", 13},
        };
        for (const auto& [caiwu, order] : categories)
            insert("caiwuliebei", {{"caiwu", caiwu}, {"px", order}});

        // Distinct drug types in first-seen order, western before herbal. contains() keeps out
        // duplicates.
        QStringList types;
        for (const DrugDef& d : kWestern)
            if (!types.contains(QString::fromUtf8(d.type)))
                types << QString::fromUtf8(d.type);
        for (const DrugDef& d : kHerbal)
            if (!types.contains(QString::fromUtf8(d.type)))
                types << QString::fromUtf8(d.type);
        for (const QString& type : types)
            insert("yptype", {{"type", type}});

        for (const char* kind : {"西药处方", "草药处方", "自定义项", "标准代码"})
            insert("huajiaxuanze", {{"item", kind}});

        const std::tuple<const char*, const char*, const char*, double, const char*, const char*, const char*> fees[] = {
            {"GHF", "ghf", "挂号费", 1.00, "次", "门诊部", "挂号费"},
            {"JZGHF", "jzghf", "急诊挂号费", 2.00, "次", "急诊科", "挂号费"},
            {"ZCF", "zcf", "诊查费", 3.00, "次", "门诊部", "诊查费"},
            {"JRZS", "jrzs", "肌肉注射", 2.00, "次", "门诊部", "治疗费"},
            {"JMZS", "jmzs", "静脉注射", 5.00, "次", "门诊部", "治疗费"},
            {"HYF", "hyf", "换药费", 6.00, "次", "外科", "治疗费"},
            {"JYF", "jyf", "煎药费", 2.00, "付", "中药房", "煎药费"},
        };
        // times numbers the fees 1 to 7 in the order listed.
        int order = 1;
        for (const auto& [code, py, item, amount, unit, checkto, caiwu] : fees)
            insert("shoufei", {{"code", code}, {"py", py}, {"item", item}, {"price", amount}, {"unit", unit},
                               {"checkto", checkto}, {"caiwu", caiwu}, {"times", order++}});

        const std::tuple<const char*, const char*, const char*, double, double, double, const char*, const char*>
            standards[] = {
                {"250101001", "xcg", "血常规", 10, 12, 15, "检验科", "化验费"},
                {"250102001", "ncg", "尿常规", 6, 8, 10, "检验科", "化验费"},
                {"250301001", "xtcd", "血糖测定", 5, 6, 8, "检验科", "化验费"},
                {"210102001", "xbzwp", "胸部正位片", 40, 45, 50, "放射科", "放射费"},
                {"310701001", "xdt", "常规心电图", 12, 15, 18, "门诊部", "检查费"},
                {"120400001", "jrzs", "肌肉注射（标准）", 2, 2.5, 3, "门诊部", "治疗费"},
            };
        // Restarts at 1, because standard codes are numbered on their own.
        order = 1;
        for (const auto& [code, py, item, p1, p2, p3, checkto, caiwu] : standards)
            insert("stdcode", {{"code", code}, {"py", py}, {"item", item}, {"unit", "次"}, {"price1", p1},
                               {"price2", p2}, {"price3", p3}, {"checkto", checkto}, {"caiwu", caiwu},
                               {"times", order++}});
    }

    void stockRows()
    {
        int i = 0;
        for (const DrugDef& d : kWestern) {
            StockRow s;
            s.def = &d;
            // "2" + (5 or 4, alternating) + 1001 + 37·i padded to five digits: i = 0 gives
            // "2501001" and i = 1 gives "2401038".
            s.pihao = QStringLiteral("2%1%2").arg(5 - i % 2).arg(1001 + i * 37, 5, 10, QLatin1Char('0'));
            // Today's midnight plus the drug's shelf life in months.
            s.xiaoqi = day(0, 0, 0).addMonths(d.expiryMonths);
            // Alternates between the two western pharmacists by index.
            s.admin = i % 2 ? QStringLiteral("吴静") : QStringLiteral("孙晓梅");
            // Keyed by name. Prescriptions, transfers and losses all find the row by that name.
            western_.insert(QString::fromUtf8(d.name), s);
            ++i;
        }
        i = 0;
        for (const DrugDef& d : kHerbal) {
            StockRow s;
            s.def = &d;
            s.herbal = true;
            // i = 0 gives "ZY25301", and each later herb adds 11.
            s.pihao = QStringLiteral("ZY25%1").arg(301 + i * 11);
            s.xiaoqi = day(0, 0, 0).addMonths(d.expiryMonths);
            s.admin = QStringLiteral("冯玉兰");
            herbal_.insert(QString::fromUtf8(d.name), s);
            ++i;
        }
    }

    // ---------------------------------------------------------------- wards

    // One ward prescription: its header and, for drug items, its lines.
    void wardPrescription(const WardPatient& p, const QString& serial, const Prescription& rx, const QDateTime& time,
                          const QDateTime& fayaotime, const QString& doctor, const QString& checker = {},
                          const QString& fetcher = {})
    {
        // An invalid fayaotime marks a waiting prescription: status paid, no fayao or quyao, and
        // no stock moved.
        const bool dispensed = fayaotime.isValid();
        const QString status = dispensed ? kDispensed : kPaid;
        const QString nurse = wardNurse(QString::fromUtf8(p.ward));
        QVector<PricedLine> priced;
        for (const LineDef& l : rx.lines)
            priced << price(rx.herbal, l, rx.doses);
        const Totals t = totals(priced);
        const QString item = rx.herbal ? kHerbalItem : kWesternItem;
        // The header counts doses in 付. Its unitprice is one dose and totalprice is all doses.
        insert("wardbalancedetail",
               {{"serialnumber", serial}, {"number", "1"}, {"code", rx.herbal ? "CYF" : "XYF"},
                {"wardnumber", p.wardnumber}, {"time", time}, {"fayaotime", dispensed ? QVariant(fayaotime) : QVariant()},
                {"printed", 1}, {"item", item}, {"amount", rx.doses}, {"unit", "付"}, {"unitprice", t.perDose},
                {"totalprice", t.total}, {"trueprice", t.total}, {"checkto", rx.herbal ? kHerbalRoom : kWesternRoom},
                {"caiwu", item}, {"discount", 0}, {"jiashou", 0.0}, {"fixtoint", true}, {"doctor", doctor},
                {"section", p.ward}, {"status", status}, {"operator", nurse}, {"dlje", round2(t.dlje)},
                {"pfje", round2(t.pfje)}, {"cbje", round2(t.cbje)}});
        // Lines of one prescription are numbered from 1 under number 1.
        int number2 = 1;
        for (const PricedLine& l : priced) {
            const StockRow& s = *l.stock;
            insert("wardrecipe",
                   {{"serialnumber", serial}, {"number", 1}, {"number2", number2++}, {"wardnumber", p.wardnumber},
                    {"time", time}, {"operator", nurse}, {"doctor", doctor}, {"section", p.ward},
                    {"code", s.def->code}, {"medication", l.def.drug}, {"amount", l.def.amount},
                    {"unit", l.def.bigUnit ? s.def->bigunit : s.def->smallunit}, {"multiple", l.multiple},
                    {"unitprice", l.unitprice}, {"price", l.price}, {"status", status},
                    {"fayao", dispensed ? QVariant(checker) : QVariant()},
                    {"quyao", dispensed ? QVariant(fetcher) : QVariant()}, {"caiwu", item}, {"pihao", s.pihao},
                    {"type", s.def->type}, {"admin", s.admin}, {"dlje", l.dlje}, {"cbje", l.cbje},
                    {"pfje", l.pfje}});
            // Dispensing is recorded at fayaotime, so the ledger shows the stock leaving when it
            // was handed out.
            if (dispensed)
                issue(l, fayaotime, serial);
        }
    }

    // A ward fee: a header without lines, charged and left to the ward.
    void wardFee(const WardPatient& p, const QString& serial, const QString& item, const QString& checkto,
                 int amount, double unitprice, const QDateTime& time)
    {
        // Example: a 10-day bed fee is 10 × 30.0 = 300.0. Fees carry no drug money and move no
        // stock.
        const double total = round2(amount * unitprice);
        insert("wardbalancedetail",
               {{"serialnumber", serial}, {"number", "1"}, {"wardnumber", p.wardnumber}, {"time", time},
                {"printed", 1}, {"item", item}, {"amount", amount}, {"unit", item == QLatin1String("床位费") ? "天" : "次"},
                {"unitprice", unitprice}, {"totalprice", total}, {"trueprice", total}, {"checkto", checkto},
                {"caiwu", item}, {"discount", 0}, {"jiashou", 0.0}, {"fixtoint", true},
                {"doctor", p.doctor}, {"section", p.ward}, {"status", kPaid},
                {"operator", wardNurse(QString::fromUtf8(p.ward))}, {"dlje", 0.0}, {"pfje", 0.0}, {"cbje", 0.0}});
    }

    void wards()
    {
        const QString checkers[] = {QStringLiteral("孙晓梅"), QStringLiteral("吴静")};
        int serialNo = 0;
        // "Z" + the charge date as yyMMdd + a four-digit count shared by all ward charges. The
        // count never restarts, so two charges on one day get different serials.
        auto nextSerial = [&](const QDateTime& at) {
            return QStringLiteral("Z%1-%2").arg(at.toString(QStringLiteral("yyMMdd"))).arg(++serialNo, 4, 10, QLatin1Char('0'));
        };

        for (const WardPatient& p : kWardPatients) {
            // Admission time is drawn at 9:00 to 14:59 on the listed day.
            const QDateTime admitted = day(p.inDay, 9 + draw_.below(6), draw_.below(60));
            const bool discharged = p.outDay != 0;
            const QDateTime left = discharged ? day(p.outDay, 10, draw_.below(60)) : QDateTime();
            insert("wardbeinhospital",
                   {{"wardnumber", p.wardnumber}, {"name", p.name}, {"sex", p.sex}, {"age", p.age},
                    {"paytype", p.paytype}, {"wardname", p.ward}, {"indatetime", admitted},
                    {"outdatetime", discharged ? QVariant(left) : QVariant()},
                    {"status2", discharged ? "出院" : "在院"}, {"operator", kAdmissions},
                    {"jiesuanoperator", discharged ? QVariant(kAdmissions) : QVariant()}});

            // Deposit at admission; a discharged patient gets the rest back.
            insert("warddeposit", {{"wardnumber", p.wardnumber}, {"money", p.inDay < -7 ? 5000.0 : 3000.0},
                                   {"datetime", admitted.addSecs(1200)}, {"operator", kAdmissions}});
            if (discharged)
                insert("warddeposit", {{"wardnumber", p.wardnumber}, {"money", -double(draw_.between(8, 20) * 50)},
                                       {"datetime", left.addSecs(1800)}, {"operator", kAdmissions}});

            // Dispensed prescriptions of the stay: one every other day, herbal
            // now and then for the medical ward.
            const int lastDay = discharged ? p.outDay : -1;
            // Every other day from admission: inDay −3 gives prescriptions on days −3 and −1.
            // inDay −1 gives one on day −1.
            for (int d = p.inDay; d <= lastDay; d += 2) {
                const QDateTime time = day(d, 8 + draw_.below(3), draw_.below(60));
                // Dispensed one to three hours after the charge.
                const QDateTime fayao = time.addSecs(60 * draw_.between(60, 180));
                // Only the medical ward gets herbal prescriptions, one time in three.
                const bool herbal = QString::fromUtf8(p.ward) == QLatin1String("内科") && draw_.below(3) == 0;
                const Prescription rx = herbal ? herbalPrescription() : westernPrescription(draw_.between(1, 3));
                wardPrescription(p, nextSerial(time), rx, time, fayao, QString::fromUtf8(p.doctor),
                                 checkers[draw_.below(2)], wardNurse(QString::fromUtf8(p.ward)));
            }
            // A patient still in hospital is counted up to today. For example, admission at −12
            // and discharge at −2 give 10 days.
            const int stayDays = (discharged ? p.outDay : 0) - p.inDay;
            const QDateTime labTime = admitted.addSecs(3600);
            wardFee(p, nextSerial(labTime), QStringLiteral("化验费"), QStringLiteral("检验科"), 1, 12.0, labTime);
            // Takes the later of 7:30 on the last day and two hours after admission. A patient
            // admitted yesterday at 9:00 or later is therefore billed two hours after admission,
            // not before arriving.
            const QDateTime bedTime = std::max(day(discharged ? p.outDay : -1, 7, 30), admitted.addSecs(7200));
            // At least one day is billed, even for a stay of zero days.
            wardFee(p, nextSerial(bedTime), QStringLiteral("床位费"), QString::fromUtf8(p.ward), std::max(1, stayDays),
                    30.0, bedTime);
        }

        // Today's dispensed work, so the dispensed view of the current
        // accounting day is not empty.
        const auto& internal1 = kWardPatients[0];
        // Charged 200 minutes ago and dispensed 50 minutes later, so today's dispensed list has a
        // row.
        wardPrescription(internal1, nextSerial(minutesAgo(200)), {false, 1, {{"阿司匹林肠溶片", 1, true}, {"硝苯地平缓释片", 14, false}}},
                         minutesAgo(200), minutesAgo(150), QString::fromUtf8(internal1.doctor), checkers[0], QStringLiteral("唐婷"));

        // The waiting queue: drug prescriptions charged by the wards in the
        // last hours, of both kinds, over every ward.
        struct Waiting {
            int patient;
            int minutesAgo;
            Prescription rx;
        };
        // Patient indexes into kWardPatients, all still in hospital. None of these moves stock, so
        // the out-of-stock penicillin can wait here without driving the ledger below zero.
        const Waiting waiting[] = {
            {0, 35, {false, 1, {{"阿莫西林胶囊", 1, true}, {"盐酸氨溴索片", 20, false}, {"0.9%氯化钠注射液", 2, false}}}},
            {1, 50, {false, 1, {{"二甲双胍片", 1, true}, {"阿司匹林肠溶片", 30, false}}}},
            {2, 80, {true, 5, {{"黄芪", 15, false}, {"党参", 12, false}, {"白术", 10, false}, {"茯苓", 12, false},
                               {"甘草", 6, false}, {"当归", 10, false}}}},
            {11, 95, {false, 1, {{"奥美拉唑肠溶胶囊", 14, false}, {"多潘立酮片", 1, true}}}},
            {11, 140, {true, 7, {{"丹参", 15, false}, {"白芍", 12, false}, {"熟地黄", 15, false}, {"陈皮", 9, false}}}},
            {3, 60, {false, 1, {{"头孢氨苄胶囊", 12, false}, {"布洛芬缓释胶囊", 1, true}}}},
            // 外科 also waits for penicillin, which the pharmacy has run out of.
            {10, 25, {false, 1, {{"注射用青霉素钠", 4, false}, {"0.9%氯化钠注射液", 4, false}}}},
            {5, 70, {false, 1, {{"维生素C片", 30, false}, {"复合维生素B片", 30, false}}}},
            {7, 45, {false, 1, {{"蒙脱石散", 6, false}, {"对乙酰氨基酚片", 6, false}}}},
            {7, 120, {false, 1, {{"板蓝根颗粒", 6, false}}}},
        };
        for (const Waiting& w : waiting) {
            const WardPatient& p = kWardPatients[w.patient];
            const QDateTime time = minutesAgo(w.minutesAgo);
            // The empty fayaotime makes every entry a waiting prescription.
            wardPrescription(p, nextSerial(time), w.rx, time, {}, QString::fromUtf8(p.doctor));
        }
    }

    // ----------------------------------------------------------- outpatient

    struct Visit {
        QString serial;
        QString name, sex, age;
        QString doctor, section;
        QString payment;
        QString operatorName;
        QDateTime time;
        bool byPharmacy = false; // charged at the pharmacy counter: doses inside amount
    };

    struct Sums {
        // Money added per visit: drug headers by kind, and fees in other. These become the
        // settlement record's fee columns.
        double western = 0, herbal = 0, other = 0;
    };

    // One outpatient charge: patient row, drug header with its lines and the
    // fees; into the day tables or, settled, into the history tables.
    void outpatientVisit(const Visit& v, const Prescription& rx, const QString& status, const QDateTime& settled,
                         Sums* sums, const QString& checker = {}, const QString& fetcher = {})
    {
        // A valid settlement time sends the rows to the history tables, with jiezhangtime set.
        // Otherwise they go to today's tables with jiezhangtime null.
        const bool history = settled.isValid();
        const bool dispensed = status == kDispensed;
        const char* patients = history ? "data" : "todaydata";
        const char* headers = history ? "balancedetail" : "todaybalancedetail";
        const char* lines = history ? "recipe" : "todayrecipe";
        const QVariant jiezhang = history ? QVariant(settled) : QVariant();
        const QString item = rx.herbal ? kHerbalItem : kWesternItem;
        // At the pharmacy counter the doses go into each line's amount and multiple is 1. At the
        // cashier, multiple is the doses. A 9 g herb for 5 doses becomes 45 g × 1 in the first
        // case and 9 g × 5 in the second, which is 45 small units either way.
        const int multiple = v.byPharmacy ? 1 : rx.doses;

        QVector<PricedLine> priced;
        for (LineDef l : rx.lines) {
            if (v.byPharmacy)
                l.amount *= rx.doses;
            priced << price(rx.herbal, l, multiple);
        }
        // For a pharmacy charge, perDose is worked back from the total. A total of 25.50 over 5
        // doses gives 5.10.
        Totals t = totals(priced);
        if (v.byPharmacy) // the header counts the doses, its unit price is one dose
            t.perDose = round2(t.total / rx.doses);
        // The drug header charges what its lines add up to; every other
        // charge of the visit is a fee line of its own.
        const double charged = t.total;

        struct Fee {
            QString code, item, checkto, caiwu, unit;
            int amount;
            double unitprice;
        };
        QVector<Fee> fees;
        // Only cashier visits carry fees: registration at 1.00, and for herbal prescriptions
        // decoction at 2.00 per dose, so 5 doses add 10.00.
        if (!v.byPharmacy)
            fees << Fee{QStringLiteral("GHF"), QStringLiteral("挂号费"), QStringLiteral("门诊部"), QStringLiteral("挂号费"),
                        QStringLiteral("次"), 1, 1.0};
        if (rx.herbal && !v.byPharmacy)
            fees << Fee{QStringLiteral("JYF"), QStringLiteral("煎药费"), kHerbalRoom, QStringLiteral("煎药费"),
                        QStringLiteral("付"), rx.doses, 2.0};

        // Patient total is drugs plus fees. Cash payments fill xianjin. Every other method, the
        // cheque included, fills yibao.
        double patientTotal = charged;
        for (const Fee& f : fees)
            patientTotal += f.amount * f.unitprice;
        insert(patients, {{"serialnumber", v.serial}, {"name", v.name}, {"sex", v.sex}, {"age", v.age},
                          {"doctor", v.doctor}, {"section", v.section}, {"jiesuanfangshi", v.payment},
                          {"time", v.time}, {"修改状态", 0}, {"totalprice", round2(patientTotal)},
                          {"xianjin", v.payment == QLatin1String("现金") ? round2(patientTotal) : 0.0},
                          {"yibao", v.payment == QLatin1String("现金") ? 0.0 : round2(patientTotal)},
                          {"tongchou", 0.0}, {"status", status}, {"operator", v.operatorName}, {"month", 0}});

        // The drug header is number "1". The fee headers follow as "2", "3".
        int number = 1;
        insert(headers, {{"serialnumber", v.serial}, {"number", QString::number(number)},
                         {"code", rx.herbal ? "CYF" : "XYF"}, {"name", v.name}, {"sex", v.sex}, {"age", v.age},
                         {"time", v.time}, {"printed", 1}, {"item", item}, {"amount", rx.doses}, {"unit", "付"},
                         {"unitprice", t.perDose}, {"totalprice", charged}, {"trueprice", charged},
                         {"checkto", rx.herbal ? kHerbalRoom : kWesternRoom}, {"caiwu", item}, {"discount", 0},
                         {"jiashou", 0.0}, {"fixtoint", true}, {"doctor", v.doctor}, {"section", v.section},
                         {"status", status}, {"jiesuanfangshi", v.payment}, {"operator", v.operatorName},
                         {"jiezhangtime", jiezhang}, {"month", 0}, {"shou", charged}, {"dlje", round2(t.dlje)},
                         {"pfje", round2(t.pfje)}, {"cbje", round2(t.cbje)}});
        int number2 = 1;
        for (const PricedLine& l : priced) {
            const StockRow& s = *l.stock;
            insert(lines, {{"serialnumber", v.serial}, {"number", number}, {"name", v.name}, {"sex", v.sex},
                           {"age", v.age}, {"jiesuanfangshi", v.payment}, {"time", v.time},
                           {"operator", v.operatorName}, {"doctor", v.doctor}, {"section", v.section},
                           {"code", s.def->code}, {"medication", l.def.drug}, {"amount", l.def.amount},
                           {"unit", l.def.bigUnit ? s.def->bigunit : s.def->smallunit},
                           {"unitprice", l.unitprice}, {"price", l.price}, {"discount", 0}, {"fixtoint", true},
                           {"multiple", l.multiple}, {"totalunitprice", 0.0}, {"totalcount", 0.0},
                           {"totaltruecount", 0.0}, {"zhenduanfei", 0.0}, {"status", status},
                           {"fayao", dispensed ? QVariant(checker) : QVariant()},
                           {"quyao", dispensed ? QVariant(fetcher) : QVariant()}, {"jiezhangtime", jiezhang},
                           {"caiwu", item}, {"pihao", s.pihao}, {"number2", number2++},
                           {"dlje", l.dlje}, {"cbje", l.cbje}, {"pfje", l.pfje}, {"month", 0},
                           {"type", s.def->type}, {"admin", s.admin}});
            // Dispensed visits take the stock out ten minutes after the visit time.
            if (dispensed)
                issue(l, v.time.addSecs(600), v.serial);
        }
        // Fees need no dispensing: the desk books them done at once, so that
        // settlement carries them into the history with the drugs.
        for (const Fee& f : fees) {
            const double money = round2(f.amount * f.unitprice);
            insert(headers, {{"serialnumber", v.serial}, {"number", QString::number(++number)}, {"code", f.code},
                             {"name", v.name}, {"sex", v.sex}, {"age", v.age}, {"time", v.time}, {"printed", 1},
                             {"item", f.item}, {"amount", f.amount}, {"unit", f.unit}, {"unitprice", f.unitprice},
                             {"totalprice", money}, {"trueprice", money}, {"checkto", f.checkto}, {"caiwu", f.caiwu},
                             {"discount", 0}, {"jiashou", 0.0}, {"fixtoint", true}, {"doctor", v.doctor},
                             {"section", v.section}, {"status", kDispensed}, {"jiesuanfangshi", v.payment},
                             {"operator", v.operatorName}, {"jiezhangtime", jiezhang}, {"month", 0},
                             {"shou", money}, {"dlje", 0.0}, {"pfje", 0.0}, {"cbje", 0.0}});
            // Only history visits pass sums. Today's visits pass null and are not added up.
            if (sums)
                sums->other += money;
        }
        if (sums)
            (rx.herbal ? sums->herbal : sums->western) += charged;
    }

    // Patients are taken in turn from kPatients by a counter that runs on from history to today
    // and starts over after 40. Herbal visits always go to the TCM department's doctor, but doctor
    // and payment draws are still made for them.
    Visit visit(const QString& serial, const QString& operatorName, const QDateTime& time, bool herbal)
    {
        static const char* const doctors[][2] = {
            {"周敏", "门诊部"}, {"赵伟", "急诊科"}, {"张建国", "内科"}, {"王志强", "外科"}, {"陈明", "儿科"}, {"刘芳", "妇产科"},
        };
        static const char* const payments[] = {"现金", "现金", "医保", "医保", "农合", "公费"};
        Visit v;
        v.serial = serial;
        const auto& patient = kPatients[patient_++ % std::size(kPatients)];
        v.name = QString::fromUtf8(patient[0]);
        v.sex = QString::fromUtf8(patient[1]);
        v.age = QString::number(draw_.between(3, 80));
        const auto& doctor = doctors[draw_.below(std::size(doctors))];
        v.doctor = herbal ? QStringLiteral("杨丽华") : QString::fromUtf8(doctor[0]);
        v.section = herbal ? QStringLiteral("中医科") : QString::fromUtf8(doctor[1]);
        v.payment = QString::fromUtf8(payments[draw_.below(std::size(payments))]);
        v.operatorName = operatorName;
        v.time = time;
        return v;
    }

    // Settled weeks: each cashier's periods closed by a settlement record,
    // whose number runs on in the serial numbers of the next period.
    void outpatientHistory()
    {
        struct Cashier {
            QString code, name;
            int periods;
            bool pharmacy;
        };
        // Number of week-long periods each cashier settled. The third cashier charges at the
        // pharmacy counter.
        const Cashier cashiers[] = {
            {QStringLiteral("101"), QStringLiteral("林小红"), 5, false},
            {QStringLiteral("102"), QStringLiteral("马丽"), 3, false},
            {QStringLiteral("001"), QStringLiteral("孙晓梅"), 1, true},
        };
        const QString checkers[] = {QStringLiteral("孙晓梅"), QStringLiteral("吴静"), QStringLiteral("冯玉兰")};
        for (const Cashier& c : cashiers) {
            for (int period = 1; period <= c.periods; ++period) {
                // Periods of a week, the last settled yesterday evening.
                const int lastDay = -1 - 7 * (c.periods - period) - (c.pharmacy ? 2 : 0);
                // Settled between 17:30 and 17:49 on the period's last day.
                const QDateTime settled = day(lastDay, 17, 30 + draw_.below(20));
                const int patients = draw_.between(4, 7);
                Sums sums;
                for (int n = 1; n <= patients; ++n) {
                    const bool herbal = draw_.below(4) == 0;
                    // Visits fall in the six days up to the last day, between 8:00 and 16:59.
                    const QDateTime time = day(lastDay - draw_.below(6), 8 + draw_.below(9), draw_.below(60));
                    // Serial code-period-visit, e.g. "101-3-4". Today's charges continue the
                    // period numbers.
                    Visit v = visit(QStringLiteral("%1-%2-%3").arg(c.code).arg(period).arg(n), c.name, time, herbal);
                    v.byPharmacy = c.pharmacy;
                    if (c.code == QLatin1String("102") && period == 1 && n == 1)
                        v.payment = QStringLiteral("支票"); // the one cheque payment
                    const Prescription rx = herbal ? herbalPrescription() : westernPrescription(draw_.between(1, 3));
                    // Herbal visits take the third checker and western visits one of the first
                    // two. The patient fetches the drugs.
                    outpatientVisit(v, rx, kDispensed, settled, &sums, checkers[herbal ? 2 : draw_.below(2)],
                                    v.name);
                }
                // zhangmuhao is period − 1. It is stamped nine hours before the settlement, so
                // between 8:30 and 8:49 that morning. menzhenliang is the number of visits.
                insert("jiezhangjilu", {{"zhangmuhao", period - 1}, {"jiezhangoperator", c.name},
                                        {"jiezhangtime", settled.addSecs(-3600 * 9)},
                                        {"xiyaofei", round2(sums.western)}, {"caoyaofei", round2(sums.herbal)},
                                        {"qitafei", round2(sums.other)},
                                        {"totalmoney", round2(sums.western + sums.herbal + sums.other)},
                                        {"menzhenliang", patients}});
                // The period's whole takings are handed in 30 minutes after settling.
                insert("jiaokuan", {{"money", round2(sums.western + sums.herbal + sums.other)}, {"type", "门诊"},
                                    {"operator", c.name}, {"datetime", settled.addSecs(1800)}});
            }
        }
        // The admission desk hands in ward cash once a week.
        for (int week = 3; week >= 1; --week)
            insert("jiaokuan", {{"money", 8000.0 + 1000 * week}, {"type", "住院"}, {"operator", kAdmissions},
                                {"datetime", day(-7 * week + 1, 16, 40)}});
    }

    // Today's counter: the cashier's and the pharmacy's own charges, some
    // still waiting, some already dispensed.
    void outpatientToday()
    {
        struct Today {
            QString serial, operatorName;
            int minutesAgo;
            bool dispensed;
            bool byPharmacy;
            Prescription rx;
        };
        const QString cashier = QStringLiteral("林小红");
        const QString pharmacist = QStringLiteral("孙晓梅");
        // Continues the history serials: the cashier's period 6 after five settled periods, and
        // the pharmacy's period 2 after one. The last field is the prescription. The first two
        // booleans are dispensed and byPharmacy.
        const Today today[] = {
            {QStringLiteral("101-6-1"), cashier, 210, true, false, {false, 1, {{"阿莫西林胶囊", 1, true}, {"布洛芬缓释胶囊", 10, false}}}},
            {QStringLiteral("101-6-2"), cashier, 180, true, false, {false, 1, {{"盐酸氨溴索片", 1, true}}}},
            {QStringLiteral("101-6-3"), cashier, 150, true, false, {true, 5, {{"柴胡", 9, false}, {"黄芩", 9, false},
                {"法半夏", 9, false}, {"党参", 9, false}, {"甘草", 6, false}, {"板蓝根", 15, false}}}},
            {QStringLiteral("101-6-4"), cashier, 40, false, false, {false, 1, {{"左氧氟沙星片", 1, true}, {"蒙脱石散", 6, false}}}},
            {QStringLiteral("101-6-5"), cashier, 25, false, false, {false, 1, {{"硝苯地平缓释片", 1, true},
                {"阿司匹林肠溶片", 1, true}, {"二甲双胍片", 60, false}}}},
            {QStringLiteral("101-6-6"), cashier, 15, false, false, {true, 7, {{"黄芪", 30, false}, {"当归", 10, false},
                {"白芍", 12, false}, {"熟地黄", 15, false}, {"山药", 15, false}, {"三七粉", 3, false}}}},
            {QStringLiteral("101-6-7"), cashier, 8, false, false, {false, 1, {{"氯雷他定片", 6, false}, {"红霉素软膏", 1, false}}}},
            {QStringLiteral("001-2-1"), pharmacist, 120, true, true, {false, 1, {{"维生素C片", 1, true}, {"复合维生素B片", 30, false}}}},
            {QStringLiteral("001-2-2"), pharmacist, 30, false, true, {false, 1, {{"对乙酰氨基酚片", 12, false}, {"马来酸氯苯那敏片", 12, false}}}},
        };
        for (const Today& t : today) {
            Visit v = visit(t.serial, t.operatorName, minutesAgo(t.minutesAgo), t.rx.herbal);
            v.byPharmacy = t.byPharmacy;
            // No settlement time and no sums, so the rows go to today's tables and are not added
            // up. Dispensed charges move stock now.
            outpatientVisit(v, t.rx, t.dispensed ? kDispensed : kPaid, {}, nullptr,
                            t.rx.herbal ? QStringLiteral("冯玉兰") : QStringLiteral("吴静"), v.name);
        }
    }

    // ------------------------------------------------------------ transfers

    struct TransferLine {
        QString drug;
        int storenum;
        int unittype; // 1: small units, otherwise big units
    };

    // A transfer document from a warehouse; a checked one has reached the
    // pharmacy's stock and its ledger.
    void transferDocument(const QString& number, bool herbal, const QString& pharmacy, const QDateTime& issued,
                          bool checked, const QVector<TransferLine>& lines)
    {
        int line = 1;
        for (const TransferLine& t : lines) {
            // A drug missing from the pharmacy's map takes the definition of kNewFromWarehouse and
            // a fixed batch. It gets no movement, so the ledger never looks it up.
            const bool known = (herbal ? herbal_ : western_).contains(t.drug);
            const DrugDef& d = known ? *stock(herbal, t.drug).def : kNewFromWarehouse;
            // The warehouse batch is "K" + the pharmacy batch, the same number writeStock gives
            // the warehouse rows.
            const QString batch = known ? QStringLiteral("K") + stock(herbal, t.drug).pihao : QStringLiteral("K260118");
            insert("chukujilu",
                   {{"chukudanhao1", number}, {"chukudanhao2", line++}, {"qiuhuodanwei", pharmacy},
                    {"yaokuname", herbal ? "中药库" : "西药库"}, {"operator", "蒋立军"}, {"chukuriqi", issued},
                    {"status", checked ? "已核" : "未核"}, {"hedui", checked ? QVariant(herbal ? "冯玉兰" : "孙晓梅") : QVariant()},
                    {"tuiku", false}, {"admin", herbal ? "冯玉兰" : "孙晓梅"}, {"code", d.code}, {"medication", t.drug},
                    {"pihao", batch}, {"producingarea", d.area}, {"bigunit", d.bigunit}, {"smallunit", d.smallunit},
                    {"standard", d.standard}, {"storenum", double(t.storenum)}, {"unittype", t.unittype},
                    {"medicationprice", d.bigprice}, {"costprice", round2(d.bigprice * 0.85)}, {"bigprice", d.bigprice},
                    {"tebiejia", round2(d.bigprice * 0.92)}, {"tebiejia2", round2(d.bigprice * 0.95)},
                    {"alarm", d.alarm}, {"type", d.type}, {"xiaoqi", day(0, 0, 0).addMonths(d.expiryMonths)},
                    {"jixing", herbal ? "饮片" : "口服"}, {"huowei", QStringLiteral("%1-%2").arg(herbal ? "C" : "A").arg(line)},
                    {"sheng", true}, {"shi", true}, {"xian", false}, {"xiang", false}, {"muluyao", true},
                    {"zifu", "甲类"}});
            // Only checked lines of stocked drugs reach the ledger, two hours after the document
            // was issued.
            if (checked && known) {
                // unittype 1 counts small units. Otherwise storenum is big units: 20 boxes of 24
                // give 480.
                const int units = t.unittype == 1 ? t.storenum : t.storenum * d.standard;
                moves_.push_back({issued.addSecs(7200), units, QStringLiteral("调拨入库"), number, t.drug, herbal});
            }
        }
    }

    void suppliesDocument(const QString& number, const QDateTime& issued, bool checked)
    {
        // Each entry is code, name, model, big unit, small unit, standard, price and amount. These
        // lines write no Movement, so they never reach the pharmacy's drug ledger.
        const std::tuple<const char*, const char*, const char*, const char*, const char*, int, double, int> items[] = {
            {"YCXZSQ", "一次性注射器", "5ml", "盒", "支", 100, 45.00, 20},
            {"YCXSYQ", "一次性输液器", "普通型", "盒", "套", 50, 60.00, 10},
            {"YYMQ", "医用棉签", "10cm", "包", "支", 50, 1.50, 40},
            {"SBK", "医用纱布块", "8cm×10cm", "包", "块", 10, 4.00, 30},
        };
        int line = 1;
        for (const auto& [code, name, model, big, small, standard, price, amount] : items) {
            insert("weicaioutlog",
                   {{"chukudanhao1", number}, {"chukudanhao2", line++}, {"qiuhuodanwei", "西药房"},
                    {"operator", "曹文"}, {"code", code}, {"name", name}, {"model", model},
                    {"producingarea", "山东威高"}, {"smallunit", small}, {"bigunit", big}, {"standard", standard},
                    {"outprice", price}, {"pifajia", round2(price * 0.85)}, {"bigprice", price},
                    {"storenum", double(amount)}, {"alarm", 5}, {"tebiejia", round2(price * 0.92)},
                    {"tebiejia2", round2(price * 0.95)}, {"chukuriqi", issued}, {"tuiku", false},
                    {"type", "卫生材料"}, {"type2", "耗材"}, {"jixing", "器械"}, {"huowei", "W-1"},
                    {"sheng", false}, {"shi", false}, {"xian", false}, {"xiang", false}, {"muluyao", false},
                    {"zifu", "丙类"}, {"admin", "孙晓梅"}, {"status", checked ? "已核" : "未核"},
                    {"xiaoqi", day(0, 0, 0).addMonths(36)}, {"hedui", checked ? QVariant("孙晓梅") : QVariant()}});
        }
    }

    void transfers()
    {
        // The document's day as yyyyMMdd + "-n".
        auto docNumber = [&](int dayOffset, int n) {
            return day(dayOffset, 0, 0).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("-%1").arg(n);
        };
        // Received in the past weeks.
        transferDocument(docNumber(-25, 12), false, kWesternRoom, day(-25, 9, 20), true,
                         {{"阿莫西林胶囊", 20, 0}, {"硝苯地平缓释片", 10, 0}, {"维生素C片", 5, 0}, {"0.9%氯化钠注射液", 120, 1}});
        transferDocument(docNumber(-18, 7), false, kWesternRoom, day(-18, 10, 5), true,
                         {{"二甲双胍片", 10, 0}, {"阿司匹林肠溶片", 15, 0}, {"奥美拉唑肠溶胶囊", 10, 0}});
        transferDocument(docNumber(-16, 3), true, QStringLiteral("中药房"), day(-16, 14, 30), true,
                         {{"黄芪", 2000, 1}, {"党参", 2000, 1}, {"甘草", 3000, 1}, {"茯苓", 2000, 1}});
        transferDocument(docNumber(-9, 21), false, kWesternRoom, day(-9, 15, 40), true,
                         {{"布洛芬缓释胶囊", 10, 0}, {"盐酸氨溴索片", 10, 0}, {"头孢氨苄胶囊", 10, 0}});
        // Sent and not yet checked: the pharmacy confirms them on the transfer tab.
        transferDocument(docNumber(-1, 15), false, kWesternRoom, day(-1, 16, 10), false,
                         {{"罗红霉素片", 20, 0}, {"雷尼替丁胶囊", 10, 0}, {"注射用青霉素钠", 200, 1},
                          {"卡托普利片", 5, 0}});
        // Carries the drug the pharmacy has never stocked. It is issued 90 minutes ago and not yet
        // checked.
        transferDocument(docNumber(0, 2), false, kWesternRoom, minutesAgo(90), false,
                         {{"复方甘草片", 10, 0}, {"百炎净胶囊", 10, 0}});
        transferDocument(docNumber(-1, 16), true, QStringLiteral("草药房"), day(-1, 16, 30), false,
                         {{"川芎", 3000, 1}, {"金银花", 2000, 1}});
        suppliesDocument(QStringLiteral("WC") + docNumber(-12, 4), day(-12, 11, 0), true);
        suppliesDocument(QStringLiteral("WC") + docNumber(-1, 9), day(-1, 14, 20), false);
    }

    // ------------------------------------------------- losses, plans, stocktakes

    void lossesAndPlans()
    {
        struct Loss {
            bool herbal;
            const char* drug;
            int quantity; // small units
            const char* reason;
            const char* kind;
            int dayOffset;
        };
        const Loss losses[] = {
            {false, "0.9%氯化钠注射液", 3, "搬运破损", "报损", -20},
            {false, "甲硝唑片", 100, "近效期退回药库", "退库", -13},
            {true, "陈皮", 200, "受潮霉变", "报损", -6},
            {false, "维生素B1片", 50, "包装破损", "报损", -2},
        };
        // Each loss takes its small units out of stock at 15:10 on its day. The serial is "BS" +
        // that moment as yyyyMMddhhmm.
        for (const Loss& l : losses) {
            const QString drug = QString::fromUtf8(l.drug);
            const StockRow& s = stock(l.herbal, drug);
            const DrugDef& d = *s.def;
            const QDateTime at = day(l.dayOffset, 15, 10);
            // jiage is the small-unit price, and shuliang is in small units.
            insert("xiyaofangbaosuntuiku",
                   {{"code", d.code}, {"medication", drug}, {"jiage", round3(d.bigprice / d.standard)},
                    {"shuliang", double(l.quantity)}, {"yuanyin", l.reason}, {"leibie", l.kind},
                    {"operator", l.herbal ? "冯玉兰" : "孙晓梅"}, {"time", at}, {"costprice", s.costprice()},
                    {"bigprice", d.bigprice}, {"tebiejia", s.tebiejia()}, {"bigunit", d.bigunit},
                    {"smallunit", d.smallunit}, {"standard", d.standard}, {"storeamount", 0.0},
                    {"saleamount", 0}, {"admin", s.admin}});
            moves_.push_back({at, -l.quantity, QStringLiteral("药房") + QString::fromUtf8(l.kind),
                              QStringLiteral("BS") + at.toString(QStringLiteral("yyyyMMddhhmm")), drug, l.herbal});
        }

        struct Plan {
            const char* drug;
            int amount;
            const char* bigunit;
            const char* pharmacy;
            int minutesAgo;
            const char* result; // empty while the warehouse has not answered
        };
        const Plan plans[] = {
            {"罗红霉素片", 10, "盒", "西药房", 120, nullptr},
            {"雷尼替丁胶囊", 10, "盒", "西药房", 100, nullptr},
            {"川芎", 5, "公斤", "中药房", 300, nullptr},
            {"卡托普利片", 5, "瓶", "西药房", 60 * 24 * 2, "已调拨"},
            {"注射用青霉素钠", 200, "支", "西药房", 60 * 24 * 3, "药库缺货，已向供应商订购"},
            {"金银花", 2, "公斤", "中药房", 60 * 24 * 4, "已调拨"},
        };
        for (const Plan& p : plans) {
            // An answered plan is stamped three hours after the request and marked handled. A plan
            // with null result has no time2 and stays unhandled.
            const QDateTime asked = minutesAgo(p.minutesAgo);
            insert("yaofangjihua", {{"medication", p.drug}, {"amount", p.amount}, {"bigunit", p.bigunit},
                                    {"time1", asked}, {"time2", p.result ? QVariant(asked.addSecs(3 * 3600)) : QVariant()},
                                    {"status", p.result ? "已处理" : "未处理"}, {"yaofang", p.pharmacy},
                                    {"result", p.result ? QVariant(p.result) : QVariant()}});
        }
    }

    // qiyongtime must stay equal to the opening moment in writeLedger, whose balances start when
    // this stocktake took effect.
    void stocktakes()
    {
        // The Western pharmacy's stocktake of last month, applied; the herbal
        // pharmacy has none on record.
        insert("pandianjilu", {{"lurutime", day(-40, 14, 0)}, {"yaokuname", "西药房"},
                               {"temptablename", "xiyaofang_temp_0"}, {"operator", "孙晓梅"}, {"luru", true},
                               {"success", true}, {"cancel", false}, {"qiyongtime", day(-39, 10, 30)}});
    }

    // ------------------------------------------------------- stock and ledger

    void writeStock()
    {
        // The row records stock as it was before the dispensings since the last fold. Example:
        // onHand 1440 and 72 issued give smallamount 1512, saleamount 72 and storeamount 1512 / 24
        // = 63 big units. Warehouse rows pass sold = 0 and pharmacy = false, which gives times 0
        // and no admin column.
        auto write = [&](const char* table, const StockRow& s, int onHand, int sold, const QString& pihao,
                         const QDateTime& xiaoqi, bool pharmacy) {
            const DrugDef& d = *s.def;
            Columns columns = {
                {"code", d.code}, {"medication", d.name}, {"producingarea", d.area}, {"bigunit", d.bigunit},
                {"smallunit", d.smallunit}, {"standard", d.standard}, {"bigprice", d.bigprice},
                {"costprice", s.costprice()}, {"tebiejia", s.tebiejia()}, {"tebiejia2", s.tebiejia2()},
                {"storeamount", double(onHand + sold) / d.standard}, {"smallamount", onHand + sold},
                {"saleamount", sold}, {"times", pharmacy ? s.dispensings : 0}, {"alarm", d.alarm},
                {"pihao", pihao}, {"type", d.type}, {"xiaoqi", xiaoqi}};
            if (pharmacy)
                columns.push_back({"admin", s.admin});
            if (!s.herbal) // the Western tables' further columns
                columns << Columns{{"wb", d.code}, {"yibaotype", "甲类"},
                                   {"medicationid", 1000 + int(&d - kWestern)}};
            insert(table, columns);
        };

        for (const DrugDef& d : kWestern) {
            const StockRow& s = stock(false, QString::fromUtf8(d.name));
            write("xiyaofang", s, d.onHand, s.issued, s.pihao, s.xiaoqi, true);
        }
        // An older batch of the amoxicillin, close to its expiry date.
        const StockRow& amoxicillin = stock(false, QStringLiteral("阿莫西林胶囊"));
        // A second amoxicillin row with its own batch: 48 capsules, nothing sold, expiring in 35
        // days.
        write("xiyaofang", amoxicillin, 48, 0, QStringLiteral("240318"), day(35, 0, 0), true);
        for (const DrugDef& d : kHerbal) {
            const StockRow& s = stock(true, QString::fromUtf8(d.name));
            write("zhongyaofang", s, d.onHand, s.issued, s.pihao, s.xiaoqi, true);
        }
        // The warehouses hold the next batches, in bulk.
        int i = 0;
        for (const DrugDef& d : kWestern) {
            const StockRow& s = stock(false, QString::fromUtf8(d.name));
            // Warehouse stock cycles through standard × 40, 70, 100, 130 and 160. The first drug
            // holds 24 × 40 = 960.
            write("xiyaoku", s, d.standard * (40 + (i++ % 5) * 30), 0, QStringLiteral("K") + s.pihao,
                  s.xiaoqi.addMonths(6), false);
        }
        for (const DrugDef& d : kHerbal) {
            const StockRow& s = stock(true, QString::fromUtf8(d.name));
            // The gram-priced powders (standard 1) hold 3000 g. Every other herb holds 30000 g.
            write("zhongyaoku", s, d.standard == 1 ? 3000 : 30000, 0, QStringLiteral("K") + s.pihao,
                  s.xiaoqi.addMonths(6), false);
        }
    }

    void writeLedger()
    {
        // Opening balances: whatever the pharmacy had before the movements
        // above, so that every drug's ledger ends at its stock on hand.
        QHash<QString, int> balance;
        QVector<Movement> all;
        const QDateTime opening = day(-39, 10, 30); // when the last stocktake was applied
        // Works the opening balance back from the end: a drug with onHand 1440 and net movements
        // of +480 − 72 = +408 opens at 1032. Q_ASSERT checks in debug builds that no drug would
        // open below zero.
        auto open = [&](const StockRow& s) {
            int net = 0;
            for (const Movement& m : moves_)
                if (m.herbal == s.herbal && m.drug == QString::fromUtf8(s.def->name))
                    net += m.quantity;
            const int start = s.def->onHand - net;
            Q_ASSERT(start >= 0);
            all.push_back({opening, start, QStringLiteral("期初结存"), QStringLiteral("PD") + opening.toString(QStringLiteral("yyyyMMdd")),
                           QString::fromUtf8(s.def->name), s.herbal});
        };
        // Opening rows go into `all` before any movement, so each drug's ledger starts from its
        // opening balance.
        for (const DrugDef& d : kWestern)
            open(stock(false, QString::fromUtf8(d.name)));
        for (const DrugDef& d : kHerbal)
            open(stock(true, QString::fromUtf8(d.name)));
        // Sorted by time. stable_sort keeps the order of pushing for entries with the same time.
        std::stable_sort(moves_.begin(), moves_.end(), [](const Movement& a, const Movement& b) { return a.at < b.at; });
        all += moves_;

        for (const Movement& m : all) {
            const StockRow& s = stock(m.herbal, m.drug);
            const DrugDef& d = *s.def;
            // The prefix keeps a western and a herbal drug of the same name on separate balances.
            const QString key = (m.herbal ? QStringLiteral("H:") : QStringLiteral("W:")) + m.drug;
            // A drug's first entry starts from 0, so its opening row runs from 0 to its opening
            // balance.
            const int before = balance.value(key);
            balance[key] = before + m.quantity;
            insert("taizhang", {{"code", d.code}, {"medication", m.drug}, {"bigunit", d.bigunit},
                                {"smallunit", d.smallunit}, {"standard", d.standard}, {"bigprice", d.bigprice},
                                {"costprice", s.costprice()}, {"tebiejia", s.tebiejia()}, {"tebiejia2", s.tebiejia2()},
                                {"newbigprice", d.bigprice}, {"newcostprice", s.costprice()},
                                {"newtebiejia", s.tebiejia()}, {"newtebiejia2", s.tebiejia2()},
                                {"serialnumber", m.serial}, {"datetime", m.at}, {"text", m.text},
                                {"stockpile", before}, {"store", m.quantity}, {"remain", before + m.quantity},
                                {"type", m.herbal ? kHerbalRoom : kWesternRoom}, {"admin", s.admin}});
        }
    }

    Connection& c_;
    QDateTime now_;
    Draw draw_;
    // Index of the next outpatient in kPatients, shared by history and today.
    int patient_ = 0;
    // Keyed by drug name. Filled once in stockRows(), and after that only issued and dispensings
    // change.
    QHash<QString, StockRow> western_, herbal_;
    // Every stock change made by the passes, in the order they happened. writeLedger sorts it by
    // time.
    QVector<Movement> moves_;
};

} // namespace

// Runs the whole build on the given connection, finance rows included.
void EmbeddedDatabase::loadDemo(Connection& connection)
{
    DemoBuilder(connection).build();
}
