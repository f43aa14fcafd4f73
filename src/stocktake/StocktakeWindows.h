#pragma once

#include <QDialog>

// The stocktaking window and its report layouts, built once with the tab
// "药房盘点" and kept for the whole run.

// Report layout: the stocktake report printed after a stocktake is applied.
class Tpandianreport : public QDialog {
    Q_OBJECT
public:
    explicit Tpandianreport(QWidget* parent = nullptr);
};

// Report layout: the stocktake view report.
class Tpandianviewreport : public QDialog {
    Q_OBJECT
public:
    explicit Tpandianviewreport(QWidget* parent = nullptr);
};

// Report layout: the stocktake correction report.
class Tpdchangereport : public QDialog {
    Q_OBJECT
public:
    explicit Tpdchangereport(QWidget* parent = nullptr);
};

// Report layout: the count sheet printed before a stocktake.
class Tprintpan : public QDialog {
    Q_OBJECT
public:
    explicit Tprintpan(QWidget* parent = nullptr);
};

// Report layout: the stock list printed before a stocktake.
class Tprintkucun : public QDialog {
    Q_OBJECT
public:
    explicit Tprintkucun(QWidget* parent = nullptr);
};

// Stocktaking of the pharmacy.
class Tyaofangpandian : public QDialog {
    Q_OBJECT
public:
    explicit Tyaofangpandian(QWidget* parent = nullptr);
};
