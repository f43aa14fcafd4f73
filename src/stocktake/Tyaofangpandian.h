#pragma once

#include "StocktakePage.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTabWidget;
class Tpandianreport;
class Tpandianviewreport;
class Tpdchangereport;
class Tprintkucun;
class Tprintpan;

// The report layouts the stocktaking window prints with.
struct StocktakeReports {
    Tprintkucun* stockList = nullptr;
    Tprintpan* countSheet = nullptr;
    Tpandianviewreport* view = nullptr;
    Tpdchangereport* corrections = nullptr;
    Tpandianreport* stocktake = nullptr;
};

// The stocktaking window "药房盘点": its five pages follow a stocktake from the
// printed count sheets to entering the counts, checking and correcting them,
// and applying them to the stock or cancelling. The two pharmacies' states
// are read when the window is shown and kept up to date by the pages' own
// actions; the window holds the status line and the buttons below the pages.
class Tyaofangpandian : public QDialog {
    Q_OBJECT
public:
    Tyaofangpandian(Session& session, const StocktakeReports& reports, QWidget* parent = nullptr);

    // Handed over by the main window before each opening.
    void setOperatorName(const QString& name) { state_.operatorName = name; }

    Stocktake::State westernState() const { return state_.western; }
    Stocktake::State herbalState() const { return state_.herbal; }
    bool entering() const { return state_.entering; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void PageControl1Change();
    void BitBtn3Click();
    void moveToTab(int index);
    void setStatus(QString text);
    StocktakePage* page(int index) const;

    StocktakeState state_;
    bool selfMove_ = false; // the window moves to a tab itself
    QTabWidget* PageControl1;
    QLabel* Label5;
    QPushButton *BitBtn3, *BitBtn4, *BitBtn6;
};
