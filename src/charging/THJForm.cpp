#include "THJForm.h"

#include "charging/core/Charging.h"

#include "db/Clock.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/Session.h"
#include "domain/Money.h"
#include "domain/PharmacyKind.h"
#include "ui/DataGrid.h"
#include "ui/DisplayFormat.h"
#include "ui/DrugSearchBox.h"
#include "ui/Look.h"
#include "ui/Messages.h"
#include "ui/Named.h"
#include "ui/PharmacyPage.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSet>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Search-list entries: an 11-character key field, then the name.
constexpr int kKeyWidth = 11;
constexpr int kKeyLength = 8;

// Grid figures: money to the cent; a unit price whole (DisplayFormat::kPrice),
// so that quantity × price is the money.
const QString kMoney = QStringLiteral("0.00");

QLabel* label(QWidget* parent, const char* name, const QString& caption)
{
    auto* l = named(new QLabel(caption, parent), name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// A field of the design's width, which it keeps as the window grows.
template <typename T>
T* field(T* widget, const char* name, int width)
{
    named(widget, name)->setFixedWidth(width);
    return widget;
}

QComboBox* comboBox(QWidget* parent, const char* name, int width, bool editable)
{
    auto* box = field(new QComboBox(parent), name, width);
    box->setEditable(editable);
    if (editable) {
        box->setCompleter(nullptr);
        box->setInsertPolicy(QComboBox::NoInsert);
    }
    return box;
}

// The kind a kind list names; the window knows four and takes an unknown
// one for Western drugs.
Charging::ItemKind kindOf(const QString& name)
{
    return Charging::kindOf(name).value_or(Charging::ItemKind::Western);
}

// The pricing figures of a drug's stock row.
Charging::DrugUnits drugUnits(const Dataset& row)
{
    return {.smallunit = row.text(QStringLiteral("smallunit")),
            .bigunit = row.text(QStringLiteral("bigunit")),
            .standard = row.number(QStringLiteral("standard")),
            .bigprice = row.number(QStringLiteral("bigprice"))};
}

// A whole number as the pharmacist types it, or nothing.
std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

THJForm::THJForm(Session& session, QWidget* parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("THJForm"));
    setWindowTitle(QStringLiteral("划价收费"));
    // No title-bar buttons: the window is left through 提交 or 关闭.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Look::growsFrom(*this, QSize(800, 520));

    ADOQuery1 = named(new Dataset(session_.db(), this), "ADOQuery1");
    ADOQuery2 = named(new Dataset(session_.db(), this), "ADOQuery2");
    ADOQuery3 = named(new Dataset(session_.db(), this), "ADOQuery3");
    buildScreen();
    buildFlow();
    // What was submitted shows in the status bar, through the tab the window
    // was opened from.
    if (auto* page = qobject_cast<PharmacyPage*>(parent))
        connect(this, &THJForm::submitted, page, &PharmacyPage::actionDone);
}

THJForm::~THJForm() = default;

QString THJForm::serialNumber() const
{
    return SN->text();
}

void THJForm::buildScreen()
{
    GroupBox1 = named(new QGroupBox(QStringLiteral("病人基本信息"), this), "GroupBox1");
    Label1 = label(GroupBox1, "Label1", QStringLiteral("姓名："));
    Edit1 = field(new QLineEdit(GroupBox1), "Edit1", 100);
    Label4 = label(GroupBox1, "Label4", QStringLiteral("性别："));
    RBtn1 = field(new QRadioButton(QStringLiteral("男"), GroupBox1), "RBtn1", 44);
    RBtn2 = field(new QRadioButton(QStringLiteral("女"), GroupBox1), "RBtn2", 44);
    RBtn1->setChecked(true);
    Label13 = label(GroupBox1, "Label13", QStringLiteral("年龄："));
    Edit5 = field(new QLineEdit(QStringLiteral("0"), GroupBox1), "Edit5", 50);
    // As many characters as the charge tables keep: SQL Server refuses more.
    Edit1->setMaxLength(10);
    Edit5->setMaxLength(4);
    Label3 = label(GroupBox1, "Label3", QStringLiteral("医师："));
    CBoxYishi = comboBox(GroupBox1, "CBoxYishi", 120, true);
    Label2 = label(GroupBox1, "Label2", QStringLiteral("付费类型："));
    CBoxPaytype = comboBox(GroupBox1, "CBoxPaytype", 120, false);
    Label6 = label(GroupBox1, "Label6", QStringLiteral("流水号："));
    SN = field(new QLabel(GroupBox1), "SN", 200);

    GroupBox2 = named(new QGroupBox(QStringLiteral("操作面板"), this), "GroupBox2");
    Label5 = label(GroupBox2, "Label5", QStringLiteral("项目选择："));
    CBoxItem = comboBox(GroupBox2, "CBoxItem", 160, false);
    Label8 = label(GroupBox2, "Label8", QStringLiteral("药品检索："));
    CBoxMed = field(new DrugSearchBox(GroupBox2), "CBoxMed", 160);
    CBoxMed->setMaxVisibleItems(20);
    Label9 = label(GroupBox2, "Label9", QStringLiteral("数量："));
    Edit2 = field(new QLineEdit(GroupBox2), "Edit2", 160);
    Label11 = label(GroupBox2, "Label11", QStringLiteral("单价："));
    Edit3 = field(new QLineEdit(GroupBox2), "Edit3", 160);
    Label12 = label(GroupBox2, "Label12", QStringLiteral("单位："));
    CBoxUnit = comboBox(GroupBox2, "CBoxUnit", 160, true);
    Label14 = label(GroupBox2, "Label14", QStringLiteral("核算："));
    CBoxHesuan = comboBox(GroupBox2, "CBoxHesuan", 160, true);
    Label10 = label(GroupBox2, "Label10", QStringLiteral("付数："));
    Edit6 = field(new QLineEdit(GroupBox2), "Edit6", 160);
    Label7 = label(GroupBox2, "Label7", QStringLiteral("库存："));
    Edit4 = field(new QLineEdit(GroupBox2), "Edit4", 160);
    Edit4->setReadOnly(true);
    Edit4->setStyleSheet(QStringLiteral("color: red;"));

    const auto button = [this](const char* name, const QString& caption) {
        auto* b = named(new QPushButton(caption, GroupBox2), name);
        b->setFixedSize(110, 32);
        return b;
    };
    BtnOK = button("BtnOK", QStringLiteral("添加(&A)"));
    BtnDel = button("BtnDel", QStringLiteral("删除(&D)"));
    BtnPut = button("BtnPut", QStringLiteral("提交(&P)"));
    BtnExit = button("BtnExit", QStringLiteral("关闭(&X)"));
    BtnJiezhang = button("BtnJiezhang", QStringLiteral("结帐(&O)"));

    GroupBox3 = named(new QGroupBox(QStringLiteral("病人处方"), this), "GroupBox3");
    DBGridEh1 = named(new DataGrid(GroupBox3), "DBGridEh1");
    DBGridEh1->setDataset(ADOQuery2);
    DBGridEh1->setColumns({
        {.field = "number", .caption = "序号", .width = 30, .alignment = Qt::AlignCenter},
        {.field = "name", .caption = "姓名", .width = 45, .alignment = Qt::AlignCenter},
        {.field = "item", .caption = "项目", .width = 120, .alignment = Qt::AlignCenter},
        {.field = "unit", .caption = "单位", .width = 30, .alignment = Qt::AlignCenter},
        {.field = "amount", .caption = "数量", .width = 30, .alignment = Qt::AlignCenter},
        {.field = "unitprice", .caption = "单价", .width = 60, .alignment = Qt::AlignCenter, .displayFormat = DisplayFormat::kPrice},
        {.field = "totalprice", .caption = "合计", .width = 60, .alignment = Qt::AlignCenter, .displayFormat = kMoney,
         .footer = GridColumn::Sum},
        {.field = "checkto", .caption = "核算科别", .alignment = Qt::AlignCenter},
        {.field = "doctor", .caption = "医师", .width = 50, .alignment = Qt::AlignCenter},
    });
    DBGridEh1->setStretchColumns(true);

    GroupBox4 = named(new QGroupBox(QStringLiteral("药品处方明细"), this), "GroupBox4");
    DBGridEh2 = named(new DataGrid(GroupBox4), "DBGridEh2");
    DBGridEh2->setDataset(ADOQuery3);
    DBGridEh2->setColumns({
        {.field = "medication", .caption = "药名", .width = 170, .alignment = Qt::AlignCenter},
        {.field = "unit", .caption = "单位", .width = 40, .alignment = Qt::AlignCenter},
        {.field = "amount", .caption = "数量", .width = 50, .alignment = Qt::AlignCenter},
        {.field = "unitprice", .caption = "单价", .alignment = Qt::AlignCenter, .displayFormat = DisplayFormat::kPrice},
        {.field = "price", .caption = "合计", .alignment = Qt::AlignCenter, .displayFormat = kMoney,
         .footer = GridColumn::Sum},
    });
    DBGridEh2->setStretchColumns(true);

    // The patient across the top; the operation panel at the left; the
    // prescriptions and the chosen one's lines at the right take the room.
    auto* patient = new QGridLayout(GroupBox1);
    const QList<QWidget*> firstLine{Label1, Edit1, Label4, RBtn1, RBtn2, Label13, Edit5, Label3, CBoxYishi};
    for (int c = 0; c < firstLine.size(); ++c)
        patient->addWidget(firstLine[c], 0, c);
    patient->addWidget(Label2, 1, 0);
    patient->addWidget(CBoxPaytype, 1, 1, 1, 2);
    patient->addWidget(Label6, 1, 7);
    patient->addWidget(SN, 1, 8, 1, 2);
    patient->setColumnStretch(9, 1);

    auto* panel = new QGridLayout(GroupBox2);
    const QList<QPair<QLabel*, QWidget*>> entries{{Label5, CBoxItem}, {Label8, CBoxMed},   {Label9, Edit2},
                                                  {Label11, Edit3},   {Label12, CBoxUnit}, {Label14, CBoxHesuan},
                                                  {Label10, Edit6},   {Label7, Edit4}};
    for (int r = 0; r < entries.size(); ++r) {
        panel->addWidget(entries[r].first, r, 0);
        panel->addWidget(entries[r].second, r, 1);
    }
    auto* buttons = new QGridLayout;
    buttons->addWidget(BtnOK, 0, 0);
    buttons->addWidget(BtnDel, 0, 1);
    buttons->addWidget(BtnPut, 1, 0);
    buttons->addWidget(BtnExit, 1, 1);
    buttons->addWidget(BtnJiezhang, 2, 0);
    panel->addLayout(buttons, static_cast<int>(entries.size()), 0, 1, 2);
    panel->setRowStretch(static_cast<int>(entries.size()) + 1, 1);

    (new QVBoxLayout(GroupBox3))->addWidget(DBGridEh1);
    (new QVBoxLayout(GroupBox4))->addWidget(DBGridEh2);
    auto* prescriptions = new QVBoxLayout;
    prescriptions->addWidget(GroupBox3, 1);
    prescriptions->addWidget(GroupBox4, 1);
    auto* work = new QHBoxLayout;
    work->addWidget(GroupBox2);
    work->addLayout(prescriptions, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->addWidget(GroupBox1);
    layout->addLayout(work, 1);

    CBoxMed->setLookUp([this](const QString& typed) { return CBoxMedChange(typed); });
    // Entering and leaving the search box, once the window is open.
    const auto onceOpen = [this](void (THJForm::*handler)()) {
        return [this, handler] {
            if (!opened_)
                return;
            try {
                (this->*handler)();
            } catch (const DbError& e) {
                Messages::databaseError(e);
            }
        };
    };
    connect(CBoxMed, &DrugSearchBox::entered, this, onceOpen(&THJForm::CBoxMedEnter));
    connect(CBoxMed, &DrugSearchBox::left, this, onceOpen(&THJForm::CBoxMedExit));
    // The item looked up goes with the box's choice.
    connect(CBoxMed, &DrugSearchBox::cleared, this, &THJForm::ClearItemEntry);
    // A change of kind or a click in a grid empties the box and the entry:
    // 添加 never adds what the pharmacist is no longer looking at.
    connect(CBoxItem, &QComboBox::currentIndexChanged, this, [this] {
        if (opened_)
            clearEntry();
    });
    connect(CBoxUnit, &QComboBox::currentIndexChanged, this, &THJForm::CBoxUnitChange);
    connect(DBGridEh1->view(), &QTableView::clicked, this, &THJForm::DBGridEh1CellClick);
    connect(DBGridEh2->view(), &QTableView::clicked, this, &THJForm::clearEntry);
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
    fillLists();
    BtnJiezhang->setEnabled(Charging::hasDayCharges(session_.db(), session_.CurrentUserName));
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
    const Charging::PickLists lists = Charging::pickLists(session_.db());
    CBoxYishi->clear();
    CBoxYishi->addItems(lists.doctors);
    CBoxPaytype->clear();
    CBoxPaytype->addItems(lists.payments);
    CBoxItem->clear();
    CBoxItem->addItems(lists.kinds);
    CBoxHesuan->clear();
    CBoxHesuan->addItems(lists.departments);
}

void THJForm::buildSerialNumber()
{
    SN->setText(Charging::serialNumber(session_.db(), session_.CurrentUserName, session_.CurrentUserCode));
}

// The entry empties, and the item it was filled from is forgotten.
void THJForm::ClearItemEntry()
{
    ADOQuery1->close();
    Edit2->clear();
    Edit3->clear();
    Edit4->clear();
    const QSignalBlocker quiet(CBoxUnit);
    CBoxUnit->clear();
}

void THJForm::clearEntry()
{
    CBoxMed->clearEntry();
    ClearItemEntry();
}

// ------------------------------------------------------------ entry panel

void THJForm::CBoxItemEnter()
{
    CBoxMed->clearEntry();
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
    Edit6->setEnabled(Charging::isDrug(kindOf(CBoxItem->currentText())));
}

// Entering the search box offers the first items of the kind, in their
// usual order.
void THJForm::CBoxMedEnter()
{
    if (backInSearch_)
        return;
    ClearItemEntry();
    const Charging::ItemKind k = kindOf(CBoxItem->currentText());
    CBoxMed->sayNotFound(Charging::isDrug(k) ? QStringLiteral("药品") : QStringLiteral("收费项目"));
    Dataset rows(session_.db());
    rows.setSql(Charging::firstItemsStatement(k));
    rows.open();
    CBoxMed->offer(searchEntries(rows, QString(), 9));
}

// What the pharmacist types finds codes (drugs) or codes and pinyin codes
// (charge items) containing it.
QList<DrugMatch> THJForm::CBoxMedChange(const QString& typed)
{
    Dataset rows(session_.db());
    rows.setSql(Charging::searchStatement(kindOf(CBoxItem->currentText()), typed));
    rows.open();
    return searchEntries(rows, typed, 49);
}

// The search list's entries of the rows, at most `limit`: "abcdefgh   布洛芬片",
// the key lower-cased, cut to eight characters and padded to eleven, then
// the name. Rows of one name are one entry: the item is read again by its
// name.
QList<DrugMatch> THJForm::searchEntries(Dataset& rows, const QString& typed, int limit) const
{
    const bool drug = Charging::isDrug(kindOf(CBoxItem->currentText()));
    QList<DrugMatch> entries;
    QSet<QString> names;
    for (rows.first(); !rows.eof() && entries.size() < limit; rows.next()) {
        const QString name = rows.text(drug ? QStringLiteral("medication") : QStringLiteral("item"));
        if (names.contains(name))
            continue;
        names.insert(name);
        const QString code = rows.text(QStringLiteral("code"));
        const QString key = drug ? code : rows.text(QStringLiteral("py"));
        const QString entry = key.toLower().left(kKeyLength).leftJustified(kKeyWidth, QLatin1Char(' ')) + name;
        // A charge item's pinyin code typed whole finds it as its code does.
        const bool pinyin = !drug && key.compare(typed, Qt::CaseInsensitive) == 0;
        entries << DrugMatch{pinyin ? key : code, entry, entry, name};
    }
    return entries;
}

// Leaving the search box looks up the item found in it; with none found the
// entry stays empty and nothing can be added.
void THJForm::CBoxMedExit()
{
    if (const std::optional<DrugMatch>& found = CBoxMed->match()) {
        lookUp(found->key.toString());
        return;
    }
    ClearItemEntry();
    backToSearch();
}

// Back to the search box when going on to the entry; going back to the kind
// list or to the patient stays possible. The box keeps its text and its
// list, from which the pharmacist may still choose.
void THJForm::backToSearch()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            QWidget* now = QApplication::focusWidget();
            for (QWidget* entry : std::initializer_list<QWidget*>{Edit2, Edit3, CBoxUnit, CBoxHesuan, Edit6})
                if (now == entry) {
                    const QScopedValueRollback back(backInSearch_, true);
                    CBoxMed->setFocus();
                }
        },
        Qt::QueuedConnection);
}

// The looked-up row fills the entry: price, units, accounting department
// and, for a drug, what is left of its stock for new charges.
void THJForm::lookUp(const QString& name)
{
    const Charging::ItemKind k = kindOf(CBoxItem->currentText());
    ADOQuery1->setSql(Charging::lookUpStatement(k, name, session_.adminLine()));
    ADOQuery1->open();
    lookedUpKind_ = CBoxItem->currentText();
    if (ADOQuery1->isEmpty()) {
        backToSearch();
        return;
    }
    Edit2->setText(QStringLiteral("1"));
    const QSignalBlocker quiet(CBoxUnit);
    CBoxUnit->clear();
    if (k == Charging::ItemKind::Standard)
        PriceColumn = Charging::standardPriceColumn(session_.db());
    if (Charging::isDrug(k)) {
        CBoxUnit->addItem(ADOQuery1->text(QStringLiteral("smallunit")));
        CBoxUnit->addItem(ADOQuery1->text(QStringLiteral("bigunit")));
        CBoxUnit->setCurrentIndex(0);
        showPrice();
        ShownStock = Charging::availableStock(session_.db(), name, ADOQuery1->number(QStringLiteral("smallamount")),
                                              ADOQuery1->number(QStringLiteral("saleamount")));
        Edit4->setText(QString::number(ShownStock));
        CBoxHesuan->setEditText(Pharmacy::name(Charging::pharmacy(k)));
    } else {
        showPrice();
        CBoxUnit->addItem(ADOQuery1->text(QStringLiteral("unit")));
        CBoxUnit->setCurrentIndex(0);
        CBoxHesuan->setEditText(ADOQuery1->text(QStringLiteral("checkto")));
    }
    if (Edit6->text().isEmpty())
        Edit6->setText(QStringLiteral("1"));
}

// The stored price of one unit of the item looked up: a drug's in the unit
// chosen, none for a drug row without standard; a charge item's in its price
// column.
std::optional<double> THJForm::storedPrice() const
{
    const Charging::ItemKind k = kindOf(lookedUpKind_);
    if (Charging::isDrug(k))
        return Charging::unitPrice(drugUnits(*ADOQuery1), CBoxUnit->currentText());
    return ADOQuery1->number(k == Charging::ItemKind::Standard ? PriceColumn : QStringLiteral("price"));
}

// The price box shows the stored price whole.
void THJForm::showPrice()
{
    if (const std::optional<double> price = storedPrice())
        Edit3->setText(Money::priceText(*price));
    else
        Edit3->clear();
}

void THJForm::CBoxUnitChange()
{
    if (lookedUp() && Charging::isDrug(kindOf(lookedUpKind_)))
        showPrice();
}

// An item is looked up for the kind shown and the search box still shows it.
bool THJForm::lookedUp() const
{
    return ADOQuery1->isOpen() && !ADOQuery1->isEmpty() && lookedUpKind_ == CBoxItem->currentText()
        && CBoxMed->match().has_value();
}

// ------------------------------------------------------------------ grids

void THJForm::DBGridEh1CellClick()
{
    clearEntry();
    try {
        ADOQuery3->close();
        linesNumber_.clear();
        if (!ADOQuery2->isOpen() || ADOQuery2->isEmpty())
            return;
        if (Pharmacy::isDrugItem(ADOQuery2->text(QStringLiteral("item"))))
            openLines(ADOQuery2->text(QStringLiteral("number")));
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void THJForm::openHeaders()
{
    ADOQuery2->setSql(Charging::headersStatement(serialNumber()));
    ADOQuery2->open();
}

void THJForm::openLines(const QString& number)
{
    ADOQuery3->setSql(Charging::linesStatement(serialNumber(), number));
    ADOQuery3->open();
    linesNumber_ = number;
}

// ---------------------------------------------------------------- adding

void THJForm::BtnOKClick()
{
    const Session::Busy busy(session_);
    try {
        // 添加 by its shortcut leaves the search box as a click on it does:
        // a text that finds nothing is said so, an item found is looked up.
        if (CBoxMed->hasFocus())
            BtnOK->setFocus(Qt::ShortcutFocusReason);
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
    // Only the item the search box shows, looked up for the kind shown, is
    // added; without one the pharmacist goes on in the box, its text and list
    // kept (the box has said when the text finds nothing).
    if (!lookedUp()) {
        const QScopedValueRollback back(backInSearch_, true);
        CBoxMed->setFocus();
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
    const Charging::ItemKind k = kindOf(CBoxItem->currentText());
    const bool drug = Charging::isDrug(k);
    if (drug) {
        // The stock figure is in small units; a line in the big unit takes
        // `standard` of them per unit.
        if (ShownStock < Charging::smallUnits(drugUnits(*ADOQuery1), CBoxUnit->currentText(), *quantity, *doses)) {
            Messages::warn(QStringLiteral("药品库存量不够病人需求!"));
            Edit2->setFocus();
            return;
        }
        if (ADOQuery1->integer(QStringLiteral("standard")) <= 0) {
            Messages::warn(QStringLiteral("该药品规格为0，没有单价，不能划价!"));
            CBoxMed->setFocus();
            return;
        }
    }
    const std::optional<double> unitPrice = Charging::chargedPrice(Edit3->text(), storedPrice());
    if (!unitPrice) {
        Messages::warn(QStringLiteral("单价必须是0到999999.99之间的数字!"));
        Edit3->setFocus();
        return;
    }

    const Charging::Patient patient{.serialNumber = serialNumber(),
                                    .name = Edit1->text().trimmed(),
                                    .sex = RBtn1->isChecked() ? QStringLiteral("男") : QStringLiteral("女"),
                                    .age = Edit5->text(),
                                    .doctor = CBoxYishi->currentText(),
                                    .payment = CBoxPaytype->currentText(),
                                    .user = session_.CurrentUserName,
                                    .openingTime = OpeningTime};
    const Charging::Addition addition{.kind = k,
                                      .row = [this](const QString& field) { return ADOQuery1->value(field); },
                                      .quantity = *quantity,
                                      .doses = *doses,
                                      .unitPrice = *unitPrice,
                                      .unit = CBoxUnit->currentText(),
                                      .checkto = CBoxHesuan->currentText()};
    const Charging::Progress progress =
        Charging::add(session_.db(), patient,
                      {.patientRowWritten = PatientRowWritten, .section = DoctorSection, .number = CurrentNumber,
                       .newPrescription = NewPrescriptionPending},
                      addition);
    // The window's state follows only what was written.
    PatientRowWritten = progress.patientRowWritten;
    DoctorSection = progress.section;
    CurrentNumber = progress.number;
    NewPrescriptionPending = progress.newPrescription;
    openHeaders();
    if (drug)
        openLines(CurrentNumber);
    CBoxMed->setFocus();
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
    followRenumbering(Charging::deleteLine(session_.db(), serialNumber(), number, medication));
}

void THJForm::deleteHeader()
{
    if (!ADOQuery2->isOpen() || ADOQuery2->isEmpty())
        return;
    const QString number = ADOQuery2->text(QStringLiteral("number"));
    const QString item = ADOQuery2->text(QStringLiteral("item"));
    if (!Messages::ask(QStringLiteral("确认删除项目: %1 ?").arg(item)))
        return;
    followRenumbering(Charging::deleteHeader(session_.db(), serialNumber(), number, item));
}

// The prescription being filled and the lines on screen keep following
// their header under its new number; a header that went takes them along.
void THJForm::followRenumbering(const Charging::Renumbering& renumbered)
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
        const Charging::Submitted result = Charging::submit(session_.db(), serialNumber());
        if (result.outcome != Charging::Submission::Submitted) {
            Messages::plain(QStringLiteral("没有发现可提交的数据!\n请确认处方是否录入完毕!"));
            if (result.outcome == Charging::Submission::NoPatient) {
                ADOQuery2->close();
                ADOQuery3->close();
                linesNumber_.clear();
            }
            CBoxItem->setFocus();
            return;
        }
        emit submitted(QStringLiteral("已提交划价：%1 %2，%3 条，合计 %4 元")
                           .arg(serialNumber(), Edit1->text().trimmed())
                           .arg(result.entries)
                           .arg(Money::text(result.total)));
        accept();
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

// ---------------------------------------------------------------- closing

// Closing asks first; with entries not yet submitted it says how many go
// and Enter keeps them.
void THJForm::BtnExitClick()
{
    const Session::Busy busy(session_);
    int pending = 0;
    try {
        pending = Charging::entries(session_.db(), serialNumber());
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
    QString question = QStringLiteral("是否退出药房划价?");
    int buttons = Messages::Yes | Messages::No;
    if (pending > 0) {
        question = QStringLiteral("尚有 %1 条划价未提交，退出将放弃这 %1 条。\n").arg(pending) + question;
        buttons |= Messages::DefaultNo;
    }
    if (Messages::show(Messages::Kind::Question, QStringLiteral("提示"), question, buttons) == Messages::No)
        return;
    reject();
}

void THJForm::done(int result)
{
    // Whatever was not submitted is discarded; closing is never refused.
    try {
        Charging::discard(session_.db(), serialNumber());
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
    QDialog::done(result);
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
