#include "DataChart.h"

#include "DisplayFormat.h"
#include "Messages.h"
#include "db/Dataset.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QDir>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <numeric>
#include <cmath>

namespace {

constexpr int kPictureScale = 2; // printed and saved pictures: twice the screen's pixels

double figure(const QVariant& v)
{
    double n = 0;
    return DisplayFormat::isNumber(v, &n) ? n : 0;
}

// A value axis from zero (stock and quantities are never below it here) to
// a little above the largest figure, in whole steps.
void setFigureRange(QValueAxis* axis, double largest)
{
    axis->setTickCount(5);
    axis->setRange(std::min(0.0, largest), largest > 0 ? largest * 1.1 : 1);
    axis->applyNiceNumbers();
}

} // namespace

DataChart::DataChart(const QString& title, QWidget* parent)
    : QWidget(parent), title_(title), view_(new QChartView(new QChart, this))
{
    view_->setRenderHint(QPainter::Antialiasing);
    QChart* c = view_->chart();
    c->setTitle(title_);
    c->legend()->hide();
    c->setMargins(QMargins(4, 4, 4, 4));
    c->setBackgroundRoundness(0);
    QFont titleFont = font();
    titleFont.setBold(true);
    c->setTitleFont(titleFont);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    view_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* print = new QAction(QStringLiteral("打印图表…"), view_);
    print->setObjectName(QStringLiteral("actionPrintChart"));
    connect(print, &QAction::triggered, this, &DataChart::printChart);
    auto* png = new QAction(QStringLiteral("导出PNG…"), view_);
    png->setObjectName(QStringLiteral("actionExportPng"));
    connect(png, &QAction::triggered, this, &DataChart::exportPng);
    view_->addActions({print, png});
}

QChart* DataChart::chart() const
{
    return view_->chart();
}

void DataChart::showLine(Dataset* dataset, const QString& dateField, const QString& valueField,
                         const QString& valueName)
{
    kind_ = Kind::Line;
    fields_ = {dateField, valueField};
    captions_ = {valueName};
    follow(dataset, false);
}

void DataChart::showRanking(Dataset* dataset, const QString& labelField, const QString& valueField, int top)
{
    kind_ = Kind::Ranking;
    labelField_ = labelField;
    fields_ = {valueField};
    top_ = top;
    follow(dataset, false);
}

void DataChart::showCurrentRow(Dataset* dataset, const QStringList& fields, const QStringList& captions,
                               const QString& labelField)
{
    kind_ = Kind::CurrentRow;
    fields_ = fields;
    captions_ = captions;
    labelField_ = labelField;
    follow(dataset, true);
}

void DataChart::follow(Dataset* dataset, bool currentRow)
{
    if (dataset_)
        disconnect(dataset_, nullptr, this, nullptr);
    dataset_ = dataset;
    connect(dataset, &Dataset::reset, this, &DataChart::redraw);
    if (currentRow)
        connect(dataset, &Dataset::currentChanged, this, &DataChart::redraw);
    build();
    redraw();
}

// The series and the two axes of the chart's kind, made once: a redraw only
// gives them new figures. Axes taken off and made again would leave the old
// scale drawn until Qt deletes it, which a menu's event loop holds off, and
// would be laid out in the old scale's room, their labels cut short.
void DataChart::build()
{
    QChart* c = view_->chart();
    c->removeAllSeries();
    for (QAbstractAxis* axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
    figures_ = new QValueAxis;
    figures_->setLabelFormat(QStringLiteral("%.0f"));
    QAbstractAxis* names = nullptr;
    if (kind_ == Kind::Line) {
        set_ = nullptr;
        categories_ = nullptr;
        line_ = new QLineSeries;
        line_->setName(captions_.value(0));
        c->addSeries(line_);
        names = time_ = new QDateTimeAxis;
        figures_->setTitleText(captions_.value(0));
        c->addAxis(time_, Qt::AlignBottom);
        c->addAxis(figures_, Qt::AlignLeft);
    } else {
        line_ = nullptr;
        time_ = nullptr;
        set_ = new QBarSet(kind_ == Kind::Ranking ? fields_.value(0) : title_);
        set_->setLabelColor(palette().color(QPalette::WindowText));
        QAbstractBarSeries* bars = kind_ == Kind::Ranking ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                                          : new QBarSeries;
        bars->append(set_);
        bars->setLabelsVisible(true);
        bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
        c->addSeries(bars);
        names = categories_ = new QBarCategoryAxis;
        if (kind_ == Kind::CurrentRow)
            categories_->append(captions_);
        c->addAxis(categories_, kind_ == Kind::Ranking ? Qt::AlignLeft : Qt::AlignBottom);
        c->addAxis(figures_, kind_ == Kind::Ranking ? Qt::AlignBottom : Qt::AlignLeft);
    }
    for (QAbstractSeries* series : c->series()) {
        series->attachAxis(names);
        series->attachAxis(figures_);
    }
    // Names and figures a size smaller than the window's text, a chart beside
    // or under a grid having little room; a drug's whole name, never cut.
    QFont small = font();
    small.setPointSizeF(std::max(7.0, small.pointSizeF() - 1));
    for (QAbstractAxis* axis : c->axes()) {
        axis->setLabelsFont(small);
        axis->setTitleFont(small);
        axis->setTruncateLabels(false);
    }
}

void DataChart::redraw()
{
    view_->chart()->setTitle(title_);
    const bool open = dataset_ && dataset_->isOpen();
    switch (kind_) {
    case Kind::Line:
        drawLine(open);
        break;
    case Kind::Ranking:
        drawRanking(open);
        break;
    case Kind::CurrentRow:
        drawCurrentRow(open);
        break;
    }
}

void DataChart::drawLine(bool open)
{
    const int dateField = open ? dataset_->fieldIndex(fields_[0]) : -1;
    const int valueField = open ? dataset_->fieldIndex(fields_[1]) : -1;
    QList<QPointF> points;
    for (int r = 0; dateField >= 0 && valueField >= 0 && r < dataset_->recordCount(); ++r) {
        QDateTime at;
        if (DisplayFormat::isDateTime(dataset_->valueAt(r, dateField), &at))
            points << QPointF(double(at.toMSecsSinceEpoch()), figure(dataset_->valueAt(r, valueField)));
    }
    // Rows sorted by a title click still draw in order of time; rows of the
    // same moment keep the ledger's order.
    std::stable_sort(points.begin(), points.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    line_->setPointsVisible(points.size() < 60);
    line_->replace(points);
    double largest = 0;
    for (const QPointF& p : std::as_const(points))
        largest = std::max(largest, p.y());
    setFigureRange(figures_, largest);
    if (points.isEmpty())
        return;
    const qint64 span = qint64(points.last().x() - points.first().x());
    time_->setFormat(span > 2 * 86400000LL ? QStringLiteral("MM-dd") : QStringLiteral("MM-dd HH:mm"));
    time_->setTickCount(std::clamp(static_cast<int>(points.size()), 2, 6));
    const qint64 margin = span == 0 ? 43200000LL : 0; // one moment: a day around it
    time_->setRange(QDateTime::fromMSecsSinceEpoch(qint64(points.first().x()) - margin),
                    QDateTime::fromMSecsSinceEpoch(qint64(points.last().x()) + margin));
}

void DataChart::drawRanking(bool open)
{
    const int labelField = open ? dataset_->fieldIndex(labelField_) : -1;
    const int valueField = open ? dataset_->fieldIndex(fields_[0]) : -1;
    // The largest figures, whatever order a title click gave the rows; equal
    // figures keep the rows' order.
    QVector<int> rows(labelField >= 0 && valueField >= 0 ? dataset_->recordCount() : 0);
    std::iota(rows.begin(), rows.end(), 0);
    QVector<double> values(rows.size());
    for (int r = 0; r < rows.size(); ++r)
        values[r] = figure(dataset_->valueAt(r, valueField));
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return values[a] > values[b]; });
    rows.resize(std::min<qsizetype>(top_, rows.size()));
    QStringList labels;
    QList<qreal> bars;
    // Horizontal bars stack upwards from the first category: the largest
    // goes last so that it stands on top.
    for (auto r = rows.crbegin(); r != rows.crend(); ++r) {
        labels << DisplayFormat::value(dataset_->valueAt(*r, labelField));
        bars << values[*r];
    }
    set_->remove(0, set_->count());
    set_->append(bars);
    categories_->setCategories(labels);
    setFigureRange(figures_, rows.isEmpty() ? 0 : values[rows.first()]);
}

void DataChart::drawCurrentRow(bool open)
{
    const int row = open ? dataset_->recNo() : -1;
    if (row >= 0 && dataset_->hasField(labelField_))
        view_->chart()->setTitle(title_ + QStringLiteral("：") + DisplayFormat::value(dataset_->valueAt(row, labelField_)));
    QList<qreal> bars;
    double largest = 0;
    for (const QString& field : std::as_const(fields_)) {
        const double v = row >= 0 && dataset_->hasField(field) ? figure(dataset_->valueAt(row, field)) : 0;
        bars << v;
        largest = std::max(largest, v);
    }
    set_->remove(0, set_->count());
    set_->append(bars);
    setFigureRange(figures_, largest);
}

// The chart drawn again at twice the screen's pixels: its lines and letters
// stay sharp on paper and in the saved picture.
static QImage picture(QChartView* view)
{
    const QSize size = view->size().expandedTo(QSize(480, 320)) * kPictureScale;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    view->scene()->render(&p, QRectF(QPointF(0, 0), size), view->sceneRect());
    return image;
}

PrintJob DataChart::printJob() const
{
    PrintJob job;
    job.title = {view_->chart()->title()};
    job.picture = picture(view_);
    job.orientation = QPageLayout::Landscape;
    return job;
}

bool DataChart::savePng(const QString& path) const
{
    return picture(view_).save(path, "PNG");
}

void DataChart::printChart()
{
    Printing::preview(printJob());
}

void DataChart::exportPng()
{
    const QString name = QString(view_->chart()->title()).replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\s]+")),
                                                                  QStringLiteral("_"))
                         + QDate::currentDate().toString(QStringLiteral("_yyyyMMdd")) + QStringLiteral(".png");
    const QString path = Messages::savePath(
        window(), QStringLiteral("导出PNG"),
        QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).filePath(name),
        QStringLiteral("PNG 图片 (*.png)"));
    if (!path.isEmpty() && !savePng(path))
        Messages::warn(QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(path)));
}
