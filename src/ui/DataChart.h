#pragma once

#include "Printing.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class Dataset;
class QBarCategoryAxis;
class QBarSet;
class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

// A read-only chart of figures a tab has already read: it follows its
// dataset (redrawn when the rows are read again or the current row moves)
// and never touches the rows or the database. Its context menu prints it
// through the print seam and saves it as a PNG picture.
class DataChart : public QWidget {
    Q_OBJECT
public:
    explicit DataChart(const QString& title, QWidget* parent = nullptr);

    // One line: `valueField` of every row over the row's date in `dateField`,
    // in order of time.
    void showLine(Dataset* dataset, const QString& dateField, const QString& valueField, const QString& valueName);
    // Horizontal bars of the `top` rows with the largest `valueField`, the
    // largest on top, each named by `labelField`.
    void showRanking(Dataset* dataset, const QString& labelField, const QString& valueField, int top);
    // Vertical bars of the current row: one bar per field, named by its caption.
    void showCurrentRow(Dataset* dataset, const QStringList& fields, const QStringList& captions,
                        const QString& labelField);

    QChart* chart() const;
    QString title() const { return title_; }
    // The chart as drawn now, on a page of its own under its title.
    PrintJob printJob() const;
    bool savePng(const QString& path) const;

private:
    enum class Kind { Line, Ranking, CurrentRow };
    void follow(Dataset* dataset, bool currentRow);
    void build();
    void redraw();
    void drawLine(bool open);
    void drawRanking(bool open);
    void drawCurrentRow(bool open);
    void printChart();
    void exportPng();

    QString title_;
    QChartView* view_;
    QPointer<Dataset> dataset_;
    Kind kind_ = Kind::Line;
    QStringList fields_;
    QStringList captions_;
    QString labelField_;
    int top_ = 10;
    // The chart's series and axes, made once for its kind (build).
    QLineSeries* line_ = nullptr;
    QBarSet* set_ = nullptr;
    QDateTimeAxis* time_ = nullptr;
    QBarCategoryAxis* categories_ = nullptr;
    QValueAxis* figures_ = nullptr;
};
