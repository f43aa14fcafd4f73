/*
 * Builds a print job from a data grid. The page texts and heading fields set on the printer are
 * copied into a PrintJob, then the grid's shown columns, in screen order, supply captions,
 * alignments, each row's cell texts and the footer row. preview hands that job to Printing; the
 * overload taking a session first stamps the heading with the user's name and the given time.
 */
#include "GridPrinter.h"

#include "DataGrid.h"
#include "db/Session.h"

#include <QHeaderView>
#include <QTableView>

void GridPrinter::setPageTexts(const QString& title, const QStringList& headerLeft, const QStringList& headerRight,
                               const QStringList& footerLeft, const QStringList& footerRight)
{
    pageHeader.centerText = QStringList{title};
    // Both side lists begin with an empty entry, so the texts passed in come after one blank line.
    pageHeader.leftText = QStringList{QString()} + headerLeft;
    pageHeader.rightText = QStringList{QString()} + headerRight;
    pageFooter.leftText = footerLeft;
    pageFooter.rightText = footerRight;
}

namespace {

// A caption ending in 名称, or exactly one of the three others, marks a column that names the drug
// or patient.
bool isNameCaption(const QString& caption)
{
    return caption.endsWith(QStringLiteral("名称")) || caption == QStringLiteral("姓名")
           || caption == QStringLiteral("品名") || caption == QStringLiteral("药品");
}

} // namespace

PrintJob GridPrinter::job() const
{
    PrintJob job;
    job.heading = heading;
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
        // Hidden sections and sections beyond the column list are skipped, so the printout keeps
        // only what the screen shows, in its order.
        if (c >= 0 && c < grid_->columns().size() && !header->isSectionHidden(c))
            shown << c;
    }
    // The key columns a printout split over pages repeats: the first one (the
    // row number or the code) and the first that names the drug or patient.
    bool named = false;
    for (int c : std::as_const(shown)) {
        const GridColumn& col = grid_->columns()[c];
        // Only the first name column repeats: for captions 序号, 药品名称, 通用名称 the repeat flags are
        // true, true, false; a name caption in first place leaves no other column repeating.
        const bool name = !named && isNameCaption(col.caption);
        named = named || name;
        job.columns.push_back({col.caption, grid_->columnAlignment(c), job.columns.isEmpty() || name});
    }
    const int rows = grid_->rowCount();
    job.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QStringList texts;
        for (int c : std::as_const(shown))
            texts << grid_->cellText(r, c);
        job.rows.push_back(texts);
    }
    // The footer row exists only when some column has a footer, its cells in the same shown order
    // as the rows.
    if (grid_->hasFooter())
        for (int c : std::as_const(shown))
            job.footerRow << grid_->footerText(c);
    return job;
}

void GridPrinter::preview() const
{
    Printing::preview(job());
}

void GridPrinter::preview(const Session& session, const QDateTime& at)
{
    // The stamp stays in the heading, so a later plain preview prints the same user and time.
    heading.printedBy = session.CurrentUserName;
    heading.printedAt = at;
    preview();
}
