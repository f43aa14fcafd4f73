#include "EmbeddedDatabase.h"

#include <QStringList>

// The shared tables of the hospital database as the other workstations of
// the hospital system leave them: the pharmacy's stock and ledger, the ward,
// day and settled prescription tables, the settings row, the reference lists,
// the warehouse transfers, stocktakes, losses, transfer plans and charging
// records. The database already carries the columns the start-up upgrade
// adds, but not the upgrade's marker table; working tables the workstation
// makes for itself (charging, reports, rankings, stocktake copies, ledger
// copies) are left to it.

namespace {

// One layout serves several tables: the two pharmacies and the two
// warehouses keep the same stock row; the ward working copies follow the ward
// tables.

// Stock row of a pharmacy or warehouse: one per drug and batch.
const QString kStockColumns = QStringLiteral(
    "code nvarchar(50), medication nvarchar(50), producingarea nvarchar(50), "
    "bigunit nvarchar(10), smallunit nvarchar(10), standard int, "
    "bigprice float, costprice float, tebiejia float, tebiejia2 float, "
    "storeamount float, smallamount int, saleamount int, times int, alarm int, "
    "pihao nvarchar(50), type nvarchar(12), xiaoqi datetime");

// Further columns the Western pharmacy's row carries for other workstations.
const QString kWesternExtraColumns = QStringLiteral("wb nvarchar(20), yibaotype nvarchar(10), medicationid int");

// Header of a ward prescription: one row per charged item. The patient lives
// in wardbeinhospital, so the header has no name, sex or age of its own.
const QString kWardHeaderColumns = QStringLiteral(
    "id int IDENTITY, serialnumber nvarchar(40), number nvarchar(3), code nvarchar(40), "
    "wardnumber nvarchar(20), time datetime, fayaotime datetime, printed int, "
    "item nvarchar(50), amount int, unit nvarchar(10), unitprice float, totalprice float, trueprice float, "
    "checkto nvarchar(20), caiwu nvarchar(40), discount smallint, jiashou float, fixtoint bit, "
    "doctor nvarchar(10), section nvarchar(16), status nvarchar(10), operator nvarchar(16), "
    "jiezhangtime datetime, type nvarchar(12), dlje float, pfje float, cbje float");

// Line of a ward prescription: one row per drug.
const QString kWardLineColumns = QStringLiteral(
    "id int IDENTITY, serialnumber nvarchar(50), number smallint, number2 int, "
    "wardnumber nvarchar(20), time datetime, operator nvarchar(16), doctor nvarchar(10), section nvarchar(16), "
    "code nvarchar(16), medication nvarchar(50), amount float, unit nvarchar(10), multiple int, "
    "unitprice float, price float, status nvarchar(10), fayao nvarchar(10), quyao nvarchar(10), "
    "caiwu nvarchar(16), pihao nvarchar(16), type nvarchar(12), admin nvarchar(16), "
    "dlje float, cbje float, pfje float");

// Header of an outpatient charge. Settlement copies rows from the day table
// into the history table with "insert into ... select *", so both keep
// exactly this column order.
const QString kOutpatientHeaderColumns = QStringLiteral(
    "serialnumber nvarchar(40), number nvarchar(3), code nvarchar(40), "
    "name nvarchar(10), sex nvarchar(2), age nvarchar(4), address nvarchar(40), "
    "time datetime, printed int, item nvarchar(50), amount int, unit nvarchar(10), "
    "unitprice float, totalprice float, trueprice float, checkto nvarchar(20), caiwu nvarchar(40), "
    "discount smallint, jiashou float, fixtoint bit, doctor nvarchar(10), section nvarchar(16), "
    "status nvarchar(10), jiesuanfangshi nvarchar(16), operator nvarchar(16), jiezhangtime datetime, "
    "zhangmuhao int, month int, shou float, type nvarchar(12), dlje float, pfje float, cbje float, "
    "status2 nvarchar(10), patientid nvarchar(20)");

// Line of an outpatient charge; same rule for the day and history tables.
const QString kOutpatientLineColumns = QStringLiteral(
    "serialnumber nvarchar(50), number smallint, name nvarchar(10), sex nvarchar(2), age nvarchar(4), "
    "jiesuanfangshi nvarchar(16), address nvarchar(40), time datetime, operator nvarchar(16), "
    "doctor nvarchar(10), section nvarchar(16), code nvarchar(16), medication nvarchar(50), "
    "amount float, unit nvarchar(10), unitprice float, price float, discount smallint, fixtoint bit, "
    "multiple int, totalunitprice float, totalcount float, totaltruecount float, zhenduanfei float, "
    "status nvarchar(10), fayao nvarchar(10), quyao nvarchar(10), jiezhangtime datetime, "
    "caiwu nvarchar(16), pihao nvarchar(16), number2 int, dlje float, cbje float, pfje float, "
    "month int, type nvarchar(12), admin nvarchar(16)");

// Patient row of an outpatient charge serial number; day and history tables
// again share the order.
const QString kPatientColumns = QStringLiteral(
    "serialnumber nvarchar(40), name nvarchar(10), sex nvarchar(2), age nvarchar(4), "
    "doctor nvarchar(10), section nvarchar(16), jiesuanfangshi nvarchar(16), time datetime, "
    "[修改状态] int, totalprice float, xianjin float, yibao float, tongchou float, "
    "status nvarchar(10), operator nvarchar(16), month int");

QString createTable(const QString& table, const QString& columns)
{
    return QStringLiteral("create table %1 (%2)").arg(table, columns);
}

QString createIndex(const QString& table, const QString& columns)
{
    QString name = QStringLiteral("ix_") + table + QLatin1Char('_') + columns;
    name.replace(QLatin1Char(','), QLatin1Char('_'));
    return QStringLiteral("create index %1 on %2 (%3)").arg(name, table, columns);
}

} // namespace

QStringList EmbeddedDatabase::schemaStatements()
{
    QStringList s;

    // Stock of the two pharmacies and the two warehouses, and the ledger.
    const QString pharmacyAdmin = QStringLiteral(", admin nvarchar(16)");
    s << createTable(QStringLiteral("xiyaofang"), kStockColumns + QStringLiteral(", ") + kWesternExtraColumns + pharmacyAdmin)
      << createTable(QStringLiteral("zhongyaofang"), kStockColumns + pharmacyAdmin)
      << createTable(QStringLiteral("xiyaoku"), kStockColumns + QStringLiteral(", ") + kWesternExtraColumns)
      << createTable(QStringLiteral("zhongyaoku"), kStockColumns);
    s << createTable(QStringLiteral("taizhang"), QStringLiteral(
        "id int IDENTITY, code nvarchar(50), medication nvarchar(40), bigunit nvarchar(10), "
        "smallunit nvarchar(10), standard int, bigprice float, costprice float, tebiejia float, tebiejia2 float, "
        "newbigprice float, newcostprice float, newtebiejia float, newtebiejia2 float, "
        "serialnumber nvarchar(50), datetime datetime, text nvarchar(50), "
        "stockpile int, store int, remain int, type nvarchar(10), admin nvarchar(16)"));

    // Ward prescriptions, their working copies, and the ward patients.
    s << createTable(QStringLiteral("wardbalancedetail"), kWardHeaderColumns)
      << createTable(QStringLiteral("wardbalancetemp1"), kWardHeaderColumns)
      << createTable(QStringLiteral("wardbalancetemp2"), kWardHeaderColumns)
      << createTable(QStringLiteral("wardrecipe"), kWardLineColumns)
      << createTable(QStringLiteral("wardrecipetemp1"), kWardLineColumns);
    s << createTable(QStringLiteral("wardbeinhospital"), QStringLiteral(
        "wardnumber nvarchar(20), name nvarchar(10), sex nvarchar(2), age nvarchar(4), paytype nvarchar(16), "
        "wardname nvarchar(16), indatetime datetime, outdatetime datetime, status2 nvarchar(10), "
        "operator nvarchar(16), jiesuanoperator nvarchar(16)"));
    s << createTable(QStringLiteral("warddeposit"), QStringLiteral(
        "wardnumber nvarchar(20), money float, datetime datetime, operator nvarchar(16)"));

    // Outpatient charges of the day and their settled history.
    s << createTable(QStringLiteral("todaydata"), kPatientColumns)
      << createTable(QStringLiteral("data"), kPatientColumns)
      << createTable(QStringLiteral("todaybalancedetail"), kOutpatientHeaderColumns)
      << createTable(QStringLiteral("balancedetail"), kOutpatientHeaderColumns)
      << createTable(QStringLiteral("todayrecipe"), kOutpatientLineColumns)
      << createTable(QStringLiteral("recipe"), kOutpatientLineColumns);
    s << createTable(QStringLiteral("jiezhangjilu"), QStringLiteral(
        "zhangmuhao int, jiezhangoperator nvarchar(16), jiezhangtime datetime, xiyaofei float, "
        "caoyaofei float, qitafei float, totalmoney float, menzhenliang int"));
    s << createTable(QStringLiteral("jiaokuan"), QStringLiteral(
        "money float, type nvarchar(10), operator nvarchar(16), datetime datetime"));

    // Settings row and reference lists.
    s << createTable(QStringLiteral("queryset"), QStringLiteral(
        "tongjishi int, tongjifen int, pricestd nvarchar(20), "
        "is_yfhj bit, is_yflogin bit, is_draw bit, yaofangadmin bit, "
        "yaofangpandian bit null, kufangpandian bit null, yaofangjunjia bit null, typeselect bit null, "
        "chukujia bit null, yaofangbaosun bit null, chufangsishe bit null, jiajialu bit null, "
        "tuiyao bit null, tuifei bit null"));
    s << createTable(QStringLiteral("yishi"), QStringLiteral("doctor nvarchar(10), section nvarchar(16), popedom int"))
      << createTable(QStringLiteral("section"), QStringLiteral("section nvarchar(16), type nvarchar(10), px tinyint"))
      << createTable(QStringLiteral("jiesuan"), QStringLiteral("jiesuanfangshi nvarchar(16)"))
      << createTable(QStringLiteral("caozuo"), QStringLiteral(
             "code nvarchar(10), password nvarchar(20), name nvarchar(16), xyf bit, zyf bit, degree nvarchar(10)"))
      << createTable(QStringLiteral("caiwuliebei"), QStringLiteral("caiwu nvarchar(40), px tinyint"))
      << createTable(QStringLiteral("yptype"), QStringLiteral("type nvarchar(12)"));

    // What the pharmacy's own charging window offers.
    s << createTable(QStringLiteral("huajiaxuanze"), QStringLiteral("item nvarchar(20)"))
      << createTable(QStringLiteral("shoufei"), QStringLiteral(
             "code nvarchar(20), py nvarchar(20), item nvarchar(50), price float, unit nvarchar(10), "
             "checkto nvarchar(20), caiwu nvarchar(40), times int"))
      << createTable(QStringLiteral("stdcode"), QStringLiteral(
             "code nvarchar(20), py nvarchar(20), item nvarchar(50), unit nvarchar(10), "
             "price1 float, price2 float, price3 float, checkto nvarchar(20), caiwu nvarchar(40), times int"));

    // Transfer documents from the drug warehouse and the supplies store.
    s << createTable(QStringLiteral("chukujilu"), QStringLiteral(
        "chukudanhao1 nvarchar(20), chukudanhao2 int, qiuhuodanwei nvarchar(50), yaokuname nvarchar(10), "
        "operator nvarchar(10), chukuriqi datetime, status nvarchar(8), hedui nvarchar(12), tuiku bit, "
        "admin nvarchar(16), code nvarchar(40), medication nvarchar(50), pihao nvarchar(50), "
        "producingarea nvarchar(30), bigunit nvarchar(12), smallunit nvarchar(12), standard int, "
        "storenum float, unittype int, medicationprice float, costprice float, bigprice float, "
        "tebiejia float, tebiejia2 float, alarm int, type nvarchar(12), type2 nvarchar(10), xiaoqi datetime, "
        "jixing nvarchar(12), huowei nvarchar(12), sheng bit, shi bit, xian bit, xiang bit, muluyao bit, "
        "zifu nvarchar(10)"));
    s << createTable(QStringLiteral("weicaioutlog"), QStringLiteral(
        "chukudanhao1 nvarchar(20), chukudanhao2 int, qiuhuodanwei nvarchar(50), operator nvarchar(10), "
        "code nvarchar(40), name nvarchar(50), model nvarchar(50), producingarea nvarchar(30), "
        "smallunit nvarchar(12), bigunit nvarchar(12), standard int, outprice float, pifajia float, "
        "bigprice float, storenum float, alarm int, tebiejia float, tebiejia2 float, chukuriqi datetime, "
        "tuiku bit, type nvarchar(12), type2 nvarchar(10), jixing nvarchar(12), huowei nvarchar(12), "
        "sheng bit, shi bit, xian bit, xiang bit, muluyao bit, zifu nvarchar(10), admin nvarchar(16), "
        "status nvarchar(10) null, xiaoqi datetime null, hedui nvarchar(10) null"));

    // Stocktakes, their corrections and the layout their working tables copy.
    s << createTable(QStringLiteral("pandianjilu"), QStringLiteral(
        "lurutime datetime, yaokuname nvarchar(10), temptablename nvarchar(30), operator nvarchar(10), "
        "luru bit, success bit, cancel bit, qiyongtime datetime"));
    s << createTable(QStringLiteral("pandianexample"), kStockColumns + QStringLiteral(", ") + kWesternExtraColumns
                         + QStringLiteral(", pandainvalue real null, admin nvarchar(16)  null"));
    s << createTable(QStringLiteral("pdchangejilu"), QStringLiteral(
        "changetime datetime, temptablename nvarchar(30), operator nvarchar(10), yaokuname nvarchar(10), "
        "code nvarchar(50), medication nvarchar(50), pihao nvarchar(50), producingarea nvarchar(50), "
        "bigunit nvarchar(20), smallunit nvarchar(20), standard int, smallamount int, saleamount int, "
        "storeamount float, costprice float, bigprice float, tebiejia float, alarm int, type nvarchar(12), "
        "xiaoqi datetime, pandainvalue float, pdchangevalue float, changereason nvarchar(50), "
        "pifajia float, sheng bit, shi bit, xian bit, xiang bit, muluyao bit, type2 nvarchar(10), "
        "zifu nvarchar(10)"));

    // Losses and returns to the warehouse; transfer-plan requests.
    s << createTable(QStringLiteral("xiyaofangbaosuntuiku"), QStringLiteral(
        "code nvarchar(50), medication nvarchar(50), jiage float, shuliang float, yuanyin nvarchar(50), "
        "leibie nvarchar(8), operator nvarchar(12), time datetime, costprice float, bigprice float, "
        "tebiejia float, bigunit nvarchar(10), smallunit nvarchar(10), standard int, storeamount float, "
        "saleamount int, admin nvarchar(16)"));
    s << createTable(QStringLiteral("yaofangjihua"), QStringLiteral(
        "medication nvarchar(40), amount int, bigunit nvarchar(16), time1 datetime, time2 datetime, "
        "status nvarchar(10), yaofang nvarchar(10), result nvarchar(50), [select] bit"));

    // Look-ups by drug name, by prescription and by the times the queues and
    // queries filter on. A queue asks for one status and item, in time order
    // or within a time range: the header index ends with the time for that.
    for (const char* stock : {"xiyaofang", "zhongyaofang", "xiyaoku", "zhongyaoku"})
        s << createIndex(QLatin1String(stock), QStringLiteral("medication"));
    s << createIndex(QStringLiteral("taizhang"), QStringLiteral("medication,datetime"))
      << createIndex(QStringLiteral("taizhang"), QStringLiteral("type"));
    for (const char* header : {"wardbalancedetail", "todaybalancedetail", "balancedetail"}) {
        s << createIndex(QLatin1String(header), QStringLiteral("serialnumber,number"))
          << createIndex(QLatin1String(header), QStringLiteral("status,item,time"))
          << createIndex(QLatin1String(header), QStringLiteral("time"));
    }
    s << createIndex(QStringLiteral("wardbalancedetail"), QStringLiteral("fayaotime"))
      << createIndex(QStringLiteral("wardbalancedetail"), QStringLiteral("wardnumber"))
      << createIndex(QStringLiteral("balancedetail"), QStringLiteral("jiezhangtime"));
    for (const char* line : {"wardrecipe", "todayrecipe", "recipe"}) {
        s << createIndex(QLatin1String(line), QStringLiteral("serialnumber,number"))
          << createIndex(QLatin1String(line), QStringLiteral("medication,status"))
          << createIndex(QLatin1String(line), QStringLiteral("time"));
    }
    // Administration mode: the queues keep the prescriptions holding lines of
    // the user's own stock, and each outpatient refresh blanks null admins.
    for (const char* line : {"wardrecipe", "todayrecipe"})
        s << createIndex(QLatin1String(line), QStringLiteral("admin,serialnumber"));
    s << createIndex(QStringLiteral("wardrecipe"), QStringLiteral("section,status"))
      << createIndex(QStringLiteral("todaydata"), QStringLiteral("serialnumber"))
      << createIndex(QStringLiteral("todaydata"), QStringLiteral("operator"))
      << createIndex(QStringLiteral("data"), QStringLiteral("serialnumber"))
      << createIndex(QStringLiteral("wardbeinhospital"), QStringLiteral("wardnumber"))
      << createIndex(QStringLiteral("warddeposit"), QStringLiteral("datetime"))
      << createIndex(QStringLiteral("chukujilu"), QStringLiteral("chukudanhao1"))
      << createIndex(QStringLiteral("chukujilu"), QStringLiteral("medication,status"))
      << createIndex(QStringLiteral("chukujilu"), QStringLiteral("chukuriqi"))
      << createIndex(QStringLiteral("weicaioutlog"), QStringLiteral("chukudanhao1"))
      << createIndex(QStringLiteral("xiyaofangbaosuntuiku"), QStringLiteral("time"))
      << createIndex(QStringLiteral("xiyaofangbaosuntuiku"), QStringLiteral("medication"))
      << createIndex(QStringLiteral("yaofangjihua"), QStringLiteral("status,time1"));
    return s;
}
