/*
 * Implements the hidden window's two shared routines. SetGridPrintPage overwrites the printer's
 * header centre and side lines and its footer side lines, each list cut to its count. FillPickList
 * runs one query on the window's own dataset ADOQuery5 and loads the rows into a combo box.
 */
#include "TMainForm.h"

#include "db/Dataset.h"

#include <QComboBox>

TMainForm::TMainForm(Connection& connection, QWidget* parent)
    : QWidget(parent), ADOQuery5(new Dataset(connection, this))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("MainForm"));
    ADOQuery5->setObjectName(QStringLiteral("ADOQuery5"));
}

namespace {
// The first `count` lines; a count beyond the lines given takes them all.
QStringList firstLines(const QStringList& lines, int count)
{
    // A negative count takes no line; e.g. a count of 2 over 5 lines takes the first 2, and a
    // count of 9 takes all 5.
    return lines.mid(0, std::clamp(count, 0, static_cast<int>(lines.size())));
}
}

void TMainForm::SetGridPrintPage(GridPrinter& printer, const QString& title, const QStringList& leftHeader,
                                 const QStringList& rightHeader, const QStringList& leftFooter,
                                 const QStringList& rightFooter, const LineCounts& counts)
{
    // The side texts start with an empty line so that they begin on the line
    // under the title. The footer's centre text is not ours to change.
    printer.pageHeader.centerText = QStringList{title};
    printer.pageHeader.leftText = QStringList{QString()} + firstLines(leftHeader, counts.leftHeader);
    printer.pageHeader.rightText = QStringList{QString()} + firstLines(rightHeader, counts.rightHeader);
    printer.pageFooter.leftText = firstLines(leftFooter, counts.leftFooter);
    printer.pageFooter.rightText = firstLines(rightFooter, counts.rightFooter);
}

void TMainForm::FillPickList(QComboBox* list, const QString& firstItem, int itemToSelect, const QString& table,
                             const QString& field, const QString& condition)
{
    list->clear();
    ADOQuery5->close();
    // A table text containing the lowercase word "select" is run as it stands, and field and
    // condition are left out of the statement. Otherwise field "name", table "drugs" and condition
    // "where x=1" give "select [name] from drugs where x=1".
    const QString sql = table.contains(QLatin1String("select"))
                            ? table
                            : QStringLiteral("select [") + field + QStringLiteral("] from ") + table
                                  + QLatin1Char(' ') + condition;
    ADOQuery5->setSql(sql);
    ADOQuery5->open();

    QStringList items;
    if (!firstItem.isEmpty())
        items << firstItem;
    // A field such as "mc[dm]" splits into "mc" and "dm", and each row lists "<mc>[<dm>]"; without
    // a closing bracket the second name runs to the end of the field.
    const int open = static_cast<int>(field.indexOf(QLatin1Char('[')));
    if (open >= 0) {
        const QString first = field.left(open).trimmed();
        const int close = static_cast<int>(field.indexOf(QLatin1Char(']'), open));
        const QString second = field.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
        for (ADOQuery5->first(); !ADOQuery5->eof(); ADOQuery5->next())
            items << ADOQuery5->text(first) + QLatin1Char('[') + ADOQuery5->text(second) + QLatin1Char(']');
    } else {
        for (ADOQuery5->first(); !ADOQuery5->eof(); ADOQuery5->next())
            items << ADOQuery5->text(field).trimmed();
    }
    list->addItems(items);

    // An index past the last item, or -1, leaves nothing selected.
    list->setCurrentIndex(-1);
    if (itemToSelect != -1 && itemToSelect < list->count())
        list->setCurrentIndex(itemToSelect);
}
