#pragma once

#include "ui/BandedReport.h"
#include "ui/Printing.h"

#include <QVector>

// Records every print preview while it lives, in place of the preview window.
//
//   PrintCapture prints;
//   ... click the print button ...
//   QCOMPARE(prints.count(), 1);
//   QCOMPARE(prints.last().headerCenter, QStringList{"发药清单"});
class PrintCapture {
public:
    PrintCapture();
    ~PrintCapture();
    PrintCapture(const PrintCapture&) = delete;
    PrintCapture& operator=(const PrintCapture&) = delete;

    const QVector<PrintJob>& jobs() const { return jobs_; }
    int count() const { return static_cast<int>(jobs_.size()); }
    const PrintJob& last() const; // fails the test when nothing was printed
    void clear() { jobs_.clear(); }

    // The cell texts of one column of the last job, by caption.
    QStringList column(const QString& caption) const;
    // Renders the last job with the production paint code; returns the pages.
    int renderPdf(const QString& path) const;

    // The banded reports previewed, in order.
    const QVector<BandedReport>& reports() const { return reports_; }
    const BandedReport& lastReport() const; // fails the test when none was previewed

private:
    QVector<PrintJob> jobs_;
    QVector<BandedReport> reports_;
};
