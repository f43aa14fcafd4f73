#pragma once

// The charging window on a fresh embedded database with a small pharmacy:
// doctors, payment kinds, the four kinds of items, stock rows, custom and
// standard-coded charge items, and the working tables the start-up makes. The window is shown and active, so that
// moving the focus runs its enter and leave handlers as at the counter.

#include "MessageRecorder.h"
#include "TableSnapshot.h"
#include "TestDatabase.h"
#include "charging/THJForm.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/SchemaUpgrade.h"
#include "db/Session.h"
#include "db/Sql.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

struct Charging {
    TestDatabase db;
    Session session;
    std::unique_ptr<THJForm> form;
    THJForm* window = nullptr; // the window the helpers act on
    QStringList trace;

    explicit Charging(const QString& user = QStringLiteral("孙药师"), const QString& code = QStringLiteral("010"))
    {
        session.connection = &db.connection();
        session.CurrentUserName = user;
        session.CurrentUserCode = code;
        run("insert into queryset (tongjishi, tongjifen, pricestd, tuiyao) values (8, 0, 'price2', 0)");
        run("insert into yishi (doctor, section, popedom) values ('张医生', '内科', 1), ('李医生', '外科', 1), "
            "('药师甲', '西药房', 0)");
        run("insert into jiesuan (jiesuanfangshi) values ('现金'), ('医保')");
        run("insert into section (section) values ('内科'), ('西药房'), ('中药房'), ('检验科')");
        run("insert into huajiaxuanze (item) values ('西药处方'), ('草药处方'), ('自定义项'), ('标准代码')");
        run("insert into shoufei (code, py, item, price, unit, checkto, caiwu, times) values "
            "('ZCF', 'zcf', '诊查费', 3, '次', '内科', '诊查费', 1), "
            "('JRZS', 'jrzs', '肌肉注射', 2, '次', '内科', '治疗费', 2)");
        run("insert into stdcode (code, py, item, unit, price1, price2, price3, checkto, caiwu, times) values "
            "('250101001', 'xcg', '血常规', '次', 10, 12, 15, '检验科', '化验费', 1)");
        stock("xiyaofang", "AMX", "阿莫西林胶囊", "粒", "盒", 10, 10, 1000, 0, 1);
        stock("xiyaofang", "VC", "维生素C片", "片", "瓶", 100, 50, 1000, 0, 2);
        stock("zhongyaofang", "DG", "当归", "克", "千克", 10, 12, 1000, 0, 1);
        EnsureChargingWorkingTables(db.connection());
        QObject::connect(&db.connection(), &Connection::statementSent, [this](const QString& sql) { trace << sql; });
    }

    void run(const char* sql) { db.connection().execute(QString::fromUtf8(sql)); }
    QVariant value(const QString& sql) { return db.connection().scalar(sql); }
    int count(const QString& sql) { return static_cast<int>(db.connection().query(sql).rows.size()); }

    void stock(const char* table, const QString& code, const QString& drug, const QString& small, const QString& big,
               int standard, double bigprice, int smallamount, int saleamount, int times)
    {
        db.connection().execute(
            QStringLiteral("insert into %1 (code, medication, smallunit, bigunit, standard, bigprice, smallamount, "
                           "saleamount, times, pihao, type) values ('%2', '%3', '%4', '%5', %6, %7, %8, %9, %10, "
                           "'P1', '抗生素')")
                .arg(QLatin1String(table), Sql::text(code), Sql::text(drug), small, big)
                .arg(standard)
                .arg(Sql::number(bigprice))
                .arg(smallamount)
                .arg(saleamount)
                .arg(times));
    }

    THJForm& open()
    {
        form = std::make_unique<THJForm>(session);
        form->show();
        return attach(form.get());
    }
    // A window opened by the outpatient counter, once it is active.
    THJForm& attach(THJForm* shown)
    {
        window = shown;
        // A modal window opened from another may come up behind it for a moment.
        for (int i = 0; i < 100 && QApplication::activeWindow() != window; ++i) {
            window->activateWindow();
            QTest::qWait(10);
        }
        if (QApplication::activeWindow() != window)
            qFatal("the charging window did not become active");
        return *window;
    }

    template <typename T>
    T* w(const char* name) const
    {
        T* widget = window->findChild<T*>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s in the charging window", name);
        return widget;
    }
    Dataset* headers() const { return w<Dataset>("ADOQuery2"); }
    Dataset* lines() const { return w<Dataset>("ADOQuery3"); }

    void patient(const QString& name = QStringLiteral("王小明"))
    {
        w<QLineEdit>("Edit1")->setText(name);
    }

    // Chooses the kind in the kind list and enters the search box, as Tab
    // from the kind list does.
    void kind(const QString& kind)
    {
        auto* item = w<QComboBox>("CBoxItem");
        item->setFocus();
        item->setCurrentIndex(item->findText(kind));
        w<QComboBox>("CBoxMed")->setFocus();
    }

    // Types into the search box (already entered) and leaves it for the
    // quantity: the lookup of what the box then shows.
    void search(const QString& typed)
    {
        auto* med = w<QComboBox>("CBoxMed");
        if (!med->hasFocus())
            med->setFocus();
        QTest::keyClicks(med, typed);
    }
    void leaveSearch() { w<QLineEdit>("Edit2")->setFocus(); }

    // One addition: the item found by `typed`, `quantity` per dose, `doses`.
    void add(const QString& typed, int quantity, int doses = 1, const QString& price = QString())
    {
        search(typed);
        leaveSearch();
        w<QLineEdit>("Edit2")->setText(QString::number(quantity));
        if (w<QLineEdit>("Edit6")->isEnabled())
            w<QLineEdit>("Edit6")->setText(QString::number(doses));
        if (!price.isNull())
            w<QLineEdit>("Edit3")->setText(price);
        w<QPushButton>("BtnOK")->click();
        QCoreApplication::processEvents();
    }

    QStringList workingRows()
    {
        return tableSnapshot(db.connection(), {"tddatatemp", "tdbalancedetailtemp", "tdrecipetemp"});
    }
    QStringList dayRows()
    {
        return tableSnapshot(db.connection(), {"todaydata", "todaybalancedetail", "todayrecipe", "data",
                                               "balancedetail", "recipe", "jiezhangjilu"});
    }
    // In the window's database: header rows of its serial number as "number item amount unitprice totalprice".
    QStringList headerRows()
    {
        QStringList out;
        const ResultSet rs = session.connection->query(
            QStringLiteral("select number, item, amount, unitprice, totalprice, trueprice from tdbalancedetailtemp "
                           "where serialnumber='%1' order by number")
                .arg(window->serialNumber()));
        for (const auto& r : rs.rows)
            out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(r[0].toString(), r[1].toString(), r[2].toString(), Sql::number(r[3].toDouble()),
                            Sql::number(r[4].toDouble()), Sql::number(r[5].toDouble()));
        return out;
    }
    // Lines as "number medication amount unit unitprice price".
    QStringList lineRows()
    {
        QStringList out;
        const ResultSet rs = session.connection->query(
            QStringLiteral("select number, medication, amount, unit, unitprice, price from tdrecipetemp "
                           "where serialnumber='%1' order by number, medication")
                .arg(window->serialNumber()));
        for (const auto& r : rs.rows)
            out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(r[0].toString(), r[1].toString(), Sql::number(r[2].toDouble()), r[3].toString(),
                            Sql::number(r[4].toDouble()), Sql::number(r[5].toDouble()));
        return out;
    }
};
