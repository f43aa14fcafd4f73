// The pharmacy's own charging window on the hospital-sized database: its
// working tables made at start-up, opening it (lists, settlement check,
// serial number over the day's patients), one
// keystroke in the search box over the whole Western stock, and submitting a
// patient of three drugs into the day tables.

#include "Bench.h"

#include "charging/THJForm.h"
#include "db/Connection.h"
#include "db/SchemaUpgrade.h"
#include "db/Session.h"
#include "db/embedded/EmbeddedBackend.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <memory>

namespace {

// The window on screen and active, as at the counter, so that entering and
// leaving its fields runs their handlers.
std::unique_ptr<THJForm> openWindow(Session& session)
{
    auto form = std::make_unique<THJForm>(session);
    form->show();
    for (int i = 0; i < 200 && QApplication::activeWindow() != form.get(); ++i) {
        form->activateWindow();
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    if (QApplication::activeWindow() != form.get())
        throw DbError(QStringLiteral("the charging window did not become active"));
    return form;
}

void type(QComboBox* box, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(box->lineEdit(), &press);
    }
}

} // namespace

void benchCharging(Connection& conn, Session& session, int runs)
{
    conn.execute(QStringLiteral("insert into yishi (doctor, section, popedom) values ('医师', '内科', 1)"));
    conn.execute(QStringLiteral("insert into jiesuan (jiesuanfangshi) values ('自费')"));
    conn.execute(QStringLiteral("insert into section (section) values ('内科')"));
    for (const char* kind : {"西药处方", "草药处方", "自定义项", "标准代码"})
        conn.execute(QStringLiteral("insert into huajiaxuanze (item) values ('%1')").arg(QString::fromUtf8(kind)));
    const qlonglong day = count(static_cast<EmbeddedBackend&>(conn.backend()),
                                QStringLiteral("select count(*) from todaydata"));

    // The working tables come with the start-up, as its last step.
    report("start: charging working tables", day, timeOnce([&] { EnsureChargingWorkingTables(conn); }));
    report("charging window: first opening", day, timeOnce([&] { openWindow(session)->close(); }));
    report("charging window: opening", day, timeMedian(runs, [&] { openWindow(session)->close(); }));

    // The questions are answered Yes; everything else goes to the run's own responder.
    const Messages::Responder previous = Messages::currentResponder();
    Messages::setResponder([previous](const Messages::Message& m) {
        return m.kind == Messages::Kind::Question ? int(Messages::Yes) : previous(m);
    });
    QVector<Timing> keystroke, submission;
    for (int run = 0; run < runs; ++run) {
        auto form = openWindow(session);
        auto* med = child<QComboBox>(*form, "CBoxMed");
        child<QLineEdit>(*form, "Edit1")->setText(QStringLiteral("患者"));
        child<QComboBox>(*form, "CBoxItem")->setFocus();
        med->setFocus();
        keystroke << timeOnce([&] { type(med, QStringLiteral("x")); });
        child<QLineEdit>(*form, "Edit2")->setFocus();
        for (int drug = 0; drug < 3; ++drug) {
            med->setFocus();
            type(med, QStringLiteral("xy%1").arg(run * 3 + drug, 4, 10, QLatin1Char('0')));
            child<QLineEdit>(*form, "Edit2")->setFocus();
            child<QPushButton>(*form, "BtnOK")->click();
        }
        const QString serial = form->serialNumber();
        submission << timeOnce([&] { child<QPushButton>(*form, "BtnPut")->click(); });
        expectDone(count(static_cast<EmbeddedBackend&>(conn.backend()),
                         QStringLiteral("select count(*) from todayrecipe where serialnumber=?"), {serial})
                       == 3,
                   QStringLiteral("the charging submission"));
    }
    Messages::setResponder(previous);
    report("charging window: search keystroke, Western stock", count(static_cast<EmbeddedBackend&>(conn.backend()),
                                                                      QStringLiteral("select count(*) from xiyaofang")),
           median(keystroke));
    report("charging window: submit a patient of 3 drugs", 3, median(submission));
}
