#pragma once

#include "queries/core/Ranking.h"

#include "db/Dataset.h"
#include "ui/PharmacyPage.h"

class DataChart;
class DataGrid;
class GridPrinter;
class PeriodPair;
class QCheckBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;

// The tab "开单查询": the Western medicines prescribed in a date range ranked
// by quantity (outpatient and ward lines together), and for a chosen drug
// its prescribing doctors ranked the same way. The rankings are kept in the
// working tables kaidanchaxun and yishipaihang, which the start-up makes.
class RankingTab : public PharmacyPage {
    Q_OBJECT
public:
    explicit RankingTab(Session& session, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void TabSheet11Show();
    void ChkMedNameClick();
    void BitBtn42Click();
    void DBGridEh14CellClick(int row);
    void BitBtn43Click();
    void ADOQuery17CalcFields(Dataset::Row& row) const;
    void ADOQuery22CalcFields(Dataset::Row& row) const;
    // The pickers' whole days, in order.
    PeriodText range() const;

    Dataset* ADOQuery17; // drugs of the range
    Dataset* ADOQuery19; // kaidanchaxun
    Dataset* ADOQuery22; // doctors of the chosen drug
    Dataset* ADOQuery23; // yishipaihang
    DrugRanking drugs_;
    DoctorRanking doctors_;

    QDateTimeEdit* DateTimePicker18;
    QDateTimeEdit* DateTimePicker19;
    PeriodPair* periods_; // whole days
    QCheckBox* ChkMedName;
    QLineEdit* EditMedName;
    QPushButton* BitBtn42;
    QPushButton* BitBtn43;
    DataGrid* DBGridEh14;
    DataGrid* DBGridEh15;
    DataChart* ChartDrugs;
    DataChart* ChartDoctors;
    GridPrinter* PrintDBGridEh7;
};
