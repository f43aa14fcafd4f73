#include "TForm2.h"

#include "StartupWindows.h"
#include "Tentry.h"
#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/SchemaUpgrade.h"
#include "db/Session.h"
#include "inpatient/InpatientTab.h"
#include "outpatient/OutpatientTab.h"
#include "ui/Messages.h"
#include "ui/TMainForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("青岚药房发药及管理系统");
const QString kAll = QStringLiteral("全部");

// "宋体" where the workstation has it, else a CJK font that is installed.
QFont windowFont()
{
    const QStringList installed = QFontDatabase::families();
    QFont font = QApplication::font();
    for (const QString& family : {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
                                 QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Zen Hei")}) {
        if (installed.contains(family)) {
            font.setFamily(family);
            break;
        }
    }
    font.setPointSize(9);
    return font;
}

QComboBox* filterList(const char* name, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setEditable(true); // typing a filter is allowed; it adds no item
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setMaxVisibleItems(30);
    list->setMinimumWidth(120);
    return list;
}

// Values of a one-column result in result order; null reads as empty text.
QStringList column(Connection& db, const QString& sql)
{
    QStringList values;
    const ResultSet rs = db.query(sql);
    for (const auto& row : rs.rows)
        values << (row.isEmpty() ? QString() : row.first().toString());
    return values;
}

// "全部", the first statement's values, then those of the second not yet listed.
QStringList mergedList(Connection& db, const QString& first, const QString& second)
{
    QStringList items{kAll};
    items << column(db, first);
    for (const QString& value : column(db, second))
        if (!items.contains(value))
            items << value;
    return items;
}

void setItems(QComboBox* list, const QStringList& items)
{
    if (!list)
        return;
    list->clear();
    list->addItems(items);
    list->setCurrentIndex(0);
}

// The first row's value of a settings column; a queryset without rows cannot
// give one and stops the start.
QVariant setting(Connection& db, const QString& sql, const QString& name)
{
    const ResultSet rs = db.query(sql);
    if (rs.rows.isEmpty() || rs.rows.first().isEmpty())
        throw DbError(QStringLiteral("表 queryset 中没有设置记录，无法读取 ") + name + QStringLiteral("。"));
    return rs.rows.first().first();
}

bool isTrue(const QVariant& v)
{
    return v.isValid() && !v.isNull() && v.toInt() != 0;
}

} // namespace

TForm2::TForm2(Session& session, QWidget* parent) : QWidget(parent), session_(session)
{
    setObjectName(QStringLiteral("TForm2"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(794, 560);
    setFont(windowFont());

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    QFont bold = font();
    bold.setBold(true);
    PageControl1->tabBar()->setFont(bold);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl1);

    TabSheet1 = new InpatientTab(session_, PageControl1);
    TabSheet2 = new OutpatientTab(session_, PageControl1);
    PageControl1->addTab(TabSheet1, QStringLiteral("住院发药"));
    PageControl1->addTab(TabSheet2, QStringLiteral("门诊发药"));
    const struct {
        const char* name;
        const char* caption;
    } pages[] = {
        {"TabSheet3", "调拨计划"}, {"TabSheet4", "调拨核对"}, {"TabSheet7", "药房盘点"},
        {"TabSheet5", "报损退库"}, {"TabSheet6", "进销查询"}, {"TabSheet9", "药品台帐"},
        {"TabSheet8", "资金统计"}, {"TabSheet10", "历史处方"}, {"TabSheet11", "开单查询"},
    };
    for (const auto& p : pages) {
        auto* w = new QWidget(PageControl1);
        w->setObjectName(QString::fromLatin1(p.name));
        PageControl1->addTab(w, QString::fromUtf8(p.caption));
    }
    buildQueryFilters();
    connect(TabSheet1, &InpatientTab::exitRequested, this, &QWidget::close);

    ADOQuery6 = new Dataset(session_.db(), this);
    ADOQuery6->setObjectName(QStringLiteral("ADOQuery6"));
    ADOQuery6->setSql(QStringLiteral("select * from yaofangjihua order by time1"));
    ADOQuery4 = new Dataset(session_.db(), this);
    ADOQuery4->setObjectName(QStringLiteral("ADOQuery4"));
    ADOQuery4->setSql(QStringLiteral("select * from xiyaofang where alarm>=0"));
    ADOQuery7 = new Dataset(session_.db(), this);
    ADOQuery7->setObjectName(QStringLiteral("ADOQuery7"));
    ADOQuery7->setSql(QStringLiteral("select * from chukujilu"));
    // The lines of the transfer document that is current in ADOQuery7.
    ADOQuery8 = new Dataset(session_.db(), this);
    ADOQuery8->setObjectName(QStringLiteral("ADOQuery8"));
    ADOQuery8->setSql(
        QStringLiteral("select * from chukujilu where chukudanhao1=:chukudanhao1 and tuiku=0 order by chukudanhao2"));
    ADOQuery8->setMaster(ADOQuery7);
    ADOQuerybeinhospital = new Dataset(session_.db(), this);
    ADOQuerybeinhospital->setObjectName(QStringLiteral("ADOQuerybeinhospital"));
    ADOQuerybeinhospital->setSql(QStringLiteral("select * from wardbeinhospital"));

    // The transfer-plan list follows the warehouse's processing every minute,
    // whichever tab is shown.
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(60000);
    connect(Timer2, &QTimer::timeout, this, &TForm2::Timer2Timer);
}

TForm2::~TForm2() = default;

// The filter pick lists of the history-prescription and fund-statistics
// tabs, filled when the window is built.
void TForm2::buildQueryFilters()
{
    QWidget* history = page("TabSheet10");
    auto* historyGrid = new QGridLayout;
    ComboBox11 = filterList("ComboBox11", history);
    ComboBox12 = filterList("ComboBox12", history);
    ComboBox13 = filterList("ComboBox13", history);
    ComboBox10 = filterList("ComboBox10", history);
    const struct {
        const char* label;
        QComboBox* list;
    } historyFilters[] = {{"医师：", ComboBox11}, {"科室：", ComboBox12}, {"结算方式：", ComboBox13}, {"操作员：", ComboBox10}};
    int col = 0;
    for (const auto& f : historyFilters) {
        auto* label = new QLabel(QString::fromUtf8(f.label), history);
        label->setBuddy(f.list);
        historyGrid->addWidget(label, 0, col++, Qt::AlignRight);
        historyGrid->addWidget(f.list, 0, col++);
    }
    auto* historyLayout = new QVBoxLayout(history);
    historyLayout->addLayout(historyGrid);
    historyLayout->addStretch();

    QWidget* funds = page("TabSheet8");
    ComboBox15 = filterList("ComboBox15", funds);
    auto* fundsRow = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("操作员："), funds);
    label->setBuddy(ComboBox15);
    fundsRow->addWidget(label);
    fundsRow->addWidget(ComboBox15);
    fundsRow->addStretch();
    auto* fundsLayout = new QVBoxLayout(funds);
    fundsLayout->addLayout(fundsRow);
    fundsLayout->addStretch();
}

QWidget* TForm2::page(const char* name) const
{
    for (int i = 0; i < PageControl1->count(); ++i)
        if (PageControl1->widget(i)->objectName() == QLatin1String(name))
            return PageControl1->widget(i);
    return nullptr;
}

template <typename T>
T* TForm2::control(const char* pageName, const char* name) const
{
    QWidget* p = page(pageName);
    return p ? p->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

void TForm2::FormCreate()
{
    applyDateDefaults();
    fillFilterLists();
    EnsureSettingsColumns(session_.db());
    PageControl1->setCurrentIndex(1);
    Timer2->start();
}

void TForm2::applyDateDefaults()
{
    // The tabs' date pickers that exist start at now, the "from" pickers of
    // the transfer, plan and ledger periods 30 days back.
    const struct {
        const char* page;
        const char* picker;
        int daysBack;
    } defaults[] = {
        {"TabSheet4", "DateTimePicker1", 30},  {"TabSheet4", "DateTimePicker2", 0},
        {"TabSheet3", "DateTimePicker3", 30},  {"TabSheet3", "DateTimePicker4", 0},
        {"TabSheet1", "DateTimePicker5", 0},   {"TabSheet1", "DateTimePicker6", 0},
        {"TabSheet5", "DateTimePicker7", 0},   {"TabSheet5", "DateTimePicker8", 0},
        {"TabSheet4", "DateTimePicker9", 0},   {"TabSheet6", "DateTimePicker10", 0},
        {"TabSheet6", "DateTimePicker11", 0},  {"TabSheet8", "DateTimePicker12", 0},
        {"TabSheet8", "DateTimePicker13", 0},  {"TabSheet9", "DateTimePicker14", 30},
        {"TabSheet9", "DateTimePicker15", 0},  {"TabSheet10", "DateTimePicker16", 0},
        {"TabSheet10", "DateTimePicker17", 0},
    };
    const QDateTime now = Clock::now();
    for (const auto& d : defaults)
        if (auto* picker = control<QDateTimeEdit>(d.page, d.picker))
            picker->setDateTime(now.addDays(-d.daysBack));
}

void TForm2::fillFilterLists()
{
    Connection& db = session_.db();
    setItems(ComboBox11, mergedList(db, QStringLiteral("select distinct doctor from yishi  "),
                                    QStringLiteral("select distinct doctor from balancedetail ")));
    setItems(ComboBox12, mergedList(db, QStringLiteral("select distinct section from section  "),
                                    QStringLiteral("select distinct section from balancedetail ")));
    setItems(ComboBox13, mergedList(db, QStringLiteral("select distinct jiesuanfangshi from jiesuan  "),
                                    QStringLiteral("select distinct jiesuanfangshi from balancedetail ")));
    // Ward operators follow the outpatient ones without comparison: a cashier
    // who also charges on the wards is listed twice.
    QStringList operators = mergedList(db, QStringLiteral("select distinct name from caozuo where degree = '收费员'  "),
                                       QStringLiteral("select distinct operator from balancedetail "));
    operators << column(db, QStringLiteral("select distinct operator from wardbalancedetail "));
    setItems(ComboBox10, operators);
    setItems(ComboBox15, operators);
}

void TForm2::CreateWindows()
{
    entry_ = new Tentry(session_, this);
    new Tpandianreport(this);
    new Tpandianviewreport(this);
    new Tpdchangereport(this);
    new Tprintpan(this);
    new Tprintkucun(this);
    new Tyaofangpandian(this);
    // The charge detail window "病人费用明细" is built and kept by the
    // outpatient tab, whose double click opens it.
    auto* mainForm = new TMainForm(session_.db(), this);
    mainForm->setWindowFlag(Qt::Window); // never shown, not a part of this window
    new Thuizong(this);
}

bool TForm2::FormShow()
{
    if (auto* picker = control<QDateTimeEdit>("TabSheet3", "DateTimePicker20"))
        picker->setDateTime(Clock::now());
    setWindowTitle(kTitle);

    Connection& db = session_.db();
    EnsureAdminColumns(db);
    UpgradeSchema(db);

    session_.AdminRestriction = false;
    if (isTrue(setting(db, QStringLiteral("select is_yflogin from queryset"), QStringLiteral("is_yflogin")))) {
        if (!entry_ || entry_->exec() != QDialog::Accepted)
            return false;
        session_.AdminRestriction = isTrue(db.scalar(QStringLiteral("select yaofangadmin from  queryset")));
        fillSignatureLists(true);
    } else {
        fillSignatureLists(false);
    }
    applyFlags();
    fillDepartmentList();
    openStartLists();
    PageControl1->setCurrentIndex(1);
    TabSheet2->RefreshOutpatientQueue();
    return true;
}

// After a login each signature list holds the user alone, selected; without
// login the pharmacy staff of both pharmacies, nobody selected, so that each
// dispensing asks who signs.
void TForm2::fillSignatureLists(bool loggedIn)
{
    const struct {
        const char* page;
        const char* list;
    } lists[] = {{"TabSheet1", "ComboBox1"}, {"TabSheet1", "ComboBox2"}, {"TabSheet4", "ComboBox4"},
                 {"TabSheet2", "ComboBox5"}, {"TabSheet2", "ComboBox6"}, {"TabSheet5", "ComboBox7"}};
    QStringList staff;
    if (loggedIn) {
        staff << session_.CurrentUserName;
    } else {
        const ResultSet rs =
            session_.db().query(QStringLiteral("select * from yishi where section='西药房' or section='中药房'"));
        const int doctor = rs.columnIndex(QStringLiteral("doctor"));
        for (const auto& row : rs.rows)
            staff << (doctor >= 0 ? row.at(doctor).toString() : QString());
    }
    for (const auto& l : lists) {
        if (auto* list = control<QComboBox>(l.page, l.list)) {
            list->clear();
            list->addItems(staff);
            list->setCurrentIndex(loggedIn ? 0 : -1);
        }
    }
}

void TForm2::applyFlags()
{
    Connection& db = session_.db();
    const bool pricing = isTrue(setting(db, QStringLiteral("select is_yfhj from queryset"), QStringLiteral("is_yfhj")));
    if (auto* button = control<QWidget>("TabSheet2", "BtnHJSF"))
        button->setVisible(pricing);
    // Below the pricing button when it shows, else the queue grid takes its place.
    if (auto* grid = control<QWidget>("TabSheet2", "DBGridEh7"))
        grid->setGeometry(grid->x(), pricing ? 50 : 12, grid->width(), pricing ? 460 : 495);

    const bool draw = isTrue(setting(db, QStringLiteral("select is_draw from queryset"), QStringLiteral("is_draw")));
    if (auto* button = control<QWidget>("TabSheet1", "BtnDraw"))
        button->setVisible(draw);
}

void TForm2::fillDepartmentList()
{
    auto* list = control<QComboBox>("TabSheet1", "ComboBoxkeshi");
    const ResultSet rs = session_.db().query(QStringLiteral("select * from section where type='住院'"));
    if (!list)
        return;
    QStringList items{kAll};
    const int section = rs.columnIndex(QStringLiteral("section"));
    for (const auto& row : rs.rows)
        items << (section >= 0 ? row.at(section).toString() : QString());
    setItems(list, items);
}

void TForm2::openStartLists()
{
    // The outpatient queue and its lines, when the tab holds a statement for them.
    for (const char* name : {"ADOQuery10", "ADOQuery11"}) {
        auto* ds = TabSheet2->findChild<Dataset*>(QString::fromLatin1(name));
        if (ds && !ds->sql().isEmpty() && !ds->isOpen())
            ds->open();
    }
    ADOQuery6->open();
    ADOQuery4->open();
    ADOQuery7->open(); // its current document opens the lines in ADOQuery8
    if (!ADOQuery8->isOpen())
        ADOQuery8->open();
    ADOQuerybeinhospital->open();
}

void TForm2::Timer2Timer()
{
    if (!ADOQuery6->isOpen())
        return;
    try {
        ADOQuery6->requery();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}
