#pragma once

#include "db/Dataset.h"
#include "domain/PharmacyKind.h"

#include <QDialog>

struct Session;
class DataGrid;
class GridPrinter;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// "护士代领本科室全部药品": a ward nurse draws, in one go, every drug that the
// department's patients are waiting for, of one prescription kind. Built
// anew for each draw and shown modally.
class TFrmAllDraw : public QDialog {
    Q_OBJECT
public:
    TFrmAllDraw(Session& session, QWidget* parent = nullptr);
    ~TFrmAllDraw() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void FormCreate();
    // Rebuilds the drug list of the chosen department and kind.
    void RefreshDrawList();
    void ADOQuerylistCalcFields(Dataset::Row& row);
    void BtnAllDrawClick();
    void spSkinButton1Click();
    PharmacyKind kind() const;

    Session& session_;
    Dataset* ADOQuerylist;
    GridPrinter* PrintDBGridlist;

    QComboBox* ComboKeshi;
    QComboBox* ComboHedui;
    QComboBox* ComboQuyao;
    QGroupBox* spGrpBox;
    DataGrid* DBGridlist;
    QRadioButton* ChkXiyao;
    QRadioButton* ChkCaoyao;
    QPushButton* spSkinButton4;
    QPushButton* spSkinButton1;
    QPushButton* BtnAllDraw;
    QPushButton* BtnExit;
    QLabel* Label1;
};
