/*
 * A dialog in which a nurse draws, in one step, every drug that one ward department is waiting
 * for, either Western or herbal. The constructor sets up the dataset with its calculated fields,
 * the grid and the printer, then fills the department and signer lists. Showing the dialog,
 * pressing refresh, choosing a department or switching the kind all read the drug list again
 * through RefreshDrawList. Each row's quantity, unit, standard and prices are then worked out by
 * ADOQuerylistCalcFields from the department and kind currently on the window. BtnAllDrawClick
 * checks the list, the signatures and the stock, then draws everything and reads the list again;
 * spSkinButton1Click prints the list as it is then read.
 */
#include "TFrmAllDraw.h"

#include "db/Clock.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Session.h"
#include "db/Sql.h"
#include "dispensing/StockCheck.h"
#include "dispensing/WardDraw.h"
#include "domain/PharmacyKind.h"
#include "domain/Status.h"
#include "ui/DataGrid.h"
#include "ui/DisplayFormat.h"
#include "ui/GridPrinter.h"
#include "ui/Look.h"
#include "ui/Messages.h"
#include "ui/Named.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The one caption used by every message box this dialog shows.
const QString kCaption = QStringLiteral("系统提示");

void error(const QString& text)
{
    Messages::show(Messages::Kind::Error, kCaption, text);
}

} // namespace

// Order matters: buildControls binds the grid to ADOQuerylist, so the dataset must exist first,
// and setGrid and FormCreate need the grid and combo boxes that buildControls creates.
TFrmAllDraw::TFrmAllDraw(Session& session, QWidget* parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("TFrmAllDraw"));
    setWindowTitle(QStringLiteral("护士代领本科室全部药品"));
    // No close button in the title bar: the dialog is left only through 退出.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Look::growsFrom(*this, QSize(575, 376));
    ADOQuerylist = new Dataset(session_.db(), this);
    ADOQuerylist->setObjectName(QStringLiteral("ADOQuerylist"));
    // These five fields are not read from the SQL; each row gets them from ADOQuerylistCalcFields,
    // which depends on the department and kind on the window.
    ADOQuerylist->setCalculatedFields({QStringLiteral("totalamount"), QStringLiteral("unit"), QStringLiteral("standard"),
                                       QStringLiteral("unitprice"), QStringLiteral("totalprice")},
                                      [this](Dataset::Row& row) { ADOQuerylistCalcFields(row); });
    PrintDBGridlist = new GridPrinter(this);
    PrintDBGridlist->setObjectName(QStringLiteral("PrintDBGridlist"));
    buildControls();
    PrintDBGridlist->setGrid(DBGridlist);
    FormCreate();
}

TFrmAllDraw::~TFrmAllDraw() = default;

void TFrmAllDraw::buildControls()
{
    auto* form = new QVBoxLayout(this);

    auto* lists = new QHBoxLayout;
    lists->addWidget(named(new QLabel(QStringLiteral("科室名："), this), "spSkinLabel1"));
    ComboKeshi = named(new QComboBox(this), "ComboKeshi");
    lists->addWidget(ComboKeshi, 1);
    lists->addWidget(named(new QLabel(QStringLiteral("核对签名："), this), "spSkinLabel2"));
    ComboHedui = named(new QComboBox(this), "ComboHedui");
    lists->addWidget(ComboHedui, 1);
    lists->addWidget(named(new QLabel(QStringLiteral("取药签名："), this), "spSkinLabel3"));
    ComboQuyao = named(new QComboBox(this), "ComboQuyao");
    lists->addWidget(ComboQuyao, 1);
    form->addLayout(lists);

    auto* body = new QHBoxLayout;
    spGrpBox = named(new QGroupBox(QStringLiteral("科室病人药品全部清单"), this), "spGrpBox");
    auto* listLayout = new QVBoxLayout(spGrpBox);
    DBGridlist = named(new DataGrid(spGrpBox), "DBGridlist");
    DBGridlist->setDataset(ADOQuerylist);
    // The quantity footer is fixed text written by RefreshDrawList, since rows in different units
    // cannot be summed; only the total price footer is a plain sum.
    DBGridlist->setColumns({
        {.field = QStringLiteral("medication"), .caption = QStringLiteral("药品名称"), .width = 170},
        {.field = QStringLiteral("totalamount"), .caption = QStringLiteral("数量"), .width = 50,
         .alignment = Qt::AlignHCenter, .footer = GridColumn::FixedText},
        {.field = QStringLiteral("unit"), .caption = QStringLiteral("单位"), .width = 50, .alignment = Qt::AlignHCenter},
        {.field = QStringLiteral("standard"), .caption = QStringLiteral("规格"), .width = 50},
        {.field = QStringLiteral("unitprice"), .caption = QStringLiteral("单价"), .width = 50,
         .displayFormat = DisplayFormat::kPrice},
        {.field = QStringLiteral("totalprice"), .caption = QStringLiteral("合计"), .width = 50,
         .displayFormat = QStringLiteral("0.00"), .footer = GridColumn::Sum, .footerText = QStringLiteral("0.00")},
    });
    listLayout->addWidget(DBGridlist);
    body->addWidget(spGrpBox, 1);

    auto* side = new QVBoxLayout;
    auto* kindBox = named(new QGroupBox(QStringLiteral("处方队列"), this), "spSkinRadioGroup1");
    auto* kindLayout = new QVBoxLayout(kindBox);
    ChkXiyao = named(new QRadioButton(QStringLiteral("西药处方"), kindBox), "ChkXiyao");
    ChkCaoyao = named(new QRadioButton(QStringLiteral("草药处方"), kindBox), "ChkCaoyao");
    // With Western checked at the start, kind() is Western until the user picks herbal.
    ChkXiyao->setChecked(true);
    kindLayout->addWidget(ChkXiyao);
    kindLayout->addWidget(ChkCaoyao);
    side->addWidget(kindBox);

    auto* actions = named(new QGroupBox(QStringLiteral("操作平台"), this), "spSkinGroupBox2");
    auto* actionLayout = new QVBoxLayout(actions);
    spSkinButton4 = named(new QPushButton(QStringLiteral("刷新(&F)"), actions), "spSkinButton4");
    spSkinButton1 = named(new QPushButton(QStringLiteral("打印(&P)"), actions), "spSkinButton1");
    BtnAllDraw = named(new QPushButton(QStringLiteral("全部领取(&A)"), actions), "BtnAllDraw");
    BtnAllDraw->setToolTip(QStringLiteral("领取全部药品"));
    BtnExit = named(new QPushButton(QStringLiteral("退出(&X)"), actions), "BtnExit");
    for (QPushButton* b : {spSkinButton4, spSkinButton1, BtnAllDraw, BtnExit})
        actionLayout->addWidget(b);
    side->addWidget(actions);
    Label1 = named(new QLabel(this), "Label1");
    Label1->setStyleSheet(QStringLiteral("color: #b03a2e;"));
    side->addWidget(Label1);
    side->addStretch();
    body->addLayout(side);
    form->addLayout(body, 1);

    // Every change of department or kind, and the refresh button, reads the list anew, so the rows
    // and their calculated fields stay in step with the window.
    connect(spSkinButton4, &QPushButton::clicked, this, &TFrmAllDraw::RefreshDrawList);
    connect(ComboKeshi, &QComboBox::activated, this, &TFrmAllDraw::RefreshDrawList);
    connect(ChkXiyao, &QRadioButton::clicked, this, &TFrmAllDraw::RefreshDrawList);
    connect(ChkCaoyao, &QRadioButton::clicked, this, &TFrmAllDraw::RefreshDrawList);
    connect(spSkinButton1, &QPushButton::clicked, this, &TFrmAllDraw::spSkinButton1Click);
    connect(BtnAllDraw, &QPushButton::clicked, this, &TFrmAllDraw::BtnAllDrawClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::accept);
}

// The ward departments (not the pharmacies) and the pharmacy staff who sign.
void TFrmAllDraw::FormCreate()
{
    try {
        Connection& db = session_.db();
        const QStringList departments = WardDraw::departments(db);
        // On an empty department list the staff lists stay unfilled, so BtnAllDrawClick later
        // refuses to draw for lack of signatures.
        if (departments.isEmpty()) {
            error(QStringLiteral("数据库有误，请联系系统服务提供商!"));
            return;
        }
        ComboKeshi->addItems(departments);
        ComboKeshi->setCurrentIndex(0);

        const QStringList staff = WardDraw::pharmacyStaff(db);
        if (staff.isEmpty()) {
            error(QStringLiteral("数据库有误，请联系系统服务提供商!"));
            return;
        }
        ComboHedui->addItems(staff);
        ComboQuyao->addItems(staff);
        // No signer is preselected: index -1 makes the user choose both signers before a draw is
        // allowed.
        ComboHedui->setCurrentIndex(-1);
        ComboQuyao->setCurrentIndex(-1);
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

void TFrmAllDraw::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events, raised by the window system rather than by the program, do not
    // re-read the list; only a show made by the program does.
    if (event->spontaneous())
        return;
    RefreshDrawList();
    Label1->setText(QStringLiteral("请护士将本科室\n需要的所有药品\n全部录入完毕后\n再进行全部领取"));
}

// Herbal whenever the Western button is not checked; there is no third kind.
PharmacyKind TFrmAllDraw::kind() const
{
    return ChkXiyao->isChecked() ? PharmacyKind::Western : PharmacyKind::Herbal;
}

void TFrmAllDraw::RefreshDrawList()
{
    try {
        // The title also serves as the printed heading in spSkinButton1Click.
        spGrpBox->setTitle(kind() == PharmacyKind::Western ? QStringLiteral("科室病人西药处方全部药品清单")
                                                           : QStringLiteral("科室病人草药处方全部药品清单"));
        ADOQuerylist->setSql(WardDraw::drugsStatement(ComboKeshi->currentText(), kind()));
        ADOQuerylist->open();
        // Each row's unit and total go to totalsPerUnit, which builds one footer text per unit;
        // for example, 10 of one unit and 5 of another cannot be added into a single number.
        QVector<WardDraw::UnitQuantity> quantities;
        for (int r = 0; r < ADOQuerylist->recordCount(); ++r)
            quantities.push_back({ADOQuerylist->valueAt(r, QStringLiteral("unit")).toString(),
                                  ADOQuerylist->valueAt(r, QStringLiteral("totalamount")).toDouble()});
        DBGridlist->setFooterText(QStringLiteral("totalamount"), WardDraw::totalsPerUnit(quantities));
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}

// What the department waits for of one drug, in small units over all doses,
// priced at the pharmacy's small-unit price.
void TFrmAllDraw::ADOQuerylistCalcFields(Dataset::Row& row)
{
    // This is computed for each row as it is calculated, using the department and kind on the
    // window at that moment.
    const WardDraw::DrugNeed need =
        WardDraw::need(session_, ComboKeshi->currentText(), kind(), row.value(QStringLiteral("medication")).toString());
    row.setValue(QStringLiteral("totalamount"), need.total);
    row.setValue(QStringLiteral("unit"), need.smallunit);
    row.setValue(QStringLiteral("standard"), need.standard);
    // A price that WardDraw::need does not give is left unset rather than written as zero.
    if (need.unitprice)
        row.setValue(QStringLiteral("unitprice"), *need.unitprice);
    if (need.totalprice)
        row.setValue(QStringLiteral("totalprice"), *need.totalprice);
}

// The department, the kind, the signatures and the list's figures are the
// ones on the window when the button was pressed, whatever is answered.
void TFrmAllDraw::BtnAllDrawClick()
{
    // The session is marked busy for the whole click, including every early return; the inpatient
    // tab's timer skips its queue reads while this holds.
    const Session::Busy busy(session_);
    try {
        Connection& db = session_.db();
        // The stored procedure is checked first, so nothing else is tried on a database without
        // it.
        if (!WardDraw::procedureInstalled(db)) {
            error(QStringLiteral("数据库程序不存在，当前不能进行护士代领科室全部药品操作!\n请联系系统服务提供商！"));
            return;
        }
        // An empty list means there is nothing to draw for this department and kind.
        if (ADOQuerylist->isEmpty()) {
            error(QStringLiteral("没有发现该科室的药品数据，请确认已经录入！"));
            return;
        }
        if (ComboHedui->currentIndex() < 0 || ComboQuyao->currentIndex() < 0) {
            Messages::show(Messages::Kind::Information, kCaption, QStringLiteral("请确认处方正确后签名!"));
            return;
        }
        const QString department = ComboKeshi->currentText();
        const PharmacyKind drawn = kind();
        const QString checker = ComboHedui->currentText();
        const QString nurse = ComboQuyao->currentText();
        // The stock check gets the listed quantities, which are the calculated small-unit totals,
        // so it checks exactly what the grid shows.
        QVector<DrawNeed> needs;
        for (int r = 0; r < ADOQuerylist->recordCount(); ++r)
            needs.push_back({ADOQuerylist->valueAt(r, QStringLiteral("medication")).toString(),
                             ADOQuerylist->valueAt(r, QStringLiteral("totalamount")).toDouble()});
        // Declining leaves the database and the list untouched.
        if (!Messages::ask(QStringLiteral("请确认是否全部领取？"), kCaption))
            return;

        // If stock falls short, each notice is shown in its own error box and nothing is drawn.
        const StockFindings found = checkDraw(session_, drawn, needs);
        if (!found.dispensable) {
            for (const QString& notice : found.notices)
                error(notice);
            return;
        }
        WardDraw::draw(db, drawn, department, checker, nurse);
        // Reading the list again after the draw takes the drawn lines off it.
        RefreshDrawList();
    } catch (const DbError& e) {
        // Another counter drew the listed lines meanwhile: nothing was drawn
        // here; the list is read again.
        if (!e.message().contains(Status::notDispensable())) {
            Messages::databaseError(e);
            return;
        }
        Messages::show(Messages::Kind::Information, kCaption, Status::notDispensable());
        RefreshDrawList();
    }
}

void TFrmAllDraw::spSkinButton1Click()
{
    // Refreshing first makes the printout match the department and kind on the window.
    RefreshDrawList();
    // The left header has an empty first part, then on a new line the department, a dash run and
    // the list title.
    PrintDBGridlist->pageHeader.leftText = {QString(), QStringLiteral("\n") + ComboKeshi->currentText()
                                                           + QStringLiteral("-----") + spGrpBox->title()};
    const QDateTime now = Clock::now();
    // The same moment is printed as the time line and passed on to the preview.
    PrintDBGridlist->beforeGridText = {QStringLiteral("时间：") + Sql::dateTime(now)};
    PrintDBGridlist->heading = {.title = spGrpBox->title(), .pharmacy = Pharmacy::name(kind())};
    PrintDBGridlist->preview(session_, now);
}
