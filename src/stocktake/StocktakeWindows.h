#pragma once

#include "ui/BandedReport.h"

#include <QDateTime>
#include <QDialog>

class Dataset;
class Connection;

// The five report layouts of stocktaking, built once with the tab "药房盘点"
// and kept for the whole run. Each makes its banded report from rows already
// read (one pass, also for the page totals) and shows it as a preview.

// What every footer carries: the operator and the moment of printing.
struct ReportFooter {
    QString operatorName;
    QDateTime printTime;
};

// The stock list printed before a stocktake: book stock per row with its
// value at cost and at retail, page and grand totals.
class Tprintkucun : public QDialog {
    Q_OBJECT
public:
    explicit Tprintkucun(QWidget* parent = nullptr);
    // `rows`: stock rows (select * from the pharmacy's table).
    BandedReport build(Dataset& rows, const QString& pharmacy, const QString& order, bool bigUnits,
                       const ReportFooter& footer) const;
    void print(Dataset& rows, const QString& pharmacy, const QString& order, bool bigUnits, const ReportFooter& footer);
};

// The count sheet: one row per drug with a blank column for the count written
// by hand; with "附数量" the book stock, with "不附数量" the big-unit price.
class Tprintpan : public QDialog {
    Q_OBJECT
public:
    explicit Tprintpan(QWidget* parent = nullptr);
    BandedReport build(Dataset& rows, const QString& pharmacy, const QString& order, const QString& withQuantity,
                       bool bigUnits, const ReportFooter& footer) const;
    void print(Dataset& rows, const QString& pharmacy, const QString& order, const QString& withQuantity,
               bool bigUnits, const ReportFooter& footer);
};

// The view report: the view list as shown (its order included), with the
// book, counted and difference values at cost per page and overall.
class Tpandianviewreport : public QDialog {
    Q_OBJECT
public:
    explicit Tpandianviewreport(QWidget* parent = nullptr);
    BandedReport build(Dataset& view, const QString& choice, const QString& pharmacy, const ReportFooter& footer) const;
    void print(Dataset& view, const QString& choice, const QString& pharmacy, const ReportFooter& footer);
};

// The correction report: the corrections of the stocktake under way.
class Tpdchangereport : public QDialog {
    Q_OBJECT
public:
    explicit Tpdchangereport(QWidget* parent = nullptr);
    BandedReport build(Dataset& corrections, const QString& pharmacy, const ReportFooter& footer) const;
    void print(Dataset& corrections, const QString& pharmacy, const ReportFooter& footer);
};

// The stocktake report offered once a stocktake is applied: its book and
// counted values at cost, the gain or loss, and the number of corrections.
class Tpandianreport : public QDialog {
    Q_OBJECT
public:
    explicit Tpandianreport(QWidget* parent = nullptr);
    BandedReport build(Connection& db, const QString& table, const QString& pharmacy, const ReportFooter& footer) const;
    void print(Connection& db, const QString& table, const QString& pharmacy, const ReportFooter& footer);
};
