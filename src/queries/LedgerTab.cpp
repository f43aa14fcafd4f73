#include "LedgerTab.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Session.h"
#include "db/Sql.h"
#include "ui/DataChart.h"
#include "ui/DataGrid.h"
#include "ui/GridPrinter.h"
#include "ui/Messages.h"
#include "ui/Named.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kIssue = QStringLiteral("药房发药");
const QString kReturn = QStringLiteral("药房退药");

} // namespace

LedgerTab::LedgerTab(Session& session, QWidget* parent) : PharmacyPage(session, QStringLiteral("TabSheet9"), parent)
{
    ADOQuerytaizhang = named(new Dataset(session_.db(), this), "ADOQuerytaizhang");
    ADOQuerytaizhang->setCalculatedFields({QStringLiteral("no"), QStringLiteral("name")},
                                          [this](Dataset::Row& row) { ADOQuerytaizhangCalcFields(row); });
    PrintDBGridEhtaizhang = named(new GridPrinter(this), "PrintDBGridEhtaizhang");
    buildControls();
}

void LedgerTab::buildControls()
{
    auto* pharmacyBox = named(new QGroupBox(QStringLiteral("药房选择"), this), "GroupBox37");
    auto* pharmacyLayout = new QVBoxLayout(pharmacyBox);
    RadioButton46 = named(new QRadioButton(QStringLiteral("西药房"), pharmacyBox), "RadioButton46");
    RadioButton50 = named(new QRadioButton(QStringLiteral("中药房"), pharmacyBox), "RadioButton50");
    RadioButton46->setChecked(true);
    pharmacyLayout->addWidget(RadioButton46);
    pharmacyLayout->addWidget(RadioButton50);

    DateTimePicker14 = named(new QDateTimeEdit(this), "DateTimePicker14");
    DateTimePicker15 = named(new QDateTimeEdit(this), "DateTimePicker15");
    for (QDateTimeEdit* picker : {DateTimePicker14, DateTimePicker15}) {
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        picker->setCalendarPopup(true);
    }
    ComboBoxindex = named(new QComboBox(this), "ComboBoxindex");
    ComboBoxindex->setEditable(true);
    ComboBoxindex->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxindex->setMinimumWidth(160);
    ComboBoxindex->setMaxVisibleItems(20);
    ComboBoxindex->installEventFilter(this);
    ComboBoxindex->lineEdit()->installEventFilter(this);

    BitBtn35 = named(new QPushButton(QStringLiteral("查询(&Q)"), this), "BitBtn35");
    BitBtn36 = named(new QPushButton(QStringLiteral("打印(&P)"), this), "BitBtn36");
    BitBtn37 = named(new QPushButton(QStringLiteral("关闭(&X)"), this), "BitBtn37");
    Label33 = named(new QLabel(this), "Label33");

    auto* choice = new QGridLayout;
    choice->addWidget(named(new QLabel(QStringLiteral("发生时间自"), this), "Label31"), 0, 0);
    choice->addWidget(DateTimePicker14, 0, 1);
    choice->addWidget(named(new QLabel(QStringLiteral("至"), this), "Label32"), 0, 2);
    choice->addWidget(DateTimePicker15, 0, 3);
    choice->addWidget(named(new QLabel(QStringLiteral("药品名称"), this), "Label34"), 1, 0);
    choice->addWidget(ComboBoxindex, 1, 1, 1, 3);
    auto* buttons = new QGridLayout;
    buttons->addWidget(BitBtn35, 0, 0);
    buttons->addWidget(BitBtn36, 0, 1);
    buttons->addWidget(BitBtn37, 1, 0);
    auto* panel = new QHBoxLayout;
    panel->addWidget(pharmacyBox);
    panel->addLayout(choice);
    panel->addLayout(buttons);
    panel->addWidget(Label33);
    panel->addStretch();

    auto* resultBox = named(new QGroupBox(QStringLiteral("查询结果"), this), "GroupBox38");
    auto* resultLayout = new QVBoxLayout(resultBox);
    DBGridEh13 = named(new DataGrid(resultBox), "DBGridEh13");
    DBGridEh13->setDataset(ADOQuerytaizhang);
    const Qt::Alignment c = Qt::AlignCenter;
    DBGridEh13->setColumns({
        {.field = QStringLiteral("no"), .caption = QStringLiteral("序号"), .width = 36, .alignment = c},
        {.field = QStringLiteral("medication"), .caption = QStringLiteral("药品名称"), .width = 110},
        {.field = QStringLiteral("bigunit"), .caption = QStringLiteral("大零单位"), .width = 50, .alignment = c},
        {.field = QStringLiteral("smallunit"), .caption = QStringLiteral("小零单位"), .width = 50, .alignment = c},
        {.field = QStringLiteral("standard"), .caption = QStringLiteral("包装规格"), .width = 50, .alignment = c},
        {.field = QStringLiteral("bigprice"), .caption = QStringLiteral("前期大零价"), .width = 62,
         .displayFormat = QStringLiteral("0.00")},
        {.field = QStringLiteral("newbigprice"), .caption = QStringLiteral("本次大零价"), .width = 62,
         .displayFormat = QStringLiteral("0.00")},
        {.field = QStringLiteral("stockpile"), .caption = QStringLiteral("前期余"), .width = 50},
        {.field = QStringLiteral("store"), .caption = QStringLiteral("本次存入"), .width = 50},
        {.field = QStringLiteral("remain"), .caption = QStringLiteral("本期余"), .width = 50},
        {.field = QStringLiteral("serialnumber"), .caption = QStringLiteral("单据号"), .width = 90},
        {.field = QStringLiteral("name"), .caption = QStringLiteral("姓名"), .width = 56},
        {.field = QStringLiteral("text"), .caption = QStringLiteral("发生类型"), .width = 62},
        {.field = QStringLiteral("datetime"), .caption = QStringLiteral("发生时间"), .width = 120},
        {.field = QStringLiteral("type"), .caption = QStringLiteral("类型"), .width = 50},
    });
    // The stock of the chosen drug over time, under its rows: beside them
    // the ledger's many columns would leave the line no room.
    auto* split = new QSplitter(Qt::Vertical, resultBox);
    split->addWidget(DBGridEh13);
    ChartTaizhang = named(new DataChart(QStringLiteral("本期余变化"), split), "ChartTaizhang");
    ChartTaizhang->showLine(ADOQuerytaizhang, QStringLiteral("datetime"), QStringLiteral("remain"),
                            QStringLiteral("本期余"));
    ChartTaizhang->setMinimumHeight(170);
    split->addWidget(ChartTaizhang);
    split->setChildrenCollapsible(false);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    resultLayout->addWidget(split);
    PrintDBGridEhtaizhang->setGrid(DBGridEh13);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panel);
    layout->addWidget(resultBox, 1);

    connect(ComboBoxindex, &QComboBox::editTextChanged, this, &LedgerTab::ComboBoxindexChange);
    connect(BitBtn35, &QPushButton::clicked, this, &LedgerTab::BitBtn35Click);
    connect(BitBtn36, &QPushButton::clicked, this, &LedgerTab::BitBtn36Click);
    closesWindow(BitBtn37);
}

void LedgerTab::applyDateDefaults(const QDateTime& now)
{
    DateTimePicker14->setDate(now.date().addDays(-30));
    DateTimePicker15->setDate(now.date());
}

void LedgerTab::showEvent(QShowEvent* event)
{
    PharmacyPage::showEvent(event);
    // Choosing the tab shows it; the window coming back from the task bar does not count.
    if (!event->spontaneous())
        TabSheet9Show();
}

bool LedgerTab::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BitBtn35->setFocus();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == ComboBoxindex->lineEdit()) {
        ComboBoxindexExit();
    }
    return PharmacyPage::eventFilter(watched, event);
}

void LedgerTab::TabSheet9Show()
{
    try {
        ADOQuerytaizhang->close();
        Label33->setText(QStringLiteral("注：表中药品数\r\n量相应单位为\r\n小零单位。"));
        ComboBoxindex->setFocus();
        Connection& db = session_.db();
        // One row answers whether a pharmacy's ledger has begun.
        if (db.query(QStringLiteral("select top 1 * from taizhang where type=") + Sql::quoted(Pharmacy::name(PharmacyKind::Western)))
                .rows.isEmpty()
            && !startLedger(PharmacyKind::Western))
            return;
        if (db.query(QStringLiteral("select top 1 * from taizhang where (type='草药房' or type='中药房')")).rows.isEmpty())
            startLedger(PharmacyKind::Herbal);
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

bool LedgerTab::startLedger(PharmacyKind kind)
{
    Connection& db = session_.db();
    // The procedure is looked up before the stock is folded: without it
    // nothing is written.
    if (!db.procedureExists(QStringLiteral("YPTaiZhang"))) {
        Messages::warn(QStringLiteral("数据库程序不存在，暂时不能进行台帐查询。\n\n请联系系统服务提供商!"),
                       QStringLiteral("系统提示"));
        return false;
    }
    // The stock on hand and the opening rows that record it change together.
    Connection::Transaction t(db);
    db.execute(QStringLiteral("update ") + Pharmacy::stockTable(kind)
               + QStringLiteral(" set smallamount=smallamount-saleamount,saleamount=0"));
    db.execute(QStringLiteral("Exec YPTaiZhang ") + QString::number(Pharmacy::flag(kind)));
    t.commit();
    return true;
}

void LedgerTab::setSearchText(const QString& text)
{
    const QSignalBlocker block(ComboBoxindex);
    ComboBoxindex->setEditText(text);
    ComboBoxindex->lineEdit()->setCursorPosition(text.size());
}

void LedgerTab::ComboBoxindexChange(const QString& text)
{
    if (text.isEmpty())
        return;
    try {
        if (text.endsWith(QLatin1Char(' ')) && ComboBoxindex->count() > 0) {
            setSearchText(ComboBoxindex->itemText(0));
            return;
        }
        const ResultSet rs = session_.db().query(
            QStringLiteral("select distinct medication from taizhang where code like '%") + Sql::text(text)
            + QStringLiteral("%'"));
        if (rs.rows.isEmpty())
            return;
        {
            const QSignalBlocker block(ComboBoxindex);
            ComboBoxindex->clear();
            if (rs.rows.size() > 1) {
                for (const auto& row : rs.rows)
                    ComboBoxindex->addItem(row.first().toString());
                ComboBoxindex->model()->sort(0);
            }
        }
        setSearchText(rs.rows.size() == 1 ? rs.rows.first().first().toString() : text);
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void LedgerTab::ComboBoxindexExit()
{
    try {
        const ResultSet rs = session_.db().query(QStringLiteral("select top 1 * from taizhang where medication ='")
                                                 + Sql::text(ComboBoxindex->currentText()) + QLatin1Char('\''));
        if (rs.rows.isEmpty() && ComboBoxindex->count() > 0)
            setSearchText(ComboBoxindex->itemText(0));
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void LedgerTab::BitBtn35Click()
{
    try {
        ADOQuerytaizhang->close();
        ADOQuerytaizhang->setSql(QStringLiteral("select * from taizhang"));
        const QString drug = ComboBoxindex->currentText();
        if (drug.isEmpty())
            return;
        if (DateTimePicker14->dateTime() > DateTimePicker15->dateTime()) {
            const QDateTime start = DateTimePicker14->dateTime();
            DateTimePicker14->setDateTime(DateTimePicker15->dateTime());
            DateTimePicker15->setDateTime(start);
        }
        QStringList condition{
            QStringLiteral("where medication ='") + Sql::text(drug) + QLatin1Char('\''),
            QStringLiteral("and datetime between '") + DateTimePicker14->date().toString(QStringLiteral("yyyy-MM-dd"))
                + QStringLiteral(" 00:00:00' and '") + DateTimePicker15->date().toString(QStringLiteral("yyyy-MM-dd"))
                + QStringLiteral(" 23:59:59'")};
        // The setting itself, not the login's restriction: without a login
        // the rows without an administering pharmacist are listed.
        const QVariant admin = session_.db().scalar(QStringLiteral("select yaofangadmin from queryset"));
        if (admin.isValid() && admin.toInt() != 0)
            condition << QStringLiteral(" and admin='") + Sql::text(session_.CurrentUserName) + QLatin1Char('\'');
        condition << QStringLiteral(" and type=")
                + Sql::quoted(Pharmacy::name(RadioButton46->isChecked() ? PharmacyKind::Western : PharmacyKind::Herbal));
        readPatientNames(condition.join(QLatin1Char('\n')));
        for (const QString& line : std::as_const(condition))
            ADOQuerytaizhang->addLine(line);
        ADOQuerytaizhang->addLine(QStringLiteral("order by id,datetime"));
        ADOQuerytaizhang->open();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void LedgerTab::readPatientNames(const QString& ledgerCondition)
{
    names_.clear();
    QStringList serials;
    const ResultSet movements = session_.db().query(
        QStringLiteral("select distinct serialnumber from taizhang\n") + ledgerCondition + QStringLiteral("\nand (text=")
        + Sql::quoted(kIssue) + QStringLiteral(" or text=") + Sql::quoted(kReturn) + QStringLiteral(")"));
    for (const auto& row : movements.rows)
        if (!row[0].isNull())
            serials << Sql::quoted(row[0].toString());
    // A settled charge names the patient; a charge of today is still in the
    // day table. Each serial number takes its first row's name.
    constexpr int kPerStatement = 200;
    for (int from = 0; from < serials.size(); from += kPerStatement) {
        const QString in = QStringLiteral(" where serialnumber in (") + serials.mid(from, kPerStatement).join(QLatin1Char(','))
            + QLatin1Char(')');
        QHash<QString, QString> today;
        for (const auto& [table, into] : {std::pair{QStringLiteral("balancedetail"), &names_},
                                          std::pair{QStringLiteral("todaybalancedetail"), &today}}) {
            const ResultSet rs = session_.db().query(QStringLiteral("select serialnumber, name from ") + table + in);
            for (const auto& row : rs.rows)
                if (!into->contains(row[0].toString()))
                    into->insert(row[0].toString(), row[1].toString());
        }
        for (auto it = today.cbegin(); it != today.cend(); ++it)
            if (!names_.contains(it.key()))
                names_.insert(it.key(), it.value());
    }
}

void LedgerTab::ADOQuerytaizhangCalcFields(Dataset::Row& row) const
{
    row.setValue(QStringLiteral("no"), row.index() + 1);
    const QString text = row.value(QStringLiteral("text")).toString();
    row.setValue(QStringLiteral("name"), text == kIssue || text == kReturn
                                             ? names_.value(row.value(QStringLiteral("serialnumber")).toString())
                                             : QString());
}

void LedgerTab::BitBtn36Click()
{
    PrintDBGridEhtaizhang->preview();
}
