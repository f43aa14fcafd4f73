#pragma once

// A workbook read back as a spreadsheet program reads it: the cells of its
// first sheet with their types and styles (unzip reads the package).

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

// One cell of a worksheet as the file holds it.
struct SheetCell {
    QString type;  // the t attribute: "" (number), "s", "inlineStr", "str"
    QString value; // the number, or the text
    int style = 0;
};

// Style index -> its number format code and whether its font is bold.
struct CellStyle {
    QString numberFormat;
    bool bold = false;
};

QByteArray zipEntry(const QString& zip, const QString& entry);
// The cells of the workbook's first sheet by reference ("A1"), shared strings resolved.
QHash<QString, SheetCell> readSheet(const QString& zip);
QVector<CellStyle> readStyles(const QString& zip);
