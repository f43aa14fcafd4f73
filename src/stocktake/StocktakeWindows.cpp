#include "StocktakeWindows.h"

Tpandianreport::Tpandianreport(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tpandianreport"));
}

Tpandianviewreport::Tpandianviewreport(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tpandianviewreport"));
}

Tpdchangereport::Tpdchangereport(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tpdchangereport"));
}

Tprintpan::Tprintpan(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tprintpan"));
}

Tprintkucun::Tprintkucun(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tprintkucun"));
}

Tyaofangpandian::Tyaofangpandian(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tyaofangpandian"));
    setWindowTitle(QStringLiteral("药房盘点"));
}
