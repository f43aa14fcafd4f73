// Dispensing a charged outpatient prescription and taking a dispensed one
// back. The client only checks and signs; the stock movements, the status
// changes and the ledger are the database procedures' work.

#include "OutpatientTab.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/Session.h"
#include "db/Sql.h"
#include "dispensing/StockCheck.h"
#include "domain/Status.h"
#include "ui/Messages.h"

#include <QComboBox>
#include <QPushButton>

namespace {

// The queue row a dispensing or return acts on, read once when the button is
// pressed.
struct SelectedPrescription {
    QString serialnumber;
    QVariant number;
    QString item;
    QVariant unitprice;
    QString name;

    PharmacyKind kind() const
    {
        return item == Pharmacy::chargeItem(PharmacyKind::Western) ? PharmacyKind::Western : PharmacyKind::Herbal;
    }
};

SelectedPrescription selected(const Dataset& queue)
{
    return {queue.text(QStringLiteral("serialnumber")), queue.value(QStringLiteral("number")),
            queue.text(QStringLiteral("item")), queue.value(QStringLiteral("unitprice")),
            queue.text(QStringLiteral("name"))};
}

// The prescription number as the return statement writes it, unquoted: a
// whole number, else (a number the charging side wrote otherwise) quoted
// text, so that nothing typed elsewhere runs as part of the statement.
QString numberLiteral(const QVariant& number)
{
    bool whole = false;
    const int n = number.toString().trimmed().toInt(&whole);
    return whole ? QString::number(n) : Sql::quoted(number.toString());
}

} // namespace

void OutpatientTab::BitBtn17Click()
{
    if (!ADOQuery10->isOpen() || ADOQuery10->isEmpty())
        return;
    const Session::Busy busy(session_);
    try {
        // The prescription chosen when the button was pressed is the one
        // dispensed, whatever the pharmacist answers below.
        const SelectedPrescription p = selected(*ADOQuery10);
        if (signaturesMissing()) {
            Messages::info(QStringLiteral("请签字！"));
            return;
        }
        if (!Messages::ask(QStringLiteral("确定要发药吗？")))
            return;
        Connection& db = session_.db();

        // Another seat may have dispensed or changed it since the queue was read.
        const ResultSet header = db.query(QStringLiteral("select * from todaybalancedetail where serialnumber='")
                                          + Sql::text(p.serialnumber) + QStringLiteral("' and number='")
                                          + Sql::text(p.number.toString()) + QLatin1Char('\''));
        const int status = header.columnIndex(QStringLiteral("status"));
        if (header.rows.isEmpty() || status < 0 || header.rows.first().at(status).toString() != Status::charged()) {
            Messages::info(Status::notDispensable());
            RefreshOutpatientQueue();
            return;
        }

        ADOQuery11->close();
        ADOQuery11->open();
        if (ADOQuery11->isEmpty()) {
            Messages::info(QStringLiteral("处方明细中无药品！不能发药。"));
            return;
        }
        const StockFindings found =
            StockCheck(session_, p.kind(), StockRules::outpatient()).run(dispenseLines(*ADOQuery11));
        Messages::infoEach(found.notices);
        if (!found.dispensable)
            return;

        // A second click cannot start a second dispensing while this one runs.
        BitBtn17->setEnabled(false);
        const QString procedure = session_.AdminRestriction ? QStringLiteral("MZHFAYAOFG") : QStringLiteral("MZHFAYAO");
        if (!db.procedureExists(procedure)) {
            Messages::warn(QStringLiteral("数据库程序不存在，暂时不能门诊发药。\n\n请联系系统服务提供商!"),
                           QStringLiteral("系统提示"));
            BitBtn17->setEnabled(true);
            return;
        }
        db.callProcedure(procedure,
                         {{QStringLiteral("@Flag"), ProcParam::Int, 0, Pharmacy::flag(p.kind())},
                          {QStringLiteral("@SerialNumber"), ProcParam::Char, 50, p.serialnumber},
                          {QStringLiteral("@Number"), ProcParam::SmallInt, 0, p.number.toInt()},
                          {QStringLiteral("@FayaoName"), ProcParam::Char, 10, ComboBox5->currentText()},
                          {QStringLiteral("@QuyaoName"), ProcParam::Char, 10, ComboBox6->currentText()}});
        emit actionDone(QStringLiteral("已发药：") + p.serialnumber + QLatin1Char(' ') + p.name);
        RefreshOutpatientQueue();
        BitBtn17->setEnabled(true);
    } catch (const DbError& e) {
        // Another seat dispensed it between the re-read and the call: the
        // procedure refused, nothing was dispensed here.
        showRefusal(e, Status::notDispensable(), BitBtn17);
    }
}

void OutpatientTab::BitBtn16Click()
{
    if (!ADOQuery10->isOpen() || ADOQuery10->isEmpty())
        return;
    const Session::Busy busy(session_);
    try {
        const SelectedPrescription p = selected(*ADOQuery10);
        Connection& db = session_.db();
        const ResultSet settings = db.query(QStringLiteral("select * from queryset"));
        const int tuiyao = settings.columnIndex(QStringLiteral("tuiyao"));
        if (!settings.rows.isEmpty() && tuiyao >= 0 && settings.rows.first().at(tuiyao).toInt() != 0) {
            Messages::info(QStringLiteral("退药功能被禁止！"));
            return;
        }
        if (signaturesMissing()) {
            Messages::info(QStringLiteral("请签字！"));
            return;
        }
        if (!Messages::ask(QStringLiteral("确定要进对该处方进行“退药”操作吗？如果确定请收回已经发出的药品。")))
            return;

        BitBtn16->setEnabled(false);
        // The plain procedure stands for both variants.
        if (!db.procedureExists(QStringLiteral("MZHTuiYao"))) {
            Messages::warn(QStringLiteral("数据库程序不存在，暂时不能退药。\n\n请联系系统服务提供商!"),
                           QStringLiteral("系统提示"));
            BitBtn16->setEnabled(true);
            return;
        }
        db.execute((session_.AdminRestriction ? QStringLiteral("Exec MZHTuiYaoFG ") : QStringLiteral("Exec MZHTuiYao "))
                   + QString::number(Pharmacy::flag(p.kind())) + QStringLiteral(",'") + Sql::text(p.serialnumber)
                   + QStringLiteral("',") + numberLiteral(p.number) + QStringLiteral(",'")
                   + Sql::text(ComboBox5->currentText()) + QStringLiteral("','") + Sql::text(ComboBox6->currentText())
                   + QStringLiteral("',") + Sql::number(p.unitprice.toDouble()));
        emit actionDone(QStringLiteral("已退药：") + p.serialnumber + QLatin1Char(' ') + p.name);
        BitBtn16->setEnabled(true);
        RefreshOutpatientQueue();
    } catch (const DbError& e) {
        // Another seat returned it first: nothing was taken back here.
        showRefusal(e, Status::notReturnable(), BitBtn16);
    }
}

void OutpatientTab::showRefusal(const DbError& error, const QString& refusal, QPushButton* button)
{
    if (!error.message().contains(refusal)) {
        Messages::databaseError(error);
        return;
    }
    button->setEnabled(true);
    Messages::info(refusal);
    RefreshOutpatientQueue();
}
