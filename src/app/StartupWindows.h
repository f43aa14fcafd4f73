#pragma once

#include <QDialog>

// Windows that the main window builds once at start and keeps for the whole
// run. Their screens come with the operations that use them; until then each
// is an empty dialog with its name and caption, built in its place in the
// start-up order.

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

// Department reconciliation of the takings.
class Thuizong : public QDialog {
    Q_OBJECT
public:
    explicit Thuizong(QWidget* parent = nullptr);
};
