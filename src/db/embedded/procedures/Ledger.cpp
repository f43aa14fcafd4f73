// The ledger's start: YPTaiZhang writes the opening row of every stock row of
// one pharmacy, so that each drug's ledger begins with the stock on hand.

#include "PharmacyStock.h"
#include "Procedures.h"

#include "db/Clock.h"

namespace {

const QString kOpening = QStringLiteral("期初");

// YPTaiZhang @Flag: one opening row per stock row ("期初", nothing before,
// the stock on hand stored and remaining), in one transaction. A pharmacy
// that has its opening rows already gets none twice; the herbal ledger may
// carry either of the herbal pharmacy's names.
void openLedger(EmbeddedBackend& db, const QVariantList& args)
{
    const PharmacyStock::Side side = PharmacyStock::sideOf(QStringLiteral("YPTaiZhang"), args[0]);
    const QString types = Pharmacy::nameList(side.kind);
    db.inTransaction([&] {
        const ResultSet opened = db.run(QStringLiteral("select 1 from taizhang where text=? and type in ") + types
                                            + QStringLiteral(" limit 1"),
                                        {kOpening});
        if (!opened.rows.isEmpty())
            return;
        db.run(QStringLiteral("insert into taizhang (code, medication, bigunit, smallunit, standard, "
                              "bigprice, costprice, tebiejia, tebiejia2, newbigprice, newcostprice, newtebiejia, "
                              "newtebiejia2, serialnumber, datetime, text, stockpile, store, remain, type, admin) "
                              "select code, medication, bigunit, smallunit, standard, "
                              "bigprice, costprice, tebiejia, tebiejia2, bigprice, costprice, tebiejia, tebiejia2, "
                              "'', ?, ?, 0, coalesce(smallamount,0)-coalesce(saleamount,0), "
                              "coalesce(smallamount,0)-coalesce(saleamount,0), ?, coalesce(admin,'') from ")
                   + side.stockTable() + QStringLiteral(" order by rowid"),
               {Clock::now(), kOpening, side.name()});
    });
}

} // namespace

void Procedures::registerLedger(EmbeddedBackend& db)
{
    db.registerProcedure(QStringLiteral("YPTaiZhang"), {{"@Flag", ProcParam::Int}}, openLedger);
}
