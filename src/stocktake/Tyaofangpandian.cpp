#include "Tyaofangpandian.h"

#include "StocktakeWindows.h"

#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/Session.h"
#include "db/Sql.h"
#include "ui/DataGrid.h"
#include "ui/Messages.h"
#include "ui/Named.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

const QColor Tyaofangpandian::kHighlight(203, 203, 245);

namespace {

constexpr int kWaitTicks = 5; // one a second while the working table or the apply waits

QComboBox* pharmacyList(QWidget* parent, const char* name)
{
    auto* list = named(new QComboBox(parent), name);
    list->addItems({QStringLiteral("西药房"), QStringLiteral("中药房")});
    return list;
}

QComboBox* orderList(QWidget* parent, const char* name)
{
    auto* list = named(new QComboBox(parent), name);
    list->addItems({QStringLiteral("药品名称"), QStringLiteral("成本价格"), QStringLiteral("预警值")});
    return list;
}

QProgressBar* progress(QWidget* parent, const char* name)
{
    auto* bar = named(new QProgressBar(parent), name);
    bar->setRange(0, kWaitTicks);
    bar->setTextVisible(false);
    bar->hide();
    return bar;
}

// The three state texts of a tab: not started, entry open, entry finished.
QString stateText(Stocktake::State state, const char* notStarted, const char* entering, const char* entered)
{
    switch (state) {
    case Stocktake::NotStarted:
        return QString::fromUtf8(notStarted);
    case Stocktake::Entering:
        return QString::fromUtf8(entering);
    case Stocktake::Entered:
        break;
    }
    return QString::fromUtf8(entered);
}

// The largest count of small units a drug's row takes: a mistyped exponent
// or a run of digits is refused rather than booked as stock.
constexpr int kLargestCount = 9999999;

// Leading number of a text: "12" 12, "2.5kg" 2.5, "abc" 0.
double leadingNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)"));
    const auto m = number.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0;
}

QString fixed2(double v)
{
    return QString::asprintf("%3.2f", v);
}

} // namespace

Tyaofangpandian::Tyaofangpandian(Session& session, const StocktakeReports& reports, QWidget* parent)
    : QDialog(parent), session_(session), reports_(reports)
{
    setObjectName(QStringLiteral("Tyaofangpandian"));
    setWindowTitle(QStringLiteral("药房盘点"));
    setModal(true);
    ADOQuery1 = named(new Dataset(session_.db(), this), "ADOQuery1");
    ADOQuery3 = named(new Dataset(session_.db(), this), "ADOQuery3");
    ADOQuery5 = named(new Dataset(session_.db(), this), "ADOQuery5");
    stockRows_ = new Dataset(session_.db(), this);
    Timer1 = named(new QTimer(this), "Timer1");
    Timer2 = named(new QTimer(this), "Timer2");
    Timer1->setInterval(1000);
    Timer2->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Tyaofangpandian::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &Tyaofangpandian::Timer2Timer);

    ADOQuery1->setCalculatedFields({QStringLiteral("no")}, [](Dataset::Row& row) {
        row.setValue(QStringLiteral("no"), row.index() + 1);
    });
    ADOQuery3->setCalculatedFields({QStringLiteral("no"), QStringLiteral("totalprice")}, [](Dataset::Row& row) {
        row.setValue(QStringLiteral("no"), row.index() + 1);
        const double standard = row.value(QStringLiteral("standard")).toDouble();
        row.setValue(QStringLiteral("totalprice"), row.value(QStringLiteral("cazhi")).toDouble()
                                                       * row.value(QStringLiteral("costprice")).toDouble()
                                                       / (standard > 0 ? standard : 1));
    });
    ADOQuery5->setCalculatedFields({QStringLiteral("no"), QStringLiteral("kucunnum")}, [](Dataset::Row& row) {
        row.setValue(QStringLiteral("no"), row.index() + 1);
        row.setValue(QStringLiteral("kucunnum"), row.value(QStringLiteral("smallamount")).toLongLong()
                                                     - row.value(QStringLiteral("saleamount")).toLongLong());
    });
    buildControls();
}

Tyaofangpandian::~Tyaofangpandian() = default;

// ---------------------------------------------------------------------------
// Controls

void Tyaofangpandian::buildControls()
{
    setFixedSize(780, 560);
    auto* layout = new QVBoxLayout(this);
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    PageControl1->addTab(buildPrintTab(), QStringLiteral("盘点打印"));
    PageControl1->addTab(buildEntryTab(), QStringLiteral("盘点录入"));
    PageControl1->addTab(buildViewTab(), QStringLiteral("盘点查看"));
    PageControl1->addTab(buildCorrectionTab(), QStringLiteral("盘点更正"));
    PageControl1->addTab(buildApplyTab(), QStringLiteral("盘点启用"));
    // A tab chosen by the user runs the tab routine; the window's own moves
    // run it themselves, once.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0)
            TabSheet1Show();
        else if (index == 2)
            TabSheet3Show();
        if (!selfMove_)
            PageControl1Change();
    });
    layout->addWidget(PageControl1, 1);

    auto* bottom = new QHBoxLayout;
    Label5 = named(new QLabel(QStringLiteral("上次盘点时间:无记录"), this), "Label5");
    Label5->setAutoFillBackground(true);
    Label5->setMinimumHeight(44);
    Label5->setWordWrap(true);
    bottom->addWidget(Label5, 1);
    BitBtn6 = named(new QPushButton(QStringLiteral("录入完成"), this), "BitBtn6");
    BitBtn3 = named(new QPushButton(QStringLiteral("下一步"), this), "BitBtn3");
    BitBtn4 = named(new QPushButton(QStringLiteral("退出"), this), "BitBtn4");
    for (QPushButton* b : {BitBtn6, BitBtn3, BitBtn4}) {
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    layout->addLayout(bottom);
    connect(BitBtn6, &QPushButton::clicked, this, &Tyaofangpandian::BitBtn6Click);
    connect(BitBtn3, &QPushButton::clicked, this, &Tyaofangpandian::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget* Tyaofangpandian::buildPrintTab()
{
    auto* tab = named(new QWidget, "TabSheet1");
    auto* layout = new QVBoxLayout(tab);
    auto* units = new QHBoxLayout;
    RadioButton1 = named(new QRadioButton(QStringLiteral("显示小零数量"), tab), "RadioButton1");
    RadioButton2 = named(new QRadioButton(QStringLiteral("显示大零数量"), tab), "RadioButton2");
    RadioButton1->setChecked(true);
    units->addWidget(RadioButton1);
    units->addWidget(RadioButton2);
    units->addStretch();
    layout->addLayout(units);

    auto* stockBox = new QGroupBox(QStringLiteral("打印现有库存清单"), tab);
    auto* stock = new QGridLayout(stockBox);
    ComboBox1 = pharmacyList(stockBox, "ComboBox1");
    ComboBox2 = orderList(stockBox, "ComboBox2");
    ComboBox14 = named(new QComboBox(stockBox), "ComboBox14");
    ComboBox14->setEditable(true);
    BitBtn1 = named(new QPushButton(QStringLiteral("打印库存清单(&K)"), stockBox), "BitBtn1");
    stock->addWidget(new QLabel(QStringLiteral("药房名:"), stockBox), 0, 0);
    stock->addWidget(ComboBox1, 0, 1);
    stock->addWidget(new QLabel(QStringLiteral("排序方式:"), stockBox), 0, 2);
    stock->addWidget(ComboBox2, 0, 3);
    stock->addWidget(new QLabel(QStringLiteral("药品类型"), stockBox), 1, 0);
    stock->addWidget(ComboBox14, 1, 1);
    stock->addWidget(BitBtn1, 1, 3);
    layout->addWidget(stockBox);

    auto* sheetBox = new QGroupBox(QStringLiteral("打印盘点表"), tab);
    auto* sheet = new QGridLayout(sheetBox);
    ComboBox3 = pharmacyList(sheetBox, "ComboBox3");
    ComboBox4 = named(new QComboBox(sheetBox), "ComboBox4");
    ComboBox4->addItems({QStringLiteral("附数量"), QStringLiteral("不附数量")});
    ComboBox5 = orderList(sheetBox, "ComboBox5");
    ComboBox15 = named(new QComboBox(sheetBox), "ComboBox15");
    ComboBox15->setEditable(true);
    BitBtn2 = named(new QPushButton(QStringLiteral("打印盘点表(&P)"), sheetBox), "BitBtn2");
    sheet->addWidget(new QLabel(QStringLiteral("药房名:"), sheetBox), 0, 0);
    sheet->addWidget(ComboBox3, 0, 1);
    sheet->addWidget(ComboBox4, 0, 2);
    sheet->addWidget(new QLabel(QStringLiteral("排序方式:"), sheetBox), 0, 3);
    sheet->addWidget(ComboBox5, 0, 4);
    sheet->addWidget(new QLabel(QStringLiteral("药品类型"), sheetBox), 1, 0);
    sheet->addWidget(ComboBox15, 1, 1);
    sheet->addWidget(BitBtn2, 1, 4);
    layout->addWidget(sheetBox);
    layout->addStretch();
    connect(BitBtn1, &QPushButton::clicked, this, &Tyaofangpandian::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Tyaofangpandian::BitBtn2Click);
    return tab;
}

QWidget* Tyaofangpandian::buildEntryTab()
{
    auto* tab = named(new QWidget, "TabSheet2");
    auto* layout = new QVBoxLayout(tab);
    auto* box = new QGroupBox(QStringLiteral("选择录入方式"), tab);
    auto* row = new QHBoxLayout(box);
    ComboBox6 = pharmacyList(box, "ComboBox6");
    ComboBox7 = orderList(box, "ComboBox7");
    ComboBox8 = named(new QComboBox(box), "ComboBox8");
    ComboBox8->addItems({QStringLiteral("所有药品"), QStringLiteral("未录药品")});
    BitBtn5 = named(new QPushButton(QStringLiteral("开始录入"), box), "BitBtn5");
    BitBtn7 = named(new QPushButton(QStringLiteral("取消录入"), box), "BitBtn7");
    row->addWidget(new QLabel(QStringLiteral("药房名:"), box));
    row->addWidget(ComboBox6);
    row->addWidget(new QLabel(QStringLiteral("排序方式:"), box));
    row->addWidget(ComboBox7);
    row->addWidget(ComboBox8);
    row->addStretch();
    row->addWidget(BitBtn5);
    row->addWidget(BitBtn7);
    layout->addWidget(box);

    Animate1 = progress(tab, "Animate1");
    layout->addWidget(Animate1);
    DBGridEh1 = named(new DataGrid(tab), "DBGridEh1");
    DBGridEh1->setDataset(ADOQuery1);
    DBGridEh1->setColumns({
        {.field = QStringLiteral("no"), .caption = QStringLiteral("ID"), .width = 40, .alignment = Qt::AlignHCenter},
        {.field = QStringLiteral("medication"), .caption = QStringLiteral("药品名称"), .width = 150},
        {.field = QStringLiteral("pihao"), .caption = QStringLiteral("批号"), .width = 70},
        {.field = QStringLiteral("producingarea"), .caption = QStringLiteral("产地"), .width = 100},
        {.field = QStringLiteral("bigunit"), .caption = QStringLiteral("大零单位"), .width = 56},
        {.field = QStringLiteral("standard"), .caption = QStringLiteral("包装规格"), .width = 56, .alignment = Qt::AlignRight},
        {.field = QStringLiteral("pandainvalue"), .caption = QStringLiteral("盘点结果（小零数量）"), .width = 130,
         .alignment = Qt::AlignRight, .editable = true, .minimum = 0, .maximum = kLargestCount},
        {.field = QStringLiteral("smallunit"), .caption = QStringLiteral("小零单位"), .width = 56},
    });
    DBGridEh1->view()->installEventFilter(this);
    layout->addWidget(DBGridEh1, 1);
    connect(DBGridEh1, &DataGrid::editRefused, this, [](int, int, const QString& text) {
        Messages::info(QStringLiteral("盘点结果必须是0到%1之间的数字，“").arg(kLargestCount) + text
                       + QStringLiteral("”未保存！"));
    });
    connect(ComboBox6, &QComboBox::activated, this, [this] { PageControl1Change(); });
    connect(BitBtn5, &QPushButton::clicked, this, &Tyaofangpandian::BitBtn5Click);
    connect(BitBtn7, &QPushButton::clicked, this, &Tyaofangpandian::BitBtn7Click);
    return tab;
}

QWidget* Tyaofangpandian::buildViewTab()
{
    auto* tab = named(new QWidget, "TabSheet3");
    auto* layout = new QVBoxLayout(tab);
    auto* row = new QHBoxLayout;
    ComboBox9 = pharmacyList(tab, "ComboBox9");
    ComboBox10 = named(new QComboBox(tab), "ComboBox10");
    ComboBox10->addItems({QStringLiteral("全部盘点药品"), QStringLiteral("盘点量大于库存量药品"),
                          QStringLiteral("盘点量小于库存量药品"), QStringLiteral("盘点量等于库存量药品")});
    BitBtn8 = named(new QPushButton(QStringLiteral("盘点查看"), tab), "BitBtn8");
    BitBtn9 = named(new QPushButton(QStringLiteral("打印当前查看结果"), tab), "BitBtn9");
    row->addWidget(new QLabel(QStringLiteral("药房名:"), tab));
    row->addWidget(ComboBox9);
    row->addWidget(new QLabel(QStringLiteral("查看方式:"), tab));
    row->addWidget(ComboBox10);
    row->addStretch();
    row->addWidget(BitBtn8);
    row->addWidget(BitBtn9);
    layout->addLayout(row);
    DBGridEh2 = named(new DataGrid(tab), "DBGridEh2");
    DBGridEh2->setDataset(ADOQuery3);
    DBGridEh2->setColumns({
        {.field = QStringLiteral("code"), .caption = QStringLiteral("药品代码"), .width = 70},
        {.field = QStringLiteral("medication"), .caption = QStringLiteral("药品名称"), .width = 130},
        {.field = QStringLiteral("pihao"), .caption = QStringLiteral("批号"), .width = 60},
        {.field = QStringLiteral("producingarea"), .caption = QStringLiteral("产地"), .width = 90},
        {.field = QStringLiteral("smallunit"), .caption = QStringLiteral("小零单位"), .width = 50},
        {.field = QStringLiteral("costprice"), .caption = QStringLiteral("成本价(大)"), .width = 66,
         .alignment = Qt::AlignRight, .displayFormat = QStringLiteral("0.00")},
        {.field = QStringLiteral("alarm"), .caption = QStringLiteral("预警值"), .width = 50, .alignment = Qt::AlignRight},
        {.field = QStringLiteral("kucunnum"), .caption = QStringLiteral("库存量"), .width = 56, .alignment = Qt::AlignRight},
        {.field = QStringLiteral("pandainvalue"), .caption = QStringLiteral("盘点量"), .width = 56, .alignment = Qt::AlignRight},
        {.field = QStringLiteral("cazhi"), .caption = QStringLiteral("差值"), .width = 56, .alignment = Qt::AlignRight},
    });
    connect(DBGridEh2->view()->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &Tyaofangpandian::DBGridEh2TitleBtnClick);
    layout->addWidget(DBGridEh2, 1);
    connect(ComboBox9, &QComboBox::activated, this, [this] { ComboBox9Change(); });
    connect(BitBtn8, &QPushButton::clicked, this, &Tyaofangpandian::BitBtn8Click);
    connect(BitBtn9, &QPushButton::clicked, this, &Tyaofangpandian::BitBtn9Click);
    return tab;
}

QWidget* Tyaofangpandian::buildCorrectionTab()
{
    auto* tab = named(new QWidget, "TabSheet4");
    auto* layout = new QVBoxLayout(tab);
    auto* top = new QHBoxLayout;
    auto* pick = new QGroupBox(QStringLiteral("盘点更正"), tab);
    auto* pickLayout = new QGridLayout(pick);
    ComboBox11 = pharmacyList(pick, "ComboBox11");
    ComboBox12 = named(new QComboBox(pick), "ComboBox12");
    ComboBox12->setEditable(true);
    ComboBox12->setInsertPolicy(QComboBox::NoInsert);
    ComboBox12->setMinimumWidth(180);
    pickLayout->addWidget(new QLabel(QStringLiteral("药房名"), pick), 0, 0);
    pickLayout->addWidget(ComboBox11, 0, 1);
    pickLayout->addWidget(new QLabel(QStringLiteral("药品检索"), pick), 1, 0);
    pickLayout->addWidget(ComboBox12, 1, 1);
    top->addWidget(pick);

    auto* result = new QGroupBox(QStringLiteral("更正结果"), tab);
    auto* grid = new QGridLayout(result);
    const auto field = [&](const char* name, const QString& caption, int row, int column, QLabel* unit) {
        auto* edit = named(new QLineEdit(result), name);
        grid->addWidget(new QLabel(caption, result), row, column * 3);
        grid->addWidget(edit, row, column * 3 + 1);
        grid->addWidget(unit, row, column * 3 + 2);
        return edit;
    };
    Label15 = named(new QLabel(result), "Label15");
    Label19 = named(new QLabel(result), "Label19");
    Label21 = named(new QLabel(result), "Label21");
    Edit1 = field("Edit1", QStringLiteral("库存量"), 0, 0, Label15);
    Edit2 = field("Edit2", QStringLiteral("成本单价"), 1, 0, named(new QLabel(QStringLiteral("元"), result), "Label16"));
    Edit3 = field("Edit3", QStringLiteral("库存成本总值"), 2, 0, named(new QLabel(QStringLiteral("元"), result), "Label17"));
    Edit4 = field("Edit4", QStringLiteral("盘点量"), 0, 1, Label19);
    Edit5 = field("Edit5", QStringLiteral("更正为："), 1, 1, Label21);
    Edit6 = field("Edit6", QStringLiteral("当前成本总值"), 2, 1, named(new QLabel(QStringLiteral("元"), result), "Label23"));
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit6})
        e->setReadOnly(true);
    Edit7 = named(new QLineEdit(result), "Edit7");
    grid->addWidget(new QLabel(QStringLiteral("更正原因:"), result), 3, 0);
    grid->addWidget(Edit7, 3, 1, 1, 4);
    BitBtn11 = named(new QPushButton(QStringLiteral("提      交"), result), "BitBtn11");
    grid->addWidget(BitBtn11, 3, 5);
    top->addWidget(result, 1);
    layout->addLayout(top);

    DBGridEh3 = named(new DataGrid(tab), "DBGridEh3");
    DBGridEh3->setDataset(ADOQuery5);
    DBGridEh3->setColumns({
        {.field = QStringLiteral("no"), .caption = QStringLiteral("ID"), .width = 30, .alignment = Qt::AlignHCenter},
        {.field = QStringLiteral("medication"), .caption = QStringLiteral("药品名称"), .width = 110},
        {.field = QStringLiteral("pihao"), .caption = QStringLiteral("批号"), .width = 70},
        {.field = QStringLiteral("producingarea"), .caption = QStringLiteral("产地"), .width = 80},
        {.field = QStringLiteral("bigunit"), .caption = QStringLiteral("大零单位"), .width = 50},
        {.field = QStringLiteral("costprice"), .caption = QStringLiteral("成本价"), .width = 56,
         .alignment = Qt::AlignRight, .displayFormat = QStringLiteral("0.00")},
        {.field = QStringLiteral("standard"), .caption = QStringLiteral("包装规格"), .width = 50, .alignment = Qt::AlignRight},
        {.field = QStringLiteral("smallunit"), .caption = QStringLiteral("小零单位"), .width = 50},
        {.field = QStringLiteral("kucunnum"), .caption = QStringLiteral("库存量"), .width = 50, .alignment = Qt::AlignRight},
        {.field = QStringLiteral("pandainvalue"), .caption = QStringLiteral("原盘点量"), .width = 56, .alignment = Qt::AlignRight},
        {.field = QStringLiteral("pdchangevalue"), .caption = QStringLiteral("现盘点量"), .width = 56, .alignment = Qt::AlignRight},
        {.field = QStringLiteral("changereason"), .caption = QStringLiteral("更改原因"), .width = 120},
        {.field = QStringLiteral("changetime"), .caption = QStringLiteral("更改时间"), .width = 125},
        {.field = QStringLiteral("operator"), .caption = QStringLiteral("操作员"), .width = 50},
        {.field = QStringLiteral("yaokuname"), .caption = QStringLiteral("药库名"), .width = 50},
    });
    layout->addWidget(DBGridEh3, 1);
    BitBtn10 = named(new QPushButton(QStringLiteral("打印更正结果"), tab), "BitBtn10");
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BitBtn10);
    layout->addLayout(bottom);

    // Enter moves on as Tab does; entering and leaving the search box pick
    // the stocktake's table and the drug.
    for (QWidget* w : {static_cast<QWidget*>(ComboBox12), static_cast<QWidget*>(Edit5), static_cast<QWidget*>(Edit7)})
        w->installEventFilter(this);
    ComboBox12->lineEdit()->installEventFilter(this);
    connect(ComboBox11, &QComboBox::activated, this, [this] { ComboBox11Change(); });
    connect(ComboBox12->lineEdit(), &QLineEdit::textEdited, this, &Tyaofangpandian::ComboBox12Change);
    connect(Edit5, &QLineEdit::textChanged, this, &Tyaofangpandian::Edit5Change);
    connect(BitBtn11, &QPushButton::clicked, this, &Tyaofangpandian::BitBtn11Click);
    connect(BitBtn10, &QPushButton::clicked, this, &Tyaofangpandian::BitBtn10Click);
    return tab;
}

QWidget* Tyaofangpandian::buildApplyTab()
{
    auto* tab = named(new QWidget, "TabSheet5");
    auto* layout = new QVBoxLayout(tab);
    auto* pharmacyBox = new QGroupBox(QStringLiteral("选择药库名"), tab);
    auto* pharmacy = new QHBoxLayout(pharmacyBox);
    ComboBox13 = pharmacyList(pharmacyBox, "ComboBox13");
    pharmacy->addWidget(new QLabel(QStringLiteral("药房名:"), pharmacyBox));
    pharmacy->addWidget(ComboBox13);
    pharmacy->addStretch();
    layout->addWidget(pharmacyBox);
    auto* applyBox = new QGroupBox(QStringLiteral("启用新记录"), tab);
    auto* apply = new QHBoxLayout(applyBox);
    BitBtn13 = named(new QPushButton(QStringLiteral("启用新记录"), applyBox), "BitBtn13");
    BitBtn14 = named(new QPushButton(QStringLiteral("取消本次盘点"), applyBox), "BitBtn14");
    apply->addWidget(BitBtn13);
    apply->addWidget(BitBtn14);
    apply->addStretch();
    layout->addWidget(applyBox);
    Animate2 = progress(tab, "Animate2");
    layout->addWidget(Animate2);
    layout->addStretch();
    connect(ComboBox13, &QComboBox::activated, this, [this] { PageControl1Change(); });
    connect(BitBtn13, &QPushButton::clicked, this, &Tyaofangpandian::BitBtn13Click);
    connect(BitBtn14, &QPushButton::clicked, this, &Tyaofangpandian::BitBtn14Click);
    return tab;
}

void Tyaofangpandian::paint(QWidget* w, bool highlight)
{
    if (auto* grid = qobject_cast<DataGrid*>(w)) {
        grid->setBackgroundColor(highlight ? kHighlight : palette().color(QPalette::Button));
        return;
    }
    QPalette p = w->palette();
    p.setColor(QPalette::Base, highlight ? kHighlight : palette().color(QPalette::Button));
    p.setColor(QPalette::Button, highlight ? kHighlight : palette().color(QPalette::Button));
    p.setColor(QPalette::Window, highlight ? kHighlight : palette().color(QPalette::Window));
    w->setPalette(p);
}

// The status line: "\r" in a status text starts a new line.
void Tyaofangpandian::setStatus(QString text)
{
    Label5->setText(text.replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

Stocktake::State& Tyaofangpandian::stateOf(PharmacyKind kind)
{
    return kind == PharmacyKind::Western ? western_ : herbal_;
}

ReportFooter Tyaofangpandian::footer() const
{
    return {operatorName_, Clock::now()};
}

// ---------------------------------------------------------------------------
// The window and its tabs

void Tyaofangpandian::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void Tyaofangpandian::FormShow()
{
    moveToTab(0);
    paint(Label5, true);
    western_ = herbal_ = current_ = Stocktake::NotStarted;
    entering_ = false;
    for (QComboBox* list : {ComboBox1, ComboBox2, ComboBox3, ComboBox4, ComboBox5, ComboBox6, ComboBox7, ComboBox8,
                            ComboBox9, ComboBox10, ComboBox11, ComboBox13}) {
        paint(list, true);
        list->setCurrentIndex(0);
    }
    BitBtn6->hide();
    BitBtn6->setEnabled(false);
    Animate1->hide();
    Animate2->hide();
    paint(DBGridEh1, false);
    closeEntryList();
    Timer1->stop();
    Timer2->stop();
    ticks_ = 0;
    BitBtn9->setEnabled(false);
    viewLoaded_ = false;
    ADOQuery3->close();
    ComboBox12->clear();
    ComboBox12->setEditText(QString());
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit6}) {
        e->setEnabled(false);
        paint(e, false);
    }
    ClearCorrectionFields();
    paint(DBGridEh3, true);
    try {
        lastText_ = Stocktake::lastStocktakeText(session_.db());
        setStatus(lastText_);
        western_ = Stocktake::readState(session_.db(), PharmacyKind::Western);
        herbal_ = Stocktake::readState(session_.db(), PharmacyKind::Herbal);
        current_ = western_;
        TabSheet1Show();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void Tyaofangpandian::PageControl1Change()
{
    BitBtn6->hide();
    BitBtn3->show();
    try {
        switch (PageControl1->currentIndex()) {
        case 0:
            setStatus(lastText_);
            break;
        case 1:
            entryTabChange();
            break;
        case 2:
            viewTabChange();
            break;
        case 3:
            correctionTabChange();
            break;
        case 4:
            applyTabChange();
            break;
        }
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void Tyaofangpandian::moveToTab(int index)
{
    selfMove_ = true;
    PageControl1->setCurrentIndex(index);
    selfMove_ = false;
}

void Tyaofangpandian::BitBtn3Click()
{
    moveToTab(std::min(PageControl1->currentIndex() + 1, PageControl1->count() - 1));
    PageControl1Change();
}

// ---------------------------------------------------------------------------
// "盘点打印"

void Tyaofangpandian::TabSheet1Show()
{
    try {
        const ResultSet rs = session_.db().query(QStringLiteral("select * from yptype"));
        const int type = rs.columnIndex(QStringLiteral("type"));
        for (QComboBox* list : {ComboBox14, ComboBox15}) {
            list->clear();
            list->setEditText(QString());
            for (const auto& row : rs.rows)
                list->addItem(type >= 0 ? row.at(type).toString() : QString());
            list->setCurrentIndex(-1);
            list->setEditText(QString());
        }
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

namespace {

// The stock rows of a print: the pharmacy's table, the administered rows in
// administration mode, one type when a type is chosen, in the chosen order.
QString stockStatement(const Session& session, const QString& pharmacy, const QString& order, const QString& type)
{
    QString condition = QStringLiteral(" where 1=1");
    if (session.AdminRestriction)
        condition += QStringLiteral(" and admin='") + Sql::text(session.CurrentUserName) + QLatin1Char('\'');
    if (!type.isEmpty())
        condition += QStringLiteral(" and type='") + Sql::text(type) + QLatin1Char('\'');
    return QStringLiteral("select * from ") + Pharmacy::stockTable(Stocktake::kindOf(pharmacy)) + condition
        + QStringLiteral(" order by ") + Stocktake::orderColumn(order);
}

} // namespace

void Tyaofangpandian::BitBtn1Click()
{
    try {
        stockRows_->setSql(stockStatement(session_, ComboBox1->currentText(), ComboBox2->currentText(),
                                          ComboBox14->currentText().trimmed()));
        stockRows_->open();
        reports_.stockList->print(*stockRows_, ComboBox1->currentText(), ComboBox2->currentText(),
                                  RadioButton2->isChecked(), footer());
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void Tyaofangpandian::BitBtn2Click()
{
    try {
        stockRows_->setSql(stockStatement(session_, ComboBox3->currentText(), ComboBox5->currentText(),
                                          ComboBox15->currentText().trimmed()));
        stockRows_->open();
        reports_.countSheet->print(*stockRows_, ComboBox3->currentText(), ComboBox5->currentText(),
                                   ComboBox4->currentText(), RadioButton2->isChecked(), footer());
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

// ---------------------------------------------------------------------------
// "盘点录入"

void Tyaofangpandian::entryTabChange()
{
    BitBtn6->show();
    for (QComboBox* list : {ComboBox6, ComboBox7, ComboBox8}) {
        list->setEnabled(true);
        paint(list, true);
    }
    const QString p = ComboBox6->currentText();
    current_ = stateOf(Stocktake::kindOf(p));
    if (current_ == Stocktake::Entered) {
        BitBtn5->setText(QStringLiteral("录入完成"));
        BitBtn5->setEnabled(false);
        BitBtn7->setEnabled(false);
        BitBtn6->setEnabled(false);
        const QString text = QStringLiteral("注意：") + p + QStringLiteral("录入已经结束！如需修改请进入盘点更正！");
        setStatus(text);
        Messages::info(text);
    } else if (entering_) {
        BitBtn5->setText(QStringLiteral("正在录入"));
        BitBtn5->setEnabled(false);
        BitBtn7->setEnabled(true);
        BitBtn6->setEnabled(true);
        setStatus(QStringLiteral("录入完成后，请单击“录入完成”按钮进行录入提交"));
        for (QComboBox* list : {ComboBox6, ComboBox7, ComboBox8}) {
            list->setEnabled(false);
            paint(list, false);
        }
    } else if (current_ == Stocktake::Entering) {
        BitBtn5->setText(QStringLiteral("继续录入"));
        BitBtn5->setEnabled(true);
        BitBtn7->setEnabled(true);
        BitBtn6->setEnabled(false);
        setStatus(QStringLiteral("注意：") + p + QStringLiteral("盘点录入尚未结束或尚未提交！请继续盘点录入！"));
        Messages::info(QStringLiteral("注意：") + p + QStringLiteral("盘点录入尚未结束或尚未提交！请继续盘点录入！或单击“取消录入”按钮取消")
                       + p + QStringLiteral("录入！"));
    } else {
        BitBtn5->setText(QStringLiteral("开始录入"));
        BitBtn5->setEnabled(true);
        BitBtn7->setEnabled(false);
        BitBtn6->setEnabled(false);
        setStatus(QStringLiteral("如") + p + QStringLiteral("盘点表填写完毕，请单击“开始录入”按钮进行录入"));
    }
}

void Tyaofangpandian::BitBtn5Click()
{
    const Session::Busy busy(session_);
    const QString p = ComboBox6->currentText();
    try {
        const ResultSet settings = session_.db().query(QStringLiteral("select * from queryset"));
        if (settings.rows.value(0).value(settings.columnIndex(QStringLiteral("yaofangpandian"))).toBool()) {
            Messages::info(QStringLiteral("盘点功能被禁止！"));
            return;
        }
        if (current_ == Stocktake::NotStarted) {
            if (!Messages::ask(QStringLiteral("确认要开始") + p + QStringLiteral("盘点录入吗？")))
                return;
            // Entry starts only once the pharmacist said yes.
            entering_ = true;
            BitBtn5->setEnabled(false);
            Animate1->setValue(0);
            Animate1->show();
            ticks_ = 0;
            Timer1->start();
        } else if (current_ == Stocktake::Entering) {
            if (!Messages::ask(QStringLiteral("确认要继续") + p + QStringLiteral("盘点录入吗？")))
                return;
            const QString table = Stocktake::workingTable(session_.db(), Stocktake::kindOf(p), Stocktake::Entering);
            if (table.isEmpty()) { // finished or cancelled on another workstation
                stateOf(Stocktake::kindOf(p)) = Stocktake::readState(session_.db(), Stocktake::kindOf(p));
                PageControl1Change();
                return;
            }
            entering_ = true;
            openEntryList(table);
            PageControl1Change();
        }
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void Tyaofangpandian::Timer1Timer()
{
    if (session_.busy())
        return;
    Animate1->setValue(++ticks_);
    if (ticks_ < kWaitTicks)
        return;
    Timer1->stop();
    ticks_ = 0;
    makeWorkingTable();
}

void Tyaofangpandian::makeWorkingTable()
{
    const QString p = ComboBox6->currentText();
    const PharmacyKind kind = Stocktake::kindOf(p);
    try {
        const auto table = Stocktake::start(session_.db(), kind, operatorName_,
                                            session_.AdminRestriction ? std::optional<QString>(operatorName_)
                                                                      : std::nullopt,
                                            Clock::now());
        Animate1->hide();
        if (!table) {
            entering_ = false;
            stateOf(kind) = Stocktake::readState(session_.db(), kind);
            Messages::info(p + QStringLiteral("盘点已在其他工作站开始！"));
            PageControl1Change();
            return;
        }
        stateOf(kind) = current_ = Stocktake::Entering;
        openEntryList(*table);
    } catch (const DbError& e) {
        Animate1->hide();
        entering_ = false;
        Messages::databaseError(e);
    }
    PageControl1Change();
}

void Tyaofangpandian::openEntryList(const QString& table)
{
    ADOQuery1->setSql(Stocktake::entryStatement(table, ComboBox8->currentText() == QStringLiteral("未录药品"),
                                                Stocktake::orderColumn(ComboBox7->currentText())));
    ADOQuery1->open();
    paint(DBGridEh1, true);
}

void Tyaofangpandian::closeEntryList()
{
    ADOQuery1->close();
    paint(DBGridEh1, false);
}

void Tyaofangpandian::BitBtn6Click()
{
    const Session::Busy busy(session_);
    if (!Messages::ask(QStringLiteral("确定录入完成了吗？")))
        return;
    const PharmacyKind kind = Stocktake::kindOf(ComboBox6->currentText());
    try {
        Stocktake::finishEntry(session_.db(), kind);
        stateOf(kind) = current_ = Stocktake::readState(session_.db(), kind);
    } catch (const DbError& e) {
        Messages::databaseError(e);
        return;
    }
    entering_ = false;
    closeEntryList();
    PageControl1Change();
}

void Tyaofangpandian::BitBtn7Click()
{
    const Session::Busy busy(session_);
    const QString p = ComboBox6->currentText();
    if (!Messages::ask(QStringLiteral("取消录入将删除所有已录入的") + p + QStringLiteral("盘点内容！确认要取消录入吗？")))
        return;
    const PharmacyKind kind = Stocktake::kindOf(p);
    try {
        closeEntryList();
        Stocktake::cancelEntry(session_.db(), kind);
        stateOf(kind) = current_ = Stocktake::readState(session_.db(), kind);
    } catch (const DbError& e) {
        Messages::databaseError(e);
        return;
    }
    entering_ = false;
    Messages::info(QStringLiteral("取消完成！"));
    PageControl1Change();
}

// Enter moves down the count column; below the last drug there is no row.
void Tyaofangpandian::entryGridKey(int key)
{
    QTableView* view = DBGridEh1->view();
    const int count = DBGridEh1->columnIndex(QStringLiteral("pandainvalue"));
    const int row = view->currentIndex().row();
    if (!ADOQuery1->isOpen() || row < 0)
        return;
    if (row + 1 >= ADOQuery1->recordCount()) {
        Messages::info(QStringLiteral("已经到达最后一行！"));
        return;
    }
    const QModelIndex next = view->model()->index(row + 1, count);
    view->setCurrentIndex(next);
    if (key != Qt::Key_Down)
        view->edit(next);
}

bool Tyaofangpandian::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // While a count is typed the keys go to the cell's editor.
        if (watched == DBGridEh1->view() && (enter || key == Qt::Key_Down)) {
            entryGridKey(key);
            return true;
        }
        if (enter && (watched == ComboBox12 || watched == ComboBox12->lineEdit() || watched == Edit5 || watched == Edit7)) {
            focusNextChild();
            return true;
        }
    }
    if (watched == ComboBox12->lineEdit() || watched == ComboBox12) {
        if (event->type() == QEvent::FocusIn && !ComboBox12->property("inside").toBool()) {
            ComboBox12->setProperty("inside", true);
            ComboBox12Enter();
        } else if (event->type() == QEvent::FocusOut && !ComboBox12->hasFocus() && !ComboBox12->view()->isVisible()) {
            ComboBox12->setProperty("inside", false);
            ComboBox12Exit();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// "盘点查看"

void Tyaofangpandian::viewTabChange()
{
    current_ = stateOf(Stocktake::kindOf(ComboBox9->currentText()));
    QString status = QStringLiteral("西药房：")
        + stateText(western_, "尚未开始录入，无法查看", "录入尚未完成，无法查看", "录入已经结束，可以查看")
        + QStringLiteral("\r中(草)药房：")
        + stateText(herbal_, "尚未开始录入，无法查看", "录入尚未完成，无法查看", "录入已经结束，可以查看");
    BitBtn8->setEnabled(false);
    QHeaderView* header = DBGridEh2->view()->horizontalHeader();
    header->setSortIndicatorShown(false);
    header->setSectionsClickable(false);
    paint(DBGridEh2, false);
    if (viewLoaded_ && current_ == Stocktake::Entered) {
        header->setSectionsClickable(true);
        header->setSortIndicatorShown(true);
        paint(DBGridEh2, true);
        status = QStringLiteral("提示：点击药品代码、成本价、预警值、库存量、盘点\r     量、差值标题可进行正向和反向排序");
    } else {
        BitBtn9->setEnabled(false);
        ADOQuery3->close();
    }
    setStatus(status);
    const QString p = ComboBox9->currentText();
    if (current_ == Stocktake::NotStarted)
        Messages::info(p + QStringLiteral("尚未开始录入，无法查看！"));
    else if (current_ == Stocktake::Entering)
        Messages::info(p + QStringLiteral("录入尚未完成，无法查看！"));
    else
        BitBtn8->setEnabled(true);
}

// A view loaded before is read again when its tab is shown: corrections
// may have changed it since.
void Tyaofangpandian::TabSheet3Show()
{
    if (!viewLoaded_ || !ADOQuery3->isOpen())
        return;
    try {
        ADOQuery3->requery();
        viewSortedByCode();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

// The view list as read: ordered by code, the code title marked.
void Tyaofangpandian::viewSortedByCode()
{
    viewSortField_ = QStringLiteral("code");
    viewSortAscending_ = true;
    DBGridEh2->view()->horizontalHeader()->setSortIndicator(DBGridEh2->columnIndex(viewSortField_), Qt::AscendingOrder);
    viewRows_ = ADOQuery3->recordCount();
}

void Tyaofangpandian::ComboBox9Change()
{
    ADOQuery3->close();
    viewLoaded_ = false;
    BitBtn9->setEnabled(false);
    PageControl1Change();
}

void Tyaofangpandian::BitBtn8Click()
{
    const QString p = ComboBox9->currentText();
    try {
        const QString table = Stocktake::workingTable(session_.db(), Stocktake::kindOf(p), Stocktake::Entered);
        if (table.isEmpty()) { // applied or cancelled on another workstation
            stateOf(Stocktake::kindOf(p)) = Stocktake::readState(session_.db(), Stocktake::kindOf(p));
            PageControl1Change();
            return;
        }
        viewLoaded_ = true;
        viewChoice_ = ComboBox10->currentText();
        QString condition = QStringLiteral(" where 1=1 ");
        if (viewChoice_ == QStringLiteral("盘点量大于库存量药品"))
            condition = QStringLiteral(" where pandainvalue>smallamount-saleamount");
        else if (viewChoice_ == QStringLiteral("盘点量小于库存量药品"))
            condition = QStringLiteral(" where pandainvalue<smallamount-saleamount");
        else if (viewChoice_ == QStringLiteral("盘点量等于库存量药品"))
            condition = QStringLiteral(" where pandainvalue=smallamount-saleamount ");
        ADOQuery3->setSql(QStringLiteral("select (smallamount-saleamount) as kucunnum,(pandainvalue-(smallamount-saleamount)) "
                                         "as cazhi, * from ")
                          + table + QStringLiteral(" ") + condition + QStringLiteral(" order by code"));
        ADOQuery3->open();
        viewSortedByCode();
        BitBtn9->setEnabled(viewRows_ > 0);
        if (viewRows_ == 0)
            Messages::info(QStringLiteral("当前条件无记录！"));
        PageControl1Change();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void Tyaofangpandian::DBGridEh2TitleBtnClick(int column)
{
    static const QStringList sortable{QStringLiteral("code"), QStringLiteral("costprice"), QStringLiteral("alarm"),
                                      QStringLiteral("kucunnum"), QStringLiteral("pandainvalue"), QStringLiteral("cazhi")};
    const QString field = DBGridEh2->columns().value(column).field;
    if (!ADOQuery3->isOpen() || !sortable.contains(field))
        return;
    // A new title sorts downwards first; the same title turns the order round.
    viewSortAscending_ = field == viewSortField_ && !viewSortAscending_;
    viewSortField_ = field;
    ADOQuery3->sortBy(field, viewSortAscending_);
    DBGridEh2->view()->horizontalHeader()->setSortIndicator(column, viewSortAscending_ ? Qt::AscendingOrder
                                                                                       : Qt::DescendingOrder);
}

void Tyaofangpandian::BitBtn9Click()
{
    if (!ADOQuery3->isOpen())
        return;
    ADOQuery3->first();
    reports_.view->print(*ADOQuery3, viewChoice_, ComboBox9->currentText(), footer());
}

// ---------------------------------------------------------------------------
// "盘点更正"

void Tyaofangpandian::correctionTabChange()
{
    const QString p = ComboBox11->currentText();
    const PharmacyKind kind = Stocktake::kindOf(p);
    current_ = stateOf(kind);
    ADOQuery5->setSql(QStringLiteral("select  a.* from pdchangejilu a,pandianjilu b where ")
                      + (kind == PharmacyKind::Western ? QStringLiteral("a.yaokuname='西药房'")
                                                       : QStringLiteral("(a.yaokuname='草药房' or a.yaokuname='中药房')"))
                      + QStringLiteral(" and a.temptablename=b.temptablename and b.luru=1 and b.success=0 and b.cancel=0 "
                                       "order by a.changetime"));
    ADOQuery5->open();
    corrections_ = ADOQuery5->recordCount();
    BitBtn10->setEnabled(corrections_ > 0);
    setStatus(QStringLiteral("西药房：")
                    + stateText(western_, "尚未开始录入，无法更正", "录入尚未完成，无法更正", "录入已经结束，可以更正")
                    + QStringLiteral("\r中(草)药房：")
                    + stateText(herbal_, "尚未开始录入，无法更正", "录入尚未完成，无法更正", "录入已经结束，可以更正"));
    ComboBox12->setEnabled(current_ == Stocktake::Entered);
    paint(ComboBox12, current_ == Stocktake::Entered);
    if (current_ == Stocktake::NotStarted) {
        ComboBox12->setEditText(QString());
        Messages::info(p + QStringLiteral("尚未开始录入，无法进行更正！"));
    } else if (current_ == Stocktake::Entering) {
        ComboBox12->setEditText(QString());
        Messages::info(p + QStringLiteral("录入尚未完成，无法进行更正！"));
    }
}

void Tyaofangpandian::ClearCorrectionFields()
{
    const QSignalBlocker quiet(Edit5);
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7})
        e->clear();
    unitCost_ = 0;
    for (QLabel* l : {Label15, Label19, Label21})
        l->clear();
    for (QLineEdit* e : {Edit5, Edit7}) {
        e->setEnabled(false);
        paint(e, false);
    }
    BitBtn11->setEnabled(false);
    chosenName_.clear();
    chosenBatch_.clear();
}

void Tyaofangpandian::ComboBox11Change()
{
    ClearCorrectionFields();
    ComboBox12->clear();
    ComboBox12->setEditText(QString());
    PageControl1Change();
}

void Tyaofangpandian::ComboBox12Enter()
{
    try {
        correctionTable_ = Stocktake::workingTable(session_.db(), Stocktake::kindOf(ComboBox11->currentText()),
                                                   Stocktake::Entered);
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
    ComboBox12->clear();
    ComboBox12->setEditText(QString());
    ClearCorrectionFields();
}

void Tyaofangpandian::ComboBox12Change(const QString& text)
{
    if (text.isEmpty() || correctionTable_.isEmpty())
        return;
    QLineEdit* edit = ComboBox12->lineEdit();
    if (text.endsWith(QLatin1Char(' ')) && ComboBox12->count() > 0) {
        edit->setText(ComboBox12->itemText(0));
        edit->setCursorPosition(edit->text().size());
        return;
    }
    try {
        const ResultSet rs = session_.db().query(QStringLiteral("select * from ") + correctionTable_
                                                 + QStringLiteral(" where code like '%") + Sql::text(text)
                                                 + QStringLiteral("%'"));
        if (!rs.rows.isEmpty()) {
            const int name = rs.columnIndex(QStringLiteral("medication"));
            const int batch = rs.columnIndex(QStringLiteral("pihao"));
            const auto entry = [&](const QVector<QVariant>& row) {
                return row.value(name).toString() + QLatin1Char('[') + row.value(batch).toString() + QLatin1Char(']');
            };
            ComboBox12->clear();
            if (rs.rows.size() == 1) {
                edit->setText(entry(rs.rows.first()));
            } else {
                for (const auto& row : rs.rows)
                    ComboBox12->addItem(entry(row));
                edit->setText(text); // filling the list must not replace what is typed
            }
        }
        edit->setCursorPosition(edit->text().size());
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

bool Tyaofangpandian::pickDrug(const QString& entry)
{
    const int open = entry.indexOf(QLatin1Char('['));
    const int close = entry.indexOf(QLatin1Char(']'));
    const QString name = open < 0 ? entry : entry.left(open);
    const QString batch = open < 0 || close < open ? QString() : entry.mid(open + 1, close - open - 1);
    const QString where = QStringLiteral(" where medication ='") + Sql::text(name)
        + (batch.isEmpty() ? QStringLiteral("' and (pihao is null or pihao='')")
                           : QStringLiteral("' and pihao='") + Sql::text(batch) + QLatin1Char('\''));
    Dataset row(session_.db());
    row.setSql(QStringLiteral("select * from ") + correctionTable_ + where);
    row.open();
    if (row.isEmpty())
        return false;
    chosenName_ = name;
    chosenBatch_ = batch;
    const QString unit = row.text(QStringLiteral("smallunit"));
    for (QLabel* l : {Label15, Label19, Label21})
        l->setText(unit);
    const double standard = row.number(QStringLiteral("standard")) > 0 ? row.number(QStringLiteral("standard")) : 1;
    const double cost = row.number(QStringLiteral("costprice"));
    const qlonglong book = row.value(QStringLiteral("smallamount")).toLongLong() - row.value(QStringLiteral("saleamount")).toLongLong();
    const double count = row.number(QStringLiteral("pandainvalue"));
    unitCost_ = cost / standard;
    Edit2->setText(fixed2(unitCost_));
    Edit1->setText(QString::number(book));
    Edit3->setText(fixed2(cost * (book / standard)));
    Edit4->setText(Sql::number(count));
    Edit5->setText(Edit4->text());
    Edit6->setText(fixed2(cost * count / standard));
    for (QLineEdit* e : {Edit5, Edit7}) {
        e->setEnabled(true);
        paint(e, true);
    }
    Edit5->setFocus();
    BitBtn11->setEnabled(true);
    return true;
}

void Tyaofangpandian::ComboBox12Exit()
{
    const QString text = ComboBox12->currentText();
    if (correctionTable_.isEmpty() || text.isEmpty())
        return;
    try {
        if (pickDrug(text))
            return;
        if (ComboBox12->count() == 0) {
            ComboBox12->setEditText(QString());
            return;
        }
        ComboBox12->setEditText(ComboBox12->itemText(0));
        if (pickDrug(ComboBox12->itemText(0)))
            return;
        Messages::info(QStringLiteral("没有该药的库存记录，无法完成盘点更改操作！"));
        ComboBox12->setFocus();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void Tyaofangpandian::Edit5Change()
{
    const double n = leadingNumber(Edit5->text());
    if (!(n > 0) && Edit5->text() != QStringLiteral("0")) {
        Edit5->setText(QStringLiteral("0")); // runs this again
        return;
    }
    // The value of the new count at the exact cost of a small unit.
    Edit6->setText(fixed2(std::max(0.0, n) * unitCost_));
}

void Tyaofangpandian::BitBtn11Click()
{
    const Session::Busy busy(session_);
    // The drug picked and the figures typed, read before any question.
    const QString name = chosenName_;
    const QString batch = chosenBatch_;
    const QString table = correctionTable_;
    const QString pharmacy = ComboBox11->currentText();
    if (Edit5->text().isEmpty()) {
        Edit5->setText(QStringLiteral("0"));
        Edit5->setFocus();
        return;
    }
    const QString reason = Edit7->text();
    if (reason.trimmed().isEmpty()) { // blanks are no reason
        Messages::info(QStringLiteral("请填写更改原因！"));
        Edit7->setFocus();
        return;
    }
    if (Stocktake::gbkLength(reason) > Stocktake::kReasonBytes) {
        Messages::info(QStringLiteral("更改原因不能超过25个字！"));
        Edit7->setFocus();
        return;
    }
    const double count = leadingNumber(Edit5->text());
    if (name.isEmpty() || table.isEmpty())
        return;
    if (!Messages::ask(QStringLiteral("确定要更改此药品的盘点量吗？")))
        return;
    try {
        if (!Stocktake::correct(session_.db(),
                                {table, pharmacy, name, batch, count, reason, operatorName_}, Clock::now())) {
            Messages::info(QStringLiteral("没有该药的库存记录，无法完成盘点更改操作！"));
            return;
        }
    } catch (const DbError& e) {
        Messages::databaseError(e);
        return;
    }
    PageControl1Change();
    ComboBox12->setFocus();
}

void Tyaofangpandian::BitBtn10Click()
{
    if (!ADOQuery5->isOpen())
        return;
    ADOQuery5->first();
    reports_.corrections->print(*ADOQuery5, ComboBox11->currentText(), footer());
}

// ---------------------------------------------------------------------------
// "盘点启用"

void Tyaofangpandian::ShowApplyStatus()
{
    setStatus(QStringLiteral("西药房：")
                    + stateText(western_, "尚未开始录入，无法启用新记录", "录入尚未完成，无法启用新记录",
                                "录入已经结束，可以启用新记录")
                    + QStringLiteral("\r草药房：")
                    + stateText(herbal_, "尚未开始录入，无法启用新记录", "录入尚未完成，无法启用新记录",
                                "录入已经结束，可以启用新记录"));
    current_ = stateOf(Stocktake::kindOf(ComboBox13->currentText()));
}

void Tyaofangpandian::applyTabChange()
{
    BitBtn3->hide();
    ShowApplyStatus();
    BitBtn13->setEnabled(false);
    BitBtn14->setEnabled(false);
    const QString p = ComboBox13->currentText();
    if (current_ == Stocktake::Entered) {
        applyKind_ = Stocktake::kindOf(p);
        applyTable_ = Stocktake::workingTable(session_.db(), applyKind_, Stocktake::Entered);
        BitBtn13->setEnabled(!Timer2->isActive());
        BitBtn14->setEnabled(!Timer2->isActive());
    } else if (current_ == Stocktake::NotStarted) {
        Messages::info(p + QStringLiteral("尚未开始录入，无法启用新记录！"));
    } else {
        Messages::info(p + QStringLiteral("录入尚未完成，无法启用新记录！"));
    }
}

void Tyaofangpandian::BitBtn13Click()
{
    const Session::Busy busy(session_);
    if (!Messages::ask(QStringLiteral("确定要启用新的") + ComboBox13->currentText() + QStringLiteral("记录吗？")))
        return;
    BitBtn13->setEnabled(false);
    BitBtn14->setEnabled(false);
    Animate2->setValue(0);
    Animate2->show();
    ticks_ = 0;
    Timer2->start();
}

void Tyaofangpandian::Timer2Timer()
{
    if (session_.busy())
        return;
    Animate2->setValue(++ticks_);
    if (ticks_ < kWaitTicks)
        return;
    Timer2->stop();
    ticks_ = 0;
    applyStocktake();
}

void Tyaofangpandian::applyStocktake()
{
    const Session::Busy busy(session_);
    // The stocktake shown when the pharmacist pressed the button.
    const QString table = applyTable_;
    const PharmacyKind kind = applyKind_;
    const QString p = ComboBox13->currentText();
    try {
        if (!session_.db().procedureExists(QStringLiteral("QYXinJiLu"))) {
            Animate2->hide();
            Messages::warn(QStringLiteral("数据库程序不存在，暂时不能启用新记录。\n\n请联系系统服务提供商!"),
                           QStringLiteral("系统提示"));
            BitBtn13->setEnabled(true);
            BitBtn14->setEnabled(true);
            return;
        }
        const bool applied = Stocktake::apply(session_.db(), kind, table, session_.AdminRestriction, Clock::now());
        Animate2->hide();
        stateOf(kind) = Stocktake::readState(session_.db(), kind);
        lastText_ = Stocktake::lastStocktakeText(session_.db());
        ShowApplyStatus();
        BitBtn13->setEnabled(false);
        BitBtn14->setEnabled(false);
        if (!applied) { // applied or cancelled on another workstation meanwhile
            Messages::info(p + QStringLiteral("本次盘点已不在待启用状态，未启用！"));
            PageControl1Change();
            return;
        }
        if (Messages::ask(QStringLiteral("启用成功！是否要打印本次盘点报告？")))
            reports_.stocktake->print(session_.db(), table, p, footer());
    } catch (const DbError& e) {
        Animate2->hide();
        Messages::databaseError(e);
        BitBtn13->setEnabled(true);
        BitBtn14->setEnabled(true);
    }
}

void Tyaofangpandian::BitBtn14Click()
{
    const Session::Busy busy(session_);
    const QString table = applyTable_;
    const PharmacyKind kind = applyKind_;
    if (!Messages::ask(QStringLiteral("确定要取消本次") + ComboBox13->currentText() + QStringLiteral("盘点吗？")))
        return;
    try {
        Stocktake::cancel(session_.db(), table);
        stateOf(kind) = Stocktake::readState(session_.db(), kind);
    } catch (const DbError& e) {
        Messages::databaseError(e);
        return;
    }
    Messages::info(QStringLiteral("取消完成！"));
    PageControl1Change();
}
