/*
 * Takes the place of the print preview for a test: the constructor routes every print job and
 * every banded report into this object's lists, and the destructor clears both handlers again.
 */
#include "PrintCapture.h"

#include <QTest>

PrintCapture::PrintCapture()
{
    // The handlers capture this, so the object must keep its address while they are set, which is
    // why copying is deleted.
    Printing::setHandler([this](const PrintJob& job) { jobs_.push_back(job); });
    Printing::setReportHandler([this](const BandedReport& report) { reports_.push_back(report); });
}

PrintCapture::~PrintCapture()
{
    Printing::setHandler({});
    Printing::setReportHandler({});
}

const BandedReport& PrintCapture::lastReport() const
{
    static const BandedReport none;
    if (reports_.isEmpty()) {
        QTest::qFail("PrintCapture::lastReport(): no report was previewed", __FILE__, __LINE__);
        // qFail records the failure without leaving the caller, so an empty report is returned for
        // it to carry on with.
        return none;
    }
    return reports_.back();
}

const PrintJob& PrintCapture::last() const
{
    static const PrintJob none;
    if (jobs_.isEmpty()) {
        QTest::qFail("PrintCapture::last(): nothing was printed", __FILE__, __LINE__);
        return none;
    }
    return jobs_.back();
}

QStringList PrintCapture::column(const QString& caption) const
{
    const PrintJob& job = last();
    int index = -1;
    // With duplicate captions the last match wins; a row too short for the column gives an empty
    // text.
    for (int c = 0; c < job.columns.size(); ++c)
        if (job.columns[c].caption == caption)
            index = c;
    if (index < 0) {
        QTest::qFail(qPrintable(QStringLiteral("PrintCapture::column(): no column \"%1\"").arg(caption)), __FILE__,
                     __LINE__);
        return {};
    }
    QStringList out;
    for (const QStringList& row : job.rows)
        out << row.value(index);
    return out;
}

int PrintCapture::renderPdf(const QString& path) const
{
    return Printing::renderPdf(last(), path);
}
