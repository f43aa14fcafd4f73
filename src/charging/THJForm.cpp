#include "THJForm.h"

#include "charging/core/Charging.h"

#include "db/Clock.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/Session.h"
#include "db/Sql.h"
#include "domain/PharmacyKind.h"
#include "domain/Status.h"
#include "ui/DataGrid.h"
#include "ui/Messages.h"
#include "ui/Named.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace {

const QString kWesternKind = QStringLiteral("西药处方");
const QString kHerbalKind = QStringLiteral("草药处方");
const QString kCustomKind = QStringLiteral("自定义项");
const QString kStandardKind = QStringLiteral("标准代码");

// Search-list entries: an 11-character key field, then the name.
constexpr int kKeyWidth = 11;
constexpr int kKeyLength = 8;

// Grid money: two decimals, a third when a small-unit price has one, so
// that no figure is rounded away on screen.
const QString kMoney = QStringLiteral("0.00#");

QLabel* label(QWidget* parent, const char* name, const QString& caption, int x, int y, int width = 64)
{
    auto* l = named(new QLabel(caption, parent), name);
    l->setGeometry(x, y, width, 24);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

template <typename T>
T* field(T* widget, const char* name, int x, int y, int width)
{
    named(widget, name)->setGeometry(x, y, width, 24);
    return widget;
}

QComboBox* comboBox(QWidget* parent, const char* name, int x, int y, int width, bool editable)
{
    auto* box = field(new QComboBox(parent), name, x, y, width);
    box->setEditable(editable);
    if (editable) {
        box->setCompleter(nullptr);
        box->setInsertPolicy(QComboBox::NoInsert);
    }
    return box;
}

// A whole number as the pharmacist types it, or nothing.
std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// The highest unit price taken: a mistyped exponent would otherwise be charged.
constexpr double kHighestPrice = 999999.99;

// A price: a plain decimal number from 0 to kHighestPrice.
std::optional<double> price(const QString& text)
{
    bool ok = false;
    const double p = text.trimmed().toDouble(&ok);
    return ok && p >= 0 && p <= kHighestPrice ? std::optional<double>(p) : std::nullopt;
}

} // namespace

THJForm::THJForm(Session& session, QWidget* parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("THJForm"));
    setWindowTitle(QStringLiteral("划价收费"));
    // No title-bar buttons: the window is left through 提交 or 关闭.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(800, 520);

    ADOQuery1 = named(new Dataset(session_.db(), this), "ADOQuery1");
    ADOQuery2 = named(new Dataset(session_.db(), this), "ADOQuery2");
    ADOQuery3 = named(new Dataset(session_.db(), this), "ADOQuery3");
    buildScreen();
    buildFlow();
}

THJForm::~THJForm() = default;

QString THJForm::serialNumber() const
{
    return SN->text();
}

void THJForm::buildScreen()
{
    GroupBox1 = named(new QGroupBox(QStringLiteral("病人基本信息"), this), "GroupBox1");
    GroupBox1->setGeometry(8, 6, 784, 86);
    Label1 = label(GroupBox1, "Label1", QStringLiteral("姓名："), 6, 22, 44);
    Edit1 = field(new QLineEdit(GroupBox1), "Edit1", 52, 22, 100);
    Label4 = label(GroupBox1, "Label4", QStringLiteral("性别："), 160, 22, 44);
    RBtn1 = field(new QRadioButton(QStringLiteral("男"), GroupBox1), "RBtn1", 208, 22, 44);
    RBtn2 = field(new QRadioButton(QStringLiteral("女"), GroupBox1), "RBtn2", 254, 22, 44);
    RBtn1->setChecked(true);
    Label13 = label(GroupBox1, "Label13", QStringLiteral("年龄："), 300, 22, 44);
    Edit5 = field(new QLineEdit(QStringLiteral("0"), GroupBox1), "Edit5", 346, 22, 50);
    // As many characters as the charge tables keep: SQL Server refuses more.
    Edit1->setMaxLength(10);
    Edit5->setMaxLength(4);
    Label3 = label(GroupBox1, "Label3", QStringLiteral("医师："), 404, 22, 44);
    CBoxYishi = comboBox(GroupBox1, "CBoxYishi", 450, 22, 120, true);
    Label2 = label(GroupBox1, "Label2", QStringLiteral("付费类型："), 6, 54, 70);
    CBoxPaytype = comboBox(GroupBox1, "CBoxPaytype", 78, 54, 120, false);
    Label6 = label(GroupBox1, "Label6", QStringLiteral("流水号："), 404, 54, 56);
    SN = field(new QLabel(GroupBox1), "SN", 462, 54, 200);

    GroupBox2 = named(new QGroupBox(QStringLiteral("操作面板"), this), "GroupBox2");
    GroupBox2->setGeometry(8, 98, 250, 414);
    Label5 = label(GroupBox2, "Label5", QStringLiteral("项目选择："), 4, 24, 72);
    CBoxItem = comboBox(GroupBox2, "CBoxItem", 80, 24, 160, false);
    Label8 = label(GroupBox2, "Label8", QStringLiteral("药品检索："), 4, 56, 72);
    CBoxMed = comboBox(GroupBox2, "CBoxMed", 80, 56, 160, true);
    CBoxMed->setMaxVisibleItems(20);
    Label9 = label(GroupBox2, "Label9", QStringLiteral("数量："), 4, 88, 72);
    Edit2 = field(new QLineEdit(GroupBox2), "Edit2", 80, 88, 160);
    Label11 = label(GroupBox2, "Label11", QStringLiteral("单价："), 4, 120, 72);
    Edit3 = field(new QLineEdit(GroupBox2), "Edit3", 80, 120, 160);
    Label12 = label(GroupBox2, "Label12", QStringLiteral("单位："), 4, 152, 72);
    CBoxUnit = comboBox(GroupBox2, "CBoxUnit", 80, 152, 160, true);
    Label14 = label(GroupBox2, "Label14", QStringLiteral("核算："), 4, 184, 72);
    CBoxHesuan = comboBox(GroupBox2, "CBoxHesuan", 80, 184, 160, true);
    Label10 = label(GroupBox2, "Label10", QStringLiteral("付数："), 4, 216, 72);
    Edit6 = field(new QLineEdit(GroupBox2), "Edit6", 80, 216, 160);
    Label7 = label(GroupBox2, "Label7", QStringLiteral("库存："), 4, 248, 72);
    Edit4 = field(new QLineEdit(GroupBox2), "Edit4", 80, 248, 160);
    Edit4->setReadOnly(true);
    Edit4->setStyleSheet(QStringLiteral("color: red;"));

    const auto button = [this](const char* name, const QString& caption, int x, int y) {
        auto* b = named(new QPushButton(caption, GroupBox2), name);
        b->setGeometry(x, y, 110, 32);
        return b;
    };
    BtnOK = button("BtnOK", QStringLiteral("添加(&A)"), 14, 288);
    BtnDel = button("BtnDel", QStringLiteral("删除(&D)"), 130, 288);
    BtnPut = button("BtnPut", QStringLiteral("提交(&P)"), 14, 326);
    BtnExit = button("BtnExit", QStringLiteral("关闭(&X)"), 130, 326);
    BtnJiezhang = button("BtnJiezhang", QStringLiteral("结帐(&O)"), 14, 364);

    GroupBox3 = named(new QGroupBox(QStringLiteral("病人处方"), this), "GroupBox3");
    GroupBox3->setGeometry(264, 98, 528, 200);
    DBGridEh1 = named(new DataGrid(GroupBox3), "DBGridEh1");
    DBGridEh1->setGeometry(6, 18, 516, 176);
    DBGridEh1->setDataset(ADOQuery2);
    DBGridEh1->setColumns({
        {.field = "number", .caption = "序号", .width = 30, .alignment = Qt::AlignCenter},
        {.field = "name", .caption = "姓名", .width = 45, .alignment = Qt::AlignCenter},
        {.field = "item", .caption = "项目", .width = 120, .alignment = Qt::AlignCenter},
        {.field = "unit", .caption = "单位", .width = 30, .alignment = Qt::AlignCenter},
        {.field = "amount", .caption = "数量", .width = 30, .alignment = Qt::AlignCenter},
        {.field = "unitprice", .caption = "单价", .width = 60, .alignment = Qt::AlignCenter, .displayFormat = kMoney},
        {.field = "totalprice", .caption = "合计", .width = 60, .alignment = Qt::AlignCenter, .displayFormat = kMoney,
         .footer = GridColumn::Sum},
        {.field = "checkto", .caption = "核算科别", .alignment = Qt::AlignCenter},
        {.field = "doctor", .caption = "医师", .width = 50, .alignment = Qt::AlignCenter},
    });
    DBGridEh1->setStretchColumns(true);

    GroupBox4 = named(new QGroupBox(QStringLiteral("药品处方明细"), this), "GroupBox4");
    GroupBox4->setGeometry(264, 304, 528, 208);
    DBGridEh2 = named(new DataGrid(GroupBox4), "DBGridEh2");
    DBGridEh2->setGeometry(6, 18, 516, 184);
    DBGridEh2->setDataset(ADOQuery3);
    DBGridEh2->setColumns({
        {.field = "medication", .caption = "药名", .width = 170, .alignment = Qt::AlignCenter},
        {.field = "unit", .caption = "单位", .width = 40, .alignment = Qt::AlignCenter},
        {.field = "amount", .caption = "数量", .width = 50, .alignment = Qt::AlignCenter},
        {.field = "unitprice", .caption = "单价", .alignment = Qt::AlignCenter, .displayFormat = kMoney},
        {.field = "price", .caption = "合计", .alignment = Qt::AlignCenter, .displayFormat = kMoney,
         .footer = GridColumn::Sum},
    });
    DBGridEh2->setStretchColumns(true);

    connect(CBoxMed->lineEdit(), &QLineEdit::textEdited, this, &THJForm::CBoxMedChange);
    connect(CBoxMed, &QComboBox::activated, this, [this] { ListPicked = true; });
    connect(CBoxUnit, &QComboBox::currentIndexChanged, this, &THJForm::CBoxUnitChange);
    connect(DBGridEh1->view(), &QTableView::clicked, this, &THJForm::DBGridEh1CellClick);
    connect(BtnOK, &QPushButton::clicked, this, &THJForm::BtnOKClick);
    connect(BtnDel, &QPushButton::clicked, this, &THJForm::BtnDelClick);
    connect(BtnPut, &QPushButton::clicked, this, &THJForm::BtnPutClick);
    connect(BtnExit, &QPushButton::clicked, this, &THJForm::BtnExitClick);
    connect(BtnJiezhang, &QPushButton::clicked, this, &THJForm::BtnJiezhangClick);
}

// The counter's keyboard flow: a whole prescription is charged without the
// mouse.
void THJForm::buildFlow()
{
    flow_ = {
        {Edit1, {RBtn1, false}},        {RBtn1, {Edit5, true}},         {RBtn2, {Edit5, true}},
        {Edit5, {CBoxYishi, false}},    {CBoxYishi, {CBoxPaytype, true}}, {CBoxPaytype, {CBoxItem, false}},
        {CBoxItem, {CBoxMed, true}},    {CBoxMed, {Edit2, false}},      {Edit2, {Edit3, true}},
        {Edit3, {CBoxUnit, true}},      {CBoxUnit, {CBoxHesuan, true}}, {CBoxHesuan, {Edit6, true}},
        {Edit6, {BtnOK, false}},
    };
    for (auto it = flow_.cbegin(); it != flow_.cend(); ++it)
        it.key()->installEventFilter(this);
    DBGridEh1->view()->installEventFilter(this);
    DBGridEh2->view()->installEventFilter(this);
    QWidget* order[] = {Edit1, RBtn1, RBtn2, Edit5, CBoxYishi, CBoxPaytype, CBoxItem, CBoxMed, Edit2, Edit3,
                        CBoxUnit, CBoxHesuan, Edit6, BtnOK, BtnDel, BtnPut, BtnExit, BtnJiezhang};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

bool THJForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto step = flow_.constFind(watched);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (step != flow_.cend() && (enter || (step->tab && key->key() == Qt::Key_Tab))) {
            QWidget* next = step->next;
            if (watched == CBoxHesuan && !Edit6->isEnabled())
                next = BtnOK;
            next->setFocus(Qt::TabFocusReason);
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
        return QDialog::eventFilter(watched, event);
    // A list's popup or a message box takes the focus only for a moment: that
    // is neither entering nor leaving the field.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason || !opened_)
        return QDialog::eventFilter(watched, event);
    const bool in = event->type() == QEvent::FocusIn;
    try {
        if (watched == CBoxItem)
            in ? CBoxItemEnter() : CBoxItemExit();
        else if (watched == CBoxMed)
            in ? CBoxMedEnter() : CBoxMedExit();
        else if (in && watched == DBGridEh1->view())
            LastGridLines = false;
        else if (in && watched == DBGridEh2->view())
            LastGridLines = true;
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
    return QDialog::eventFilter(watched, event);
}

// Escape is the close button: it asks first.
void THJForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        BtnExitClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void THJForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (opened_ || event->spontaneous())
        return;
    try {
        FormShow();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
    opened_ = true;
}

// ---------------------------------------------------------------- opening

void THJForm::FormShow()
{
    Charging::ensureWorkingTables(session_.db());
    fillLists();
    BtnJiezhang->setEnabled(!session_.db()
                                 .query(QStringLiteral("select top 1 * from todaydata where operator='")
                                        + Sql::text(session_.CurrentUserName) + QLatin1Char('\''))
                                 .rows.isEmpty());
    buildSerialNumber();
    for (QComboBox* list : {CBoxPaytype, CBoxYishi, CBoxItem, CBoxHesuan})
        list->setCurrentIndex(list->count() > 0 ? 0 : -1);
    OpeningTime = Clock::now();
    PatientRowWritten = false;
    NewPrescriptionPending = true;
    LastGridLines = false;
    Edit5->setText(QStringLiteral("0"));
    ClearItemEntry();
    CBoxItemExit();
}

void THJForm::fillLists()
{
    Connection& db = session_.db();
    const auto firstColumn = [&db](const QString& sql) {
        QStringList values;
        for (const auto& row : db.query(sql).rows)
            values << row.first().toString();
        return values;
    };
    const QStringList doctors = firstColumn(QStringLiteral("select doctor from yishi where popedom=1"));
    CBoxYishi->clear();
    CBoxYishi->addItems(doctors.isEmpty() ? QStringList{QStringLiteral("未命名")} : doctors);
    CBoxPaytype->clear();
    CBoxPaytype->addItems(firstColumn(QStringLiteral("select jiesuanfangshi from jiesuan ")));
    // Only the four kinds the window knows how to search and price.
    CBoxItem->clear();
    for (const QString& kind : firstColumn(QStringLiteral("select item from huajiaxuanze")))
        if (QStringList{kWesternKind, kHerbalKind, kCustomKind, kStandardKind}.contains(kind.trimmed()))
            CBoxItem->addItem(kind.trimmed());
    CBoxHesuan->clear();
    CBoxHesuan->addItems(firstColumn(QStringLiteral("select section from section")));
}

void THJForm::buildSerialNumber()
{
    Connection& db = session_.db();
    const QString user = Sql::text(session_.CurrentUserName);
    const auto settled = db.query(QStringLiteral("select * from jiezhangjilu where jiezhangoperator='") + user
                                  + QLatin1Char('\''))
                             .rows.size();
    const auto patients = db.query(QStringLiteral("select * from tddatatemp where operator='") + user
                                   + QStringLiteral("' union select * from todaydata where operator='") + user
                                   + QLatin1Char('\''))
                              .rows.size();
    SN->setText(session_.CurrentUserCode + QLatin1Char('-') + QString::number(settled + 1) + QLatin1Char('-')
                + QString::number(patients + 1));
}

void THJForm::ClearItemEntry()
{
    Edit2->clear();
    Edit3->clear();
    Edit4->clear();
    const QSignalBlocker quiet(CBoxUnit);
    CBoxUnit->clear();
    ListPicked = false;
}

// ------------------------------------------------------------ entry panel

THJForm::Kind THJForm::kind() const
{
    const QString text = CBoxItem->currentText();
    if (text == kHerbalKind)
        return Kind::Herbal;
    if (text == kCustomKind)
        return Kind::Custom;
    if (text == kStandardKind)
        return Kind::Standard;
    return Kind::Western;
}

void THJForm::CBoxItemEnter()
{
    CBoxMed->clear();
    ADOQuery3->close();
    linesNumber_.clear();
}

// Leaving the kind list always starts a new prescription header with the
// next addition; only drugs are given in doses.
void THJForm::CBoxItemExit()
{
    if (CBoxItem->currentIndex() < 0 && CBoxItem->count() > 0)
        CBoxItem->setCurrentIndex(0);
    NewPrescriptionPending = true;
    Edit6->setText(QStringLiteral("1"));
    Edit6->setEnabled(isDrug(kind()));
}

// Entering the search box offers the first items of the kind, in their
// usual order.
void THJForm::CBoxMedEnter()
{
    ClearItemEntry();
    ListPicked = false;
    QString sql;
    switch (kind()) {
    case Kind::Western: sql = QStringLiteral("select top 10 * from xiyaofang  order by times"); break;
    case Kind::Herbal: sql = QStringLiteral("select top 10 * from zhongyaofang  order by times"); break;
    case Kind::Custom: sql = QStringLiteral("select top 10 * from shoufei  order by times"); break;
    case Kind::Standard: sql = QStringLiteral("select top 10 * from  stdcode  order by times"); break;
    }
    Dataset rows(session_.db());
    rows.setSql(sql);
    rows.open();
    const QSignalBlocker quiet(CBoxMed);
    filling_ = true;
    CBoxMed->clear();
    fillSearchList(rows, 9);
    CBoxMed->setCurrentIndex(-1);
    filling_ = false;
}

// What the pharmacist types finds codes (drugs) or codes and pinyin codes
// (charge items) containing it. Once an entry was picked the list stays.
void THJForm::CBoxMedChange(const QString& text)
{
    if (filling_)
        return;
    try {
        const QString t = Sql::text(text);
        QString sql;
        switch (kind()) {
        case Kind::Western:
        case Kind::Herbal:
            sql = QStringLiteral("select * from ") + Pharmacy::stockTable(kind() == Kind::Western ? PharmacyKind::Western
                                                                                                 : PharmacyKind::Herbal)
                + QStringLiteral(" where code like '%") + t.toUpper() + QStringLiteral("%' or code like '%")
                + t.toLower() + QStringLiteral("%' order by times");
            break;
        case Kind::Custom:
            sql = QStringLiteral("select * from shoufei where code like '%") + t + QStringLiteral("%' or py like '%") + t
                + QStringLiteral("%' order by times");
            break;
        case Kind::Standard:
            sql = QStringLiteral("select * from  stdcode where code like '%") + t + QStringLiteral("%' or py like '%")
                + t + QStringLiteral("%' order by times");
            break;
        }
        Dataset rows(session_.db());
        rows.setSql(sql);
        rows.open();
        if (ListPicked)
            return;
        QLineEdit* edit = CBoxMed->lineEdit();
        const int cursor = edit->cursorPosition();
        const QSignalBlocker quiet(CBoxMed);
        filling_ = true;
        CBoxMed->clear();
        fillSearchList(rows, 49);
        if (rows.recordCount() == 1) {
            CBoxMed->setCurrentIndex(0);
        } else {
            CBoxMed->setCurrentIndex(-1);
            CBoxMed->setEditText(text);
            edit->setCursorPosition(cursor);
        }
        filling_ = false;
    } catch (const DbError& e) {
        filling_ = false;
        Messages::databaseError(e);
    }
}

void THJForm::fillSearchList(Dataset& rows, int limit)
{
    for (rows.first(); !rows.eof() && CBoxMed->count() < limit; rows.next())
        CBoxMed->addItem(searchEntry(rows));
}

// "abcdefgh   布洛芬片": the key lower-cased, cut to eight characters and
// padded to eleven, then the name.
QString THJForm::searchEntry(const Dataset& rows) const
{
    const bool drug = isDrug(kind());
    const QString key = rows.text(drug ? QStringLiteral("code") : QStringLiteral("py")).toLower().left(kKeyLength);
    return key.leftJustified(kKeyWidth, QLatin1Char(' '))
        + rows.text(drug ? QStringLiteral("medication") : QStringLiteral("item"));
}

void THJForm::CBoxMedExit()
{
    if (CBoxMed->currentIndex() < 0 && CBoxMed->count() > 0) {
        const QSignalBlocker quiet(CBoxMed);
        CBoxMed->setCurrentIndex(0);
    }
    QString name = CBoxMed->currentText();
    if (name.size() > kKeyWidth)
        name.remove(0, kKeyWidth);
    lookUp(name);
}

// The looked-up row fills the entry: price, units, accounting department
// and, for a drug, what is left of its stock for new charges.
void THJForm::lookUp(const QString& name)
{
    Edit2->setText(QStringLiteral("1"));
    const Kind k = kind();
    const QString n = Sql::text(name);
    switch (k) {
    case Kind::Western:
    case Kind::Herbal:
        ADOQuery1->setSql(QStringLiteral("select * from ")
                          + Pharmacy::stockTable(k == Kind::Western ? PharmacyKind::Western : PharmacyKind::Herbal)
                          + QStringLiteral("  where medication = '") + n + QLatin1Char('\''));
        if (session_.AdminRestriction)
            ADOQuery1->addLine(session_.adminLine());
        break;
    case Kind::Custom:
        ADOQuery1->setSql(QStringLiteral("select * from shoufei where item = '") + n + QLatin1Char('\''));
        break;
    case Kind::Standard:
        ADOQuery1->setSql(QStringLiteral("select * from stdcode where item = '") + n + QLatin1Char('\''));
        break;
    }
    ADOQuery1->open();
    lookedUpKind_ = k;
    if (ADOQuery1->isEmpty()) {
        // Back to the search box when going on to the entry; going back
        // to the kind list or to the patient stays possible.
        QMetaObject::invokeMethod(
            this,
            [this] {
                QWidget* now = QApplication::focusWidget();
                for (QWidget* entry : std::initializer_list<QWidget*>{Edit2, Edit3, CBoxUnit, CBoxHesuan, Edit6})
                    if (now == entry)
                        CBoxMed->setFocus();
            },
            Qt::QueuedConnection);
        return;
    }
    const QSignalBlocker quiet(CBoxUnit);
    CBoxUnit->clear();
    if (isDrug(k)) {
        CBoxUnit->addItem(ADOQuery1->text(QStringLiteral("smallunit")));
        CBoxUnit->addItem(ADOQuery1->text(QStringLiteral("bigunit")));
        CBoxUnit->setCurrentIndex(0);
        showDrugPrice();
        ShownStock = shownStock(name);
        Edit4->setText(QString::number(ShownStock));
        CBoxHesuan->setEditText(Pharmacy::name(k == Kind::Western ? PharmacyKind::Western : PharmacyKind::Herbal));
    } else {
        if (k == Kind::Standard) {
            PriceColumn = session_.db().scalar(QStringLiteral("select pricestd from queryset")).toString().trimmed();
            Edit3->setText(QString::asprintf("%.2f", ADOQuery1->number(PriceColumn)));
        } else {
            Edit3->setText(QString::asprintf("%.2f", ADOQuery1->number(QStringLiteral("price"))));
        }
        CBoxUnit->addItem(ADOQuery1->text(QStringLiteral("unit")));
        CBoxUnit->setCurrentIndex(0);
        CBoxHesuan->setEditText(ADOQuery1->text(QStringLiteral("checkto")));
    }
    if (Edit6->text().isEmpty())
        Edit6->setText(QStringLiteral("1"));
}

// The price of one unit of the chosen unit: the small-unit price (three
// decimals for Western drugs, two for herbal), or the big-unit price when
// the big unit is chosen. A row without standard has no small-unit price.
void THJForm::showDrugPrice()
{
    const double bigprice = ADOQuery1->number(QStringLiteral("bigprice"));
    const int standard = ADOQuery1->integer(QStringLiteral("standard"));
    const char* format = lookedUpKind_ == Kind::Western ? "%.3f" : "%.2f";
    const bool big = CBoxUnit->currentIndex() == 1
        && ADOQuery1->text(QStringLiteral("bigunit")) != ADOQuery1->text(QStringLiteral("smallunit"));
    if (big)
        Edit3->setText(QString::asprintf(format, bigprice));
    else if (standard > 0)
        Edit3->setText(QString::asprintf(format, bigprice / standard));
    else
        Edit3->clear();
}

void THJForm::CBoxUnitChange()
{
    if (ADOQuery1->isOpen() && !ADOQuery1->isEmpty() && isDrug(lookedUpKind_))
        showDrugPrice();
}

// Small units on hand less every unpaid line of the drug: outpatient and
// ward lines waiting at the pharmacy, and lines in any open charging window.
// Whatever cannot be promised whole is not offered.
int THJForm::shownStock(const QString& medication)
{
    Connection& db = session_.db();
    double pending = 0;
    for (const char* table : {"todayrecipe", "wardrecipe", "tdrecipetemp"}) {
        const ResultSet rs = db.query(QStringLiteral("select medication,amount from %1 where medication='")
                                          .arg(QLatin1String(table))
                                      + Sql::text(medication) + QStringLiteral("' and status='已付'"));
        for (const auto& row : rs.rows)
            pending += row[1].toDouble();
    }
    const double onHand =
        ADOQuery1->number(QStringLiteral("smallamount")) - ADOQuery1->number(QStringLiteral("saleamount"));
    return static_cast<int>(std::floor(onHand - pending + 1e-9));
}

// ------------------------------------------------------------------ grids

void THJForm::DBGridEh1CellClick()
{
    try {
        ADOQuery3->close();
        linesNumber_.clear();
        if (!ADOQuery2->isOpen() || ADOQuery2->isEmpty())
            return;
        const QString item = ADOQuery2->text(QStringLiteral("item"));
        if (item == Pharmacy::chargeItem(PharmacyKind::Western) || item == Pharmacy::chargeItem(PharmacyKind::Herbal))
            openLines(ADOQuery2->text(QStringLiteral("number")));
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

QString THJForm::serialCondition() const
{
    return QStringLiteral(" where serialnumber='") + Sql::text(serialNumber()) + QLatin1Char('\'');
}

void THJForm::openHeaders()
{
    ADOQuery2->setSql(QStringLiteral("select * from tdbalancedetailtemp") + serialCondition());
    ADOQuery2->open();
}

void THJForm::openLines(const QString& number)
{
    ADOQuery3->setSql(QStringLiteral("select * from tdrecipetemp") + serialCondition() + QStringLiteral(" and number='")
                      + Sql::text(number) + QLatin1Char('\''));
    ADOQuery3->open();
    linesNumber_ = number;
}

// ---------------------------------------------------------------- adding

void THJForm::BtnOKClick()
{
    const Session::Busy busy(session_);
    try {
        addCharge();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void THJForm::addCharge()
{
    if (Edit1->text().trimmed().isEmpty() || CBoxYishi->currentText().trimmed().isEmpty()
        || CBoxPaytype->currentText().isEmpty()) {
        Messages::plain(QStringLiteral("请把病人基本信息填写完整!"));
        Edit1->setFocus();
        return;
    }
    // Everything typed is checked before anything is written.
    const std::optional<int> quantity = wholeNumber(Edit2->text());
    if (!quantity || *quantity <= 0) {
        Messages::warn(QStringLiteral("数量必须是大于0的整数!"));
        Edit2->setFocus();
        return;
    }
    const std::optional<int> doses = wholeNumber(Edit6->text());
    if (!doses || *doses <= 0) {
        Messages::warn(QStringLiteral("付数必须是大于0的整数!"));
        Edit6->setFocus();
        return;
    }
    const Kind k = kind();
    const bool drug = isDrug(k);
    const qint64 q = qint64(*quantity) * *doses; // beyond int when both are large
    const bool lookedUp = ADOQuery1->isOpen() && !ADOQuery1->isEmpty() && lookedUpKind_ == k;
    if (drug) {
        // The stock figure is in small units; a line in the big unit takes
        // `standard` of them per unit.
        const bool big = lookedUp && CBoxUnit->currentText() == ADOQuery1->text(QStringLiteral("bigunit"))
            && CBoxUnit->currentText() != ADOQuery1->text(QStringLiteral("smallunit"));
        const qint64 smallUnits = big ? q * ADOQuery1->integer(QStringLiteral("standard")) : q;
        if (ShownStock < smallUnits) {
            Messages::warn(QStringLiteral("药品库存量不够病人需求!"));
            Edit2->setFocus();
            return;
        }
    }
    if (!lookedUp) {
        CBoxMed->setFocus();
        return;
    }
    if (drug && ADOQuery1->integer(QStringLiteral("standard")) <= 0) {
        Messages::warn(QStringLiteral("该药品规格为0，没有单价，不能划价!"));
        CBoxMed->setFocus();
        return;
    }
    const std::optional<double> unitPrice = price(Edit3->text());
    if (!unitPrice) {
        Messages::warn(QStringLiteral("单价必须是0到999999.99之间的数字!"));
        Edit3->setFocus();
        return;
    }

    Connection& db = session_.db();
    const QString serial = serialNumber();
    const QString name = Edit1->text().trimmed();
    const QString sex = RBtn1->isChecked() ? QStringLiteral("男") : QStringLiteral("女");
    const QString doctor = CBoxYishi->currentText();
    const QString payment = CBoxPaytype->currentText();
    const QString user = session_.CurrentUserName;
    const PharmacyKind pharmacy = k == Kind::Herbal ? PharmacyKind::Herbal : PharmacyKind::Western;
    QString section = DoctorSection;
    QString number = CurrentNumber;
    const bool newHeader = NewPrescriptionPending;
    {
        Connection::Transaction transaction(db);
        if (!PatientRowWritten) {
            const ResultSet found = db.query(QStringLiteral("select section from yishi where doctor='") + Sql::text(doctor)
                                             + QLatin1Char('\''));
            if (!found.rows.isEmpty())
                section = found.rows.first().first().toString();
            Charging::insertRow(session_.db(), QStringLiteral("tddatatemp"),
                      {{"serialnumber", serial}, {"name", name}, {"sex", sex}, {"age", Edit5->text()},
                       {"doctor", doctor}, {"jiesuanfangshi", payment}, {"section", section}, {"time", OpeningTime},
                       {"[修改状态]", 0}, {"totalprice", 0}, {"status", Status::charged()}, {"operator", user},
                       {"month", 0}});
        }
        const Charging::Values common = {
            {"name", name},       {"sex", sex},   {"age", Edit5->text()}, {"time", OpeningTime},
            {"doctor", doctor},   {"section", section}, {"jiesuanfangshi", payment}, {"operator", user},
            {"status", Status::charged()}, {"fixtoint", true}, {"discount", 0}, {"month", 0},
        };
        if (newHeader) {
            const auto headers =
                db.query(QStringLiteral("select * from tdbalancedetailtemp") + serialCondition()).rows.size();
            number = QString::number(headers + 1);
            Charging::Values header = common + Charging::Values{{"serialnumber", serial}, {"number", number}, {"jiashou", 0}};
            if (drug) {
                // Its money follows its lines (priceHeader).
                header += Charging::Values{{"code", k == Kind::Western ? QStringLiteral("XYF") : QStringLiteral("CYF")},
                                 {"item", Pharmacy::chargeItem(pharmacy)}, {"unit", QStringLiteral("付")},
                                 {"checkto", Pharmacy::name(pharmacy)}, {"caiwu", Pharmacy::chargeItem(pharmacy)},
                                 {"amount", *doses}, {"unitprice", 0}, {"totalprice", 0}, {"trueprice", 0},
                                 {"shou", 0}};
            } else {
                // A charge item: its quantity at its price.
                const double money = *quantity * *unitPrice;
                header += Charging::Values{{"code", ADOQuery1->value(QStringLiteral("code"))},
                                 {"item", ADOQuery1->value(QStringLiteral("item"))},
                                 {"unit", ADOQuery1->value(QStringLiteral("unit"))},
                                 {"checkto", CBoxHesuan->currentText()},
                                 {"caiwu", ADOQuery1->value(QStringLiteral("caiwu"))}, {"amount", *quantity},
                                 {"unitprice", *unitPrice}, {"totalprice", money}, {"trueprice", money},
                                 {"shou", money}};
            }
            Charging::insertRow(session_.db(), QStringLiteral("tdbalancedetailtemp"), header);
        }
        if (drug) {
            Charging::insertRow(session_.db(), QStringLiteral("tdrecipetemp"),
                      common
                          + Charging::Values{{"serialnumber", serial}, {"number", number.toInt()},
                                   {"code", ADOQuery1->value(QStringLiteral("code"))},
                                   {"medication", ADOQuery1->value(QStringLiteral("medication"))},
                                   {"pihao", ADOQuery1->value(QStringLiteral("pihao"))},
                                   {"type", ADOQuery1->value(QStringLiteral("type"))}, {"amount", q},
                                   {"unit", CBoxUnit->currentText()}, {"unitprice", *unitPrice},
                                   {"price", *unitPrice * q}, {"multiple", 1},
                                   {"caiwu", Pharmacy::chargeItem(pharmacy)}, {"zhenduanfei", 0}, {"number2", 0},
                                   {"totalunitprice", 0}, {"totalcount", 0}, {"totaltruecount", 0}});
            priceHeader(number);
        }
        transaction.commit();
    }
    // The window's state follows only what was written.
    PatientRowWritten = true;
    DoctorSection = section;
    CurrentNumber = number;
    if (drug)
        NewPrescriptionPending = false;
    openHeaders();
    if (drug)
        openLines(number);
    CBoxMed->setFocus();
}

// A drug prescription's money is the money of its lines: `unitprice` is the
// money of one dose (the header's doses), the totals the lines' sum.
void THJForm::priceHeader(const QString& number)
{
    Connection& db = session_.db();
    const QString where = serialCondition() + QStringLiteral(" and number='") + Sql::text(number) + QLatin1Char('\'');
    double money = 0;
    for (const auto& row : db.query(QStringLiteral("select price from tdrecipetemp") + where).rows)
        money += row.first().toDouble();
    const double doses = db.scalar(QStringLiteral("select amount from tdbalancedetailtemp") + where).toDouble();
    const QString total = Sql::number(money);
    db.execute(QStringLiteral("update tdbalancedetailtemp set unitprice=") + Sql::number(doses > 0 ? money / doses : money)
               + QStringLiteral(",totalprice=") + total + QStringLiteral(",trueprice=") + total + QStringLiteral(",shou=")
               + total + where);
}

// -------------------------------------------------------------- deleting

void THJForm::BtnDelClick()
{
    const Session::Busy busy(session_);
    try {
        if (LastGridLines)
            deleteLine();
        else
            deleteHeader();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

// Every line of the chosen drug in its prescription goes; the prescription
// keeps the money of the lines left, and goes too with its last line.
void THJForm::deleteLine()
{
    if (!ADOQuery3->isOpen() || ADOQuery3->isEmpty())
        return;
    const QString number = ADOQuery3->text(QStringLiteral("number"));
    const QString medication = ADOQuery3->text(QStringLiteral("medication"));
    if (!Messages::ask(QStringLiteral("确认删除药品: %1 ?").arg(medication)))
        return;
    Connection& db = session_.db();
    const QString where = serialCondition() + QStringLiteral(" and number='") + Sql::text(number) + QLatin1Char('\'');
    QHash<QString, QString> renumbered;
    {
        Connection::Transaction transaction(db);
        db.execute(QStringLiteral("delete from tdrecipetemp") + where + QStringLiteral(" and medication='")
                   + Sql::text(medication) + QLatin1Char('\''));
        if (db.query(QStringLiteral("select * from tdrecipetemp") + where).rows.isEmpty()) {
            db.execute(QStringLiteral("delete from tdbalancedetailtemp") + where);
            renumbered = renumberHeaders();
        } else {
            priceHeader(number);
            renumbered.insert(number, number);
        }
        transaction.commit();
    }
    followRenumbering(renumbered);
}

void THJForm::deleteHeader()
{
    if (!ADOQuery2->isOpen() || ADOQuery2->isEmpty())
        return;
    const QString number = ADOQuery2->text(QStringLiteral("number"));
    const QString item = ADOQuery2->text(QStringLiteral("item"));
    if (!Messages::ask(QStringLiteral("确认删除项目: %1 ?").arg(item)))
        return;
    Connection& db = session_.db();
    const QString where = serialCondition() + QStringLiteral(" and number='") + Sql::text(number) + QLatin1Char('\'');
    QHash<QString, QString> renumbered;
    {
        Connection::Transaction transaction(db);
        if (item == Pharmacy::chargeItem(PharmacyKind::Western) || item == Pharmacy::chargeItem(PharmacyKind::Herbal))
            db.execute(QStringLiteral("delete from tdrecipetemp") + where);
        db.execute(QStringLiteral("delete from tdbalancedetailtemp") + where + QStringLiteral(" and item='")
                   + Sql::text(item) + QLatin1Char('\''));
        renumbered = renumberHeaders();
        transaction.commit();
    }
    followRenumbering(renumbered);
}

// The headers left are numbered 1, 2, 3 … again in their order, and their
// lines follow them. Returns each remaining header's old number with its new
// one.
QHash<QString, QString> THJForm::renumberHeaders()
{
    Connection& db = session_.db();
    QVector<int> numbers;
    for (const auto& row :
         db.query(QStringLiteral("select number from tdbalancedetailtemp") + serialCondition()).rows)
        numbers << row.first().toInt();
    std::sort(numbers.begin(), numbers.end());
    QHash<QString, QString> renumbered;
    for (int i = 0; i < numbers.size(); ++i) {
        const QString from = QString::number(numbers[i]);
        const QString to = QString::number(i + 1);
        renumbered.insert(from, to);
        if (from == to)
            continue;
        const QString where = serialCondition() + QStringLiteral(" and number='") + from + QLatin1Char('\'');
        db.execute(QStringLiteral("update tdbalancedetailtemp set number='") + to + QLatin1Char('\'') + where);
        db.execute(QStringLiteral("update tdrecipetemp set number=") + to + where);
    }
    return renumbered;
}

// The prescription being filled and the lines on screen keep following
// their header under its new number; a header that went takes them along.
void THJForm::followRenumbering(const QHash<QString, QString>& renumbered)
{
    if (!CurrentNumber.isEmpty()) {
        if (renumbered.contains(CurrentNumber))
            CurrentNumber = renumbered.value(CurrentNumber);
        else
            NewPrescriptionPending = true;
    }
    const QString shown = linesNumber_;
    openHeaders();
    ADOQuery3->close();
    linesNumber_.clear();
    if (renumbered.contains(shown))
        openLines(renumbered.value(shown));
}

// ------------------------------------------------------------- submitting

// The patient's rows move into the day's tables in one transaction: a
// failure leaves them all in the working tables and the window open.
void THJForm::BtnPutClick()
{
    const Session::Busy busy(session_);
    try {
        if (!Messages::ask(QStringLiteral("确认提交该病人的处方?")))
            return;
        const Charging::Submission result = Charging::submit(session_.db(), serialNumber());
        if (result != Charging::Submission::Submitted) {
            Messages::plain(QStringLiteral("没有发现可提交的数据!\n请确认处方是否录入完毕!"));
            if (result == Charging::Submission::NoPatient) {
                ADOQuery2->close();
                ADOQuery3->close();
                linesNumber_.clear();
            }
            CBoxItem->setFocus();
            return;
        }
        accept();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

// ---------------------------------------------------------------- closing

void THJForm::BtnExitClick()
{
    if (Messages::show(Messages::Kind::Question, QStringLiteral("提示"), QStringLiteral("是否退出药房划价?"),
                       Messages::Yes | Messages::No)
        == Messages::No)
        return;
    reject();
}

void THJForm::done(int result)
{
    try {
        discardWorkingRows();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
    QDialog::done(result);
}

// Whatever was not submitted is discarded; closing is never refused.
void THJForm::discardWorkingRows()
{
    Connection& db = session_.db();
    const QString serial = Sql::text(serialNumber());
    Connection::Transaction transaction(db);
    for (const char* table : {"tddatatemp", "tdbalancedetailtemp", "tdrecipetemp"})
        db.execute(QStringLiteral("delete from %1 where serialnumber='").arg(QLatin1String(table)) + serial
                   + QLatin1Char('\''));
    transaction.commit();
}

// ------------------------------------------------------------- settlement

// Closes the user's charging period (Charging::settle), in one transaction.
// Rows still waiting (another workstation may submit one meanwhile) stay for
// the next period.
void THJForm::BtnJiezhangClick()
{
    const Session::Busy busy(session_);
    try {
        if (!Messages::ask(QStringLiteral("是否进行结帐操作?")))
            return;
        switch (Charging::settle(session_.db(), session_.CurrentUserName, OpeningTime)) {
        case Charging::Settlement::StillWaiting:
            Messages::warn(QStringLiteral("检测到目前你划价的处方中仍有未发药的处方，请发药后再进行结帐操作"));
            return;
        case Charging::Settlement::NothingLeft:
            // Settled from another workstation meanwhile: no empty period.
            Messages::info(QStringLiteral("没有需要结帐的数据，可能已经在其他工作站结帐！"));
            BtnJiezhang->setEnabled(false);
            return;
        case Charging::Settlement::Settled:
            break;
        }
        Messages::info(QStringLiteral("结帐完毕!"));
        BtnJiezhang->setEnabled(false);
        // A window that has written nothing yet charges its patient in the
        // new period.
        if (!PatientRowWritten)
            buildSerialNumber();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}
