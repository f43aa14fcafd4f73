#pragma once

#include <QString>

// The states of a prescription's header and lines, as every workstation of
// the hospital writes them into the charge and prescription tables.
namespace Status {
inline QString charged() { return QStringLiteral("已付"); }   // charged, waiting at the pharmacy
inline QString dispensed() { return QStringLiteral("已发"); } // dispensed
inline QString returned() { return QStringLiteral("已退"); }  // returned

// A status word as a statement writes it: '已付'.
inline QString literal(const QString& word) { return QStringLiteral("'") + word + QStringLiteral("'"); }
// The condition that a column holds a status word: "status='已付'".
inline QString is(const QString& column, const QString& word) { return column + QStringLiteral("=") + literal(word); }

// What a counter is told when the prescription it chose is no longer in the
// state its action needs: another workstation dispensed, returned or changed
// it first. The counter's own re-read and the procedures inside their
// transaction give the same text, and the counter refreshes its queue.
inline QString notDispensable()
{
    return QStringLiteral("该记录不能发药，可能已经被其他程序或操作人员改写，现在程序将强制刷新一次数据，刷新后请再查看。");
}
inline QString notReturnable()
{
    return QStringLiteral("该记录不能退药，可能已经被其他程序或操作人员改写，现在程序将强制刷新一次数据，刷新后请再查看。");
}
}

// The states of a warehouse transfer document (chukujilu, weicaioutlog) and
// of a pharmacy's transfer request to the warehouse (yaofangjihua), as the
// warehouse's workstations and the pharmacy's write them.
namespace Status {
inline QString transferUnchecked() { return QStringLiteral("未核"); } // issued, not yet checked by the pharmacy
inline QString transferChecked() { return QStringLiteral("已核"); }   // checked into the pharmacy's stock
inline QString requestWaiting() { return QStringLiteral("未处理"); }  // waiting for the warehouse
inline QString requestProcessed() { return QStringLiteral("已处理"); } // processed by the warehouse
}
