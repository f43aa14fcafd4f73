#include "RankingTab.h"

#include "db/Clock.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Session.h"
#include "db/Sql.h"
#include "domain/Status.h"
#include "ui/DataChart.h"
#include "ui/DataGrid.h"
#include "ui/GridPrinter.h"
#include "ui/Messages.h"
#include "ui/Named.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

const QString kDrugColumn = QStringLiteral("药品名称");

// Empties a ranking's working table and fills it with `rows` ("(…)" value
// lists) in one transaction, so that another workstation never reads a
// half-filled ranking; a statement takes up to the thousand rows SQL Server
// allows in one insert.
void refill(Connection& db, const QString& table, const QStringList& rows)
{
    Connection::Transaction t(db);
    db.execute(QStringLiteral("truncate table ") + table);
    for (qsizetype first = 0; first < rows.size(); first += 1000)
        db.execute(QStringLiteral("insert into ") + table + QStringLiteral(" values") + rows.mid(first, 1000).join(QLatin1Char(',')));
    t.commit();
}

} // namespace

RankingTab::RankingTab(Session& session, QWidget* parent) : PharmacyPage(session, QStringLiteral("TabSheet11"), parent)
{
    ADOQuery17 = named(new Dataset(session_.db(), this), "ADOQuery17");
    ADOQuery17->setCalculatedFields({QStringLiteral("unit"), QStringLiteral("totalamount")},
                                    [this](Dataset::Row& row) { ADOQuery17CalcFields(row); });
    ADOQuery19 = named(new Dataset(session_.db(), this), "ADOQuery19");
    ADOQuery22 = named(new Dataset(session_.db(), this), "ADOQuery22");
    ADOQuery22->setCalculatedFields({QStringLiteral("totalamount")},
                                    [this](Dataset::Row& row) { ADOQuery22CalcFields(row); });
    ADOQuery23 = named(new Dataset(session_.db(), this), "ADOQuery23");
    PrintDBGridEh7 = named(new GridPrinter(this), "PrintDBGridEh7");
    buildControls();
}

void RankingTab::buildControls()
{
    auto* controlBox = named(new QGroupBox(QStringLiteral("控制面板"), this), "GroupBox40");
    auto* controls = new QHBoxLayout(controlBox);
    DateTimePicker18 = named(new QDateTimeEdit(controlBox), "DateTimePicker18");
    DateTimePicker19 = named(new QDateTimeEdit(controlBox), "DateTimePicker19");
    for (QDateTimeEdit* picker : {DateTimePicker18, DateTimePicker19}) {
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        picker->setCalendarPopup(true);
    }
    ChkMedName = named(new QCheckBox(QStringLiteral("药品代码"), controlBox), "ChkMedName");
    ChkMedName->setChecked(true);
    EditMedName = named(new QLineEdit(controlBox), "EditMedName");
    BitBtn42 = named(new QPushButton(QStringLiteral("查询(&Q)"), controlBox), "BitBtn42");
    BitBtn43 = named(new QPushButton(QStringLiteral("打印"), controlBox), "BitBtn43");
    BitBtn43->setEnabled(false);
    controls->addWidget(named(new QLabel(QStringLiteral("时间段  自"), controlBox), "Label40"));
    controls->addWidget(DateTimePicker18);
    controls->addWidget(named(new QLabel(QStringLiteral("至"), controlBox), "Label41"));
    controls->addWidget(DateTimePicker19);
    controls->addWidget(ChkMedName);
    controls->addWidget(EditMedName, 1);
    controls->addWidget(BitBtn42);
    controls->addWidget(BitBtn43);

    const Qt::Alignment c = Qt::AlignCenter;
    auto* drugBox = named(new QGroupBox(QStringLiteral("开单药品"), this), "GroupBox41");
    auto* drugLayout = new QVBoxLayout(drugBox);
    DBGridEh14 = named(new DataGrid(drugBox), "DBGridEh14");
    DBGridEh14->setDataset(ADOQuery19);
    DBGridEh14->setColumns({{.field = kDrugColumn, .width = 250, .alignment = c},
                            {.field = QStringLiteral("单位"), .width = 60, .alignment = c},
                            {.field = QStringLiteral("开单数量"), .width = 80, .alignment = c}});
    // Each ranking's leaders as bars under its rows.
    auto* drugSplit = new QSplitter(Qt::Vertical, drugBox);
    drugSplit->addWidget(DBGridEh14);
    ChartDrugs = named(new DataChart(QStringLiteral("开单数量前 10 位药品"), drugSplit), "ChartDrugs");
    ChartDrugs->showRanking(ADOQuery19, kDrugColumn, QStringLiteral("开单数量"), 10);
    ChartDrugs->setMinimumHeight(280);
    drugSplit->addWidget(ChartDrugs);
    drugSplit->setChildrenCollapsible(false);
    drugLayout->addWidget(drugSplit);
    PrintDBGridEh7->setGrid(DBGridEh14);

    auto* doctorBox = named(new QGroupBox(QStringLiteral("开单医师"), this), "GroupBox42");
    auto* doctorLayout = new QVBoxLayout(doctorBox);
    DBGridEh15 = named(new DataGrid(doctorBox), "DBGridEh15");
    DBGridEh15->setDataset(ADOQuery23);
    DBGridEh15->setColumns({{.field = QStringLiteral("医师"), .width = 100, .alignment = c},
                            {.field = QStringLiteral("开单数量"), .width = 100, .alignment = c}});
    DBGridEh15->setStretchColumns(true);
    auto* doctorSplit = new QSplitter(Qt::Vertical, doctorBox);
    doctorSplit->addWidget(DBGridEh15);
    ChartDoctors = named(new DataChart(QStringLiteral("开单数量前 10 位医师"), doctorSplit), "ChartDoctors");
    ChartDoctors->showRanking(ADOQuery23, QStringLiteral("医师"), QStringLiteral("开单数量"), 10);
    ChartDoctors->setMinimumHeight(280);
    doctorSplit->addWidget(ChartDoctors);
    doctorSplit->setChildrenCollapsible(false);
    doctorLayout->addWidget(doctorSplit);

    auto* grids = new QHBoxLayout;
    grids->addWidget(drugBox, 3);
    grids->addWidget(doctorBox, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(controlBox);
    layout->addLayout(grids, 1);

    connect(ChkMedName, &QCheckBox::clicked, this, &RankingTab::ChkMedNameClick);
    connect(BitBtn42, &QPushButton::clicked, this, &RankingTab::BitBtn42Click);
    connect(BitBtn43, &QPushButton::clicked, this, &RankingTab::BitBtn43Click);
    connect(DBGridEh14->view(), &QTableView::clicked, this,
            [this](const QModelIndex& index) { DBGridEh14CellClick(index.row()); });
}

void RankingTab::showEvent(QShowEvent* event)
{
    PharmacyPage::showEvent(event);
    // Choosing the tab shows it; the window coming back from the task bar does not count.
    if (!event->spontaneous())
        TabSheet11Show();
}

void RankingTab::TabSheet11Show()
{
    try {
        Connection& db = session_.db();
        db.execute(QStringLiteral("if(not exists(select name from sysobjects where name='kaidanchaxun' and type='U'))\n"
                                  " create table kaidanchaxun(medication nvarchar(50),unit nchar(4),totalamount int)"));
        db.execute(QStringLiteral("if(not exists(select name from sysobjects where name='yishipaihang' and type='U'))\n"
                                  " create table yishipaihang(doctor nvarchar(10),totalamount int)"));
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
    const QDate today = Clock::now().date();
    DateTimePicker18->setDate(today.addDays(-30));
    DateTimePicker19->setDate(today);
    BitBtn43->setEnabled(false);
}

void RankingTab::ChkMedNameClick()
{
    EditMedName->clear();
    EditMedName->setEnabled(ChkMedName->isChecked());
}

QString RankingTab::rangeStart() const
{
    return DateTimePicker18->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

QString RankingTab::rangeEnd() const
{
    return DateTimePicker19->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
}

void RankingTab::BitBtn42Click()
{
    BitBtn42->setEnabled(false);
    try {
        if (DateTimePicker18->date() > DateTimePicker19->date()) {
            const QDate start = DateTimePicker18->date();
            DateTimePicker18->setDate(DateTimePicker19->date());
            DateTimePicker19->setDate(start);
        }
        const QString S = rangeStart(), E = rangeEnd();
        const QString range = QStringLiteral(" and (time between '") + S + QStringLiteral("' and '") + E
            + QStringLiteral("')");
        const QString code = QStringLiteral(" and code like '%") + Sql::text(EditMedName->text()) + QStringLiteral("%'");
        QString sql = QStringLiteral("select distinct medication from recipe where caiwu='西药费' ") + range;
        if (ChkMedName->isChecked())
            sql += code + QStringLiteral(" and status='") + Status::dispensed() + QLatin1Char('\'');
        sql += QStringLiteral(" union ") + QStringLiteral("select  distinct medication from wardrecipe where caiwu='西药费'")
            + range;
        if (ChkMedName->isChecked())
            sql += code + QStringLiteral("  ");

        Connection& db = session_.db();
        references_ = PrescribedQuantities::references(db, S, E);
        drugs_.load(db, QStringLiteral("medication"),
                    QStringLiteral("time between '") + S + QStringLiteral("' and '") + E
                        + QStringLiteral("' and status='") + Status::dispensed() + QLatin1Char('\''),
                    &references_);
        ADOQuery17->setSql(sql);
        ADOQuery17->open();

        QStringList ranked;
        for (int r = 0; r < ADOQuery17->recordCount(); ++r)
            ranked << QLatin1Char('(') + Sql::quoted(ADOQuery17->valueAt(r, QStringLiteral("medication")).toString())
                          + QLatin1Char(',') + Sql::quoted(ADOQuery17->valueAt(r, QStringLiteral("unit")).toString())
                          + QLatin1Char(',')
                          + QString::number(ADOQuery17->valueAt(r, QStringLiteral("totalamount")).toLongLong())
                          + QLatin1Char(')');
        refill(db, QStringLiteral("kaidanchaxun"), ranked);
        ADOQuery19->setSql(QStringLiteral("select medication as '药品名称',unit as '单位',totalamount as '开单数量' "
                                          "from kaidanchaxun order by totalamount desc"));
        ADOQuery19->open();
        BitBtn43->setEnabled(!ADOQuery19->isEmpty());
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
    BitBtn42->setEnabled(true);
}

void RankingTab::ADOQuery17CalcFields(Dataset::Row& row) const
{
    const QString drug = row.value(QStringLiteral("medication")).toString();
    const auto reference = references_.constFind(drug);
    if (reference != references_.cend()) {
        row.setValue(QStringLiteral("unit"), reference->smallunit);
        row.setValue(QStringLiteral("totalamount"), drugs_.total(drug, *reference));
    } else {
        row.setValue(QStringLiteral("unit"), drugs_.lastUnit(drug));
        row.setValue(QStringLiteral("totalamount"), drugs_.total(drug, std::nullopt));
    }
}

void RankingTab::DBGridEh14CellClick(int row)
{
    if (row < 0 || row >= ADOQuery19->recordCount())
        return;
    const Session::Busy busy(session_);
    const QString drug = ADOQuery19->valueAt(row, kDrugColumn).toString();
    try {
        const QString S = rangeStart(), E = rangeEnd();
        const QString range = QStringLiteral("(time between '") + S + QStringLiteral("' and '") + E + QStringLiteral("')");
        Connection& db = session_.db();
        const auto refs = PrescribedQuantities::references(db, S, E, QStringLiteral("medication=") + Sql::quoted(drug));
        drugReference_ = refs.contains(drug) ? std::optional(refs.value(drug)) : std::nullopt;
        doctors_.load(db, QStringLiteral("doctor"), QStringLiteral("medication=") + Sql::quoted(drug) + QStringLiteral(" and ") + range);
        ADOQuery22->setSql(QStringLiteral("select distinct doctor from recipe where caiwu='西药费' and ") + range
                           + QStringLiteral(" and medication=") + Sql::quoted(drug)
                           + QStringLiteral(" union select distinct doctor from wardrecipe where caiwu='西药费' and ")
                           + range + QStringLiteral(" and medication=") + Sql::quoted(drug));
        ADOQuery22->open();
        QStringList ranked;
        for (int r = 0; r < ADOQuery22->recordCount(); ++r)
            ranked << QLatin1Char('(') + Sql::quoted(ADOQuery22->valueAt(r, QStringLiteral("doctor")).toString())
                          + QLatin1Char(',')
                          + QString::number(ADOQuery22->valueAt(r, QStringLiteral("totalamount")).toLongLong())
                          + QLatin1Char(')');
        refill(db, QStringLiteral("yishipaihang"), ranked);
        ADOQuery23->setSql(QStringLiteral("select doctor as '医师',totalamount as '开单数量' from yishipaihang order by "
                                          "totalamount desc"));
        ADOQuery23->open();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void RankingTab::ADOQuery22CalcFields(Dataset::Row& row) const
{
    row.setValue(QStringLiteral("totalamount"),
                 doctors_.total(row.value(QStringLiteral("doctor")).toString(), drugReference_));
}

void RankingTab::BitBtn43Click()
{
    PrintDBGridEh7->pageHeader.leftText = {QString(),
                                           QStringLiteral("\n") + DateTimePicker18->date().toString(QStringLiteral("yyyy-MM-dd"))
                                               + QStringLiteral(" 至 ")
                                               + DateTimePicker19->date().toString(QStringLiteral("yyyy-MM-dd"))
                                               + QStringLiteral(" 药品销售排行榜")};
    PrintDBGridEh7->beforeGridText = {QStringLiteral("打印时间：")
                                      + Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
    PrintDBGridEh7->preview();
}
