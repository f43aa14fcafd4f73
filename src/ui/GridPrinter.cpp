#include "GridPrinter.h"

#include "DataGrid.h"

#include <QHeaderView>
#include <QTableView>

void GridPrinter::setPageTexts(const QString& title, const QStringList& headerLeft, const QStringList& headerRight,
                               const QStringList& footerLeft, const QStringList& footerRight)
{
    pageHeader.centerText = QStringList{title};
    pageHeader.leftText = QStringList{QString()} + headerLeft;
    pageHeader.rightText = QStringList{QString()} + headerRight;
    pageFooter.leftText = footerLeft;
    pageFooter.rightText = footerRight;
}

PrintJob GridPrinter::job() const
{
    PrintJob job;
    job.title = title;
    job.beforeGrid = beforeGridText;
    job.headerCenter = pageHeader.centerText;
    job.headerLeft = pageHeader.leftText;
    job.headerRight = pageHeader.rightText;
    job.footerLeft = pageFooter.leftText;
    job.footerCenter = pageFooter.centerText;
    job.footerRight = pageFooter.rightText;
    job.fitToPageWidth = fitToPageWidth;
    job.orientation = orientation;
    if (!grid_)
        return job;

    // Shown columns in the order the user sees them (a column may have been
    // dragged elsewhere).
    QVector<int> shown;
    const QHeaderView* header = grid_->view()->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        if (c >= 0 && c < grid_->columns().size() && !header->isSectionHidden(c))
            shown << c;
    }
    for (int c : std::as_const(shown)) {
        const GridColumn& col = grid_->columns()[c];
        job.columns.push_back({col.caption, grid_->columnWidth(c), grid_->columnAlignment(c)});
    }
    const int rows = grid_->rowCount();
    job.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QStringList texts;
        for (int c : std::as_const(shown))
            texts << grid_->cellText(r, c);
        job.rows.push_back(texts);
    }
    if (grid_->hasFooter())
        for (int c : std::as_const(shown))
            job.footerRow << grid_->footerText(c);
    return job;
}

void GridPrinter::preview() const
{
    Printing::preview(job());
}
