#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QStringList>

class Dataset;

// The search box above a queue: typing or scanning a serial number, a
// patient's name or an inpatient number selects the first matching row. A
// barcode scanner types the serial number and Enter; Enter selects the text,
// so that the next scan replaces it. Codes match whole or from their start,
// names anywhere.
class QueueSearch : public QLineEdit {
    Q_OBJECT
public:
    QueueSearch(Dataset* queue, const QStringList& codeFields, const QStringList& nameFields,
                QWidget* parent = nullptr);

    // The row the text finds, -1 when none: an exact code first, then a code
    // that starts with the text, then a name that holds it.
    int find(const QString& text) const;

private:
    void select();

    QPointer<Dataset> queue_;
    QStringList codeFields_;
    QStringList nameFields_;
};
