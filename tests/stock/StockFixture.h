/*
 * Writes the stock-control tests' rows straight into the test database and reads them back.
 * StockRows builds each insert from column/value pairs, with values quoted by Sql::literal, and
 * has one helper per kind of row: stock, warehouse transfer line, supplies line and pharmacy plan.
 * value, number, rows and snapshot let a test compare the database before and after an action.
 * StockDesk owns the database, a session pointing at its connection, one queryset row and a trace
 * of every statement sent. The test must create tab itself before find or sign can reach its
 * controls.
 */
#pragma once

// Stock rows, transfer documents and plan requests written as the warehouse
// and the other workstations write them, for the stock-control tests.

#include "TableSnapshot.h"
#include "TestDatabase.h"
#include "db/Connection.h"
#include "db/Session.h"
#include "db/Sql.h"

#include <QComboBox>
#include <QStringList>
#include <QtTest>

class StockRows {
public:
    // Only a reference is kept, so the Connection must outlive these helpers.
    explicit StockRows(Connection& c) : c_(c) {}

    // The defaults describe a box of 10 tablets at 12 per box, which is enough for most tests;
    // only name has no default.
    struct Drug {
        QString name;
        QString smallunit = QStringLiteral("片");
        QString bigunit = QStringLiteral("盒");
        int standard = 10;
        double bigprice = 12;
        QString pihao = QStringLiteral("B1");
        QString xiaoqi = QStringLiteral("2027-06-30");
        QString admin;
        int alarm = 0;
    };

    using Columns = QVector<std::pair<QString, QVariant>>;
    // Names go into the statement as written and only the values are quoted, so a column list must
    // hold real column names of the table.
    void insert(const QString& table, const Columns& columns)
    {
        QStringList names, values;
        for (const auto& [name, value] : columns) {
            names << name;
            values << Sql::literal(value);
        }
        c_.execute(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, names.join(','), values.join(',')));
    }

    void stock(const QString& table, const Drug& d, int smallamount, int saleamount)
    {
        // Prices derive from bigprice: at 12 the cost is 9.6, the two special prices are 10.8 and
        // 11.4, and storeamount counts boxes, so 25 tablets at 10 per box store 2.5.
        Columns c{{"code", "C-" + d.name}, {"medication", d.name}, {"producingarea", "产地"},
                  {"smallunit", d.smallunit}, {"bigunit", d.bigunit}, {"standard", d.standard},
                  {"bigprice", d.bigprice}, {"costprice", d.bigprice * 0.8}, {"tebiejia", d.bigprice * 0.9},
                  {"tebiejia2", d.bigprice * 0.95}, {"storeamount", double(smallamount) / d.standard},
                  {"smallamount", smallamount}, {"saleamount", saleamount}, {"alarm", d.alarm}, {"pihao", d.pihao},
                  {"type", "类别"}, {"xiaoqi", d.xiaoqi}};
        // Warehouse tables, whose names end in "ku", get no admin column; pharmacy tables such as
        // xiyaofang do.
        if (!table.endsWith(QLatin1String("ku")))
            c.push_back({"admin", d.admin});
        insert(table, c);
    }

    // One line of a warehouse transfer document; the line's prices are
    // those of the drug plus one.
    void transfer(const QString& document, int line, const QString& pharmacy, const Drug& d, double storenum,
                  int unittype, const QString& status = QStringLiteral("未核"),
                  const QString& issued = QStringLiteral("2026-03-01 10:00:00"), bool returned = false)
    {
        // At the default 12 the line costs 13, its cost price is 10.4 and its special prices are
        // 11.7 and 12.35; the code "C-" plus the name is the same as in the drug's stock row.
        const double price = d.bigprice + 1;
        insert("chukujilu", {{"chukudanhao1", document}, {"chukudanhao2", line}, {"qiuhuodanwei", pharmacy},
                             {"yaokuname", "西药库"}, {"operator", "蒋立军"}, {"chukuriqi", issued}, {"status", status},
                             {"tuiku", returned ? 1 : 0}, {"admin", d.admin}, {"code", "C-" + d.name},
                             {"medication", d.name}, {"pihao", d.pihao}, {"producingarea", "产地"},
                             {"bigunit", d.bigunit}, {"smallunit", d.smallunit}, {"standard", d.standard},
                             {"storenum", storenum}, {"unittype", unittype}, {"medicationprice", price},
                             {"costprice", price * 0.8}, {"bigprice", price}, {"tebiejia", price * 0.9},
                             {"tebiejia2", price * 0.95}, {"alarm", 20}, {"type", "类别"}, {"xiaoqi", "2028-01-31"}});
    }

    // One line of a supplies document for the Western pharmacy.
    void supplies(const QString& document, int line, const QString& name, const QString& model, int standard,
                  double storenum, const QString& status = QStringLiteral("未核"))
    {
        // The receiving pharmacy, the prices and the type are fixed; only the document, line,
        // item, model, pack size, amount and status vary.
        insert("weicaioutlog", {{"chukudanhao1", document}, {"chukudanhao2", line}, {"qiuhuodanwei", "西药房"},
                                {"operator", "曹文"}, {"code", "W-" + name}, {"name", name}, {"model", model},
                                {"producingarea", "威高"}, {"smallunit", "支"}, {"bigunit", "盒"},
                                {"standard", standard}, {"outprice", 45.0}, {"pifajia", 38.0}, {"bigprice", 45.0},
                                {"storenum", storenum}, {"alarm", 5}, {"tebiejia", 41.0}, {"tebiejia2", 43.0},
                                {"chukuriqi", "2026-03-01 09:00:00"}, {"tuiku", 0}, {"type", "卫生材料"},
                                {"status", status}});
    }

    void plan(const QString& drug, const QString& pharmacy, const QString& status, const QString& time1,
              const QString& time2 = QString())
    {
        // An empty time2 is written as NULL and any other value is quoted; the amount is always 10
        // and the unit always the box.
        c_.execute(QStringLiteral("insert into yaofangjihua (medication, amount, bigunit, time1, time2, status, yaofang) "
                                  "values ('%1', 10, '盒', '%2', %3, '%4', '%5')")
                       .arg(drug, time1, time2.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + time2 + QLatin1Char('\''),
                            status, pharmacy));
    }

    QString value(const QString& sql) { return c_.scalar(sql).toString(); }
    int number(const QString& sql) { return c_.scalar(sql).toInt(); }
    // Rows of a statement as "a|b|c".
    QStringList rows(const QString& sql)
    {
        QStringList out;
        // A NULL cell prints as empty text, the same as an empty string.
        for (const auto& row : c_.query(sql).rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << v.toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    QStringList snapshot()
    {
        return tableSnapshot(c_, {"xiyaofang", "zhongyaofang", "xiyaoku", "zhongyaoku", "taizhang", "chukujilu",
                                  "weicaioutlog", "xiyaofangbaosuntuiku", "yaofangjihua"});
    }

private:
    Connection& c_;
};

// A tab of the stock control on its own database, with the statement trace.
template <typename Tab>
struct StockDesk {
    // rows is initialised from db, which only works because db is declared first; tab is destroyed
    // before the database it uses.
    TestDatabase db;
    Session session;
    std::unique_ptr<Tab> tab;
    StockRows rows{db.connection()};
    QStringList trace;

    explicit StockDesk(bool admin = false, const QString& user = QString())
    {
        session.connection = &db.connection();
        session.AdminRestriction = admin;
        session.CurrentUserName = user;
        // Written before any tab exists, so the settings row is already there when a tab is built.
        db.connection().execute(QStringLiteral("insert into queryset (tongjishi, tongjifen, yaofangbaosun) values (8, 0, 0)"));
        QObject::connect(&db.connection(), &Connection::statementSent, [this](const QString& sql) { trace << sql; });
    }

    template <typename T>
    T* find(const char* name) const
    {
        // The template keyword is needed because tab's type depends on Tab; a missing control
        // stops the whole run instead of failing only the one test.
        T* w = tab->template findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no control %s on the tab", name);
        return w;
    }

    // A signature list holding one name, chosen (or nobody).
    void sign(const char* list, const QString& who)
    {
        auto* box = find<QComboBox>(list);
        // Clearing first leaves exactly one entry, or none when who is empty, so the list's
        // current text is the signature.
        box->clear();
        if (!who.isEmpty()) {
            box->addItem(who);
            box->setCurrentIndex(0);
        }
    }
};
