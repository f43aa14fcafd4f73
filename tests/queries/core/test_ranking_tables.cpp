// The rankings' working tables: made by the start-up, keeping their rows
// from one start to the next, and refilled a thousand rows an insert.

#include "TestDatabase.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/SchemaUpgrade.h"
#include "queries/core/Ranking.h"

#include <QtTest>

class RankingTablesTest : public QObject {
    Q_OBJECT
private slots:
    void refilledAThousandRowsAnInsert();
};

void RankingTablesTest::refilledAThousandRowsAnInsert()
{
    TestDatabase db;
    Connection& c = db.connection();
    EnsureRankingTables(c);
    QStringList rows;
    for (int i = 0; i < 2001; ++i)
        rows << QStringLiteral("('药%1','盒',%1)").arg(i);
    rows << QStringLiteral("('O''Neil''s','片',7)");
    c.execute("insert into kaidanchaxun values" + rows.join(','));
    // A second start leaves the last ranking as it was.
    EnsureRankingTables(c);
    QCOMPARE(c.scalar("select count(*) from kaidanchaxun").toInt(), 2002);

    Dataset drugs(c);
    drugs.setSql("select medication, unit, totalamount from kaidanchaxun");
    drugs.open();
    c.execute("insert into kaidanchaxun values ('旧', '盒', 1)");
    QStringList sent;
    QObject::connect(&c, &Connection::statementSent, [&](const QString& s) { sent << s; });
    DrugRanking::fill(c, drugs);

    QCOMPARE(sent.filter(QRegularExpression("^insert into kaidanchaxun values")).size(), 3);
    QCOMPARE(c.scalar("select count(*) from kaidanchaxun").toInt(), 2002);
    QCOMPARE(c.scalar("select totalamount from kaidanchaxun where medication='O''Neil''s'").toInt(), 7);
    QCOMPARE(c.scalar("select count(*) from kaidanchaxun where medication='旧'").toInt(), 0);
}

QTEST_GUILESS_MAIN(RankingTablesTest)
#include "test_ranking_tables.moc"
