// Dispensing a charged outpatient prescription and taking a dispensed one
// back. The client only checks and signs; the stock movements, the status
// changes and the ledger are the database procedures' work.

#include "OutpatientTab.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/Session.h"
#include "dispensing/Dispensing.h"
#include "dispensing/OutpatientCounter.h"
#include "dispensing/StockCheck.h"
#include "domain/Status.h"
#include "ui/Messages.h"

#include <QPushButton>

OutpatientPrescription OutpatientTab::chosenPrescription() const
{
    return {ADOQuery10->text(QStringLiteral("serialnumber")), ADOQuery10->value(QStringLiteral("number")),
            ADOQuery10->text(QStringLiteral("item")), ADOQuery10->value(QStringLiteral("unitprice"))};
}

Signatures OutpatientTab::signatures() const
{
    return {signaturePair_->checker(), signaturePair_->fetcher()};
}

void OutpatientTab::BitBtn17Click()
{
    if (!ADOQuery10->isOpen() || ADOQuery10->isEmpty())
        return;
    const Session::Busy busy(session_);
    try {
        // The prescription chosen when the button was pressed is the one
        // dispensed, whatever the pharmacist answers below.
        const OutpatientPrescription p = chosenPrescription();
        const QString patient = ADOQuery10->text(QStringLiteral("name"));
        if (!signaturePair_->confirmSigned())
            return;
        if (!Messages::ask(QStringLiteral("确定要发药吗？")))
            return;
        Connection& db = session_.db();

        if (!OutpatientDispensing::stillWaiting(db, p)) {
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
        const QString procedure = OutpatientDispensing::procedure(session_);
        if (!db.procedureExists(procedure)) {
            Messages::warn(QStringLiteral("数据库程序不存在，暂时不能门诊发药。\n\n请联系系统服务提供商!"),
                           QStringLiteral("系统提示"));
            BitBtn17->setEnabled(true);
            return;
        }
        OutpatientDispensing::dispense(db, procedure, p, signatures());
        emit actionDone(QStringLiteral("已发药：") + p.serialnumber + QLatin1Char(' ') + patient);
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
        const OutpatientPrescription p = chosenPrescription();
        const QString patient = ADOQuery10->text(QStringLiteral("name"));
        Connection& db = session_.db();
        if (Dispensing::returnsForbidden(db)) {
            Messages::info(QStringLiteral("退药功能被禁止！"));
            return;
        }
        if (!signaturePair_->confirmSigned())
            return;
        if (!Messages::ask(QStringLiteral("确定要进对该处方进行“退药”操作吗？如果确定请收回已经发出的药品。")))
            return;

        BitBtn16->setEnabled(false);
        if (!OutpatientReturn::procedureInstalled(db)) {
            Messages::warn(QStringLiteral("数据库程序不存在，暂时不能退药。\n\n请联系系统服务提供商!"),
                           QStringLiteral("系统提示"));
            BitBtn16->setEnabled(true);
            return;
        }
        OutpatientReturn::returnPrescription(db, session_, p, signatures());
        emit actionDone(QStringLiteral("已退药：") + p.serialnumber + QLatin1Char(' ') + patient);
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
