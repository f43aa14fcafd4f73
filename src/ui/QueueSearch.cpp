/*
 * Moves the queue dataset's current record to the row its text finds. Editing the text or pressing
 * Enter runs select(), which asks find() for a row and tints the box when a non-blank text finds
 * nothing. Otherwise it sets the record number, and a database error from that move goes to the
 * standard box.
 */
#include "QueueSearch.h"

#include "Messages.h"
#include "db/Dataset.h"
#include "db/DbError.h"

QueueSearch::QueueSearch(Dataset* queue, const QStringList& codeFields, const QStringList& nameFields, QWidget* parent)
    : QLineEdit(parent), queue_(queue), codeFields_(codeFields), nameFields_(nameFields)
{
    setClearButtonEnabled(true);
    setPlaceholderText(QStringLiteral("流水号、姓名或住院号"));
    connect(this, &QLineEdit::textEdited, this, &QueueSearch::select);
    connect(this, &QLineEdit::returnPressed, this, [this] {
        select();
        selectAll();
    });
}

int QueueSearch::find(const QString& wanted) const
{
    const QString text = wanted.trimmed();
    // A queue that is gone (the QPointer turns null once the dataset is destroyed), a closed queue
    // or a blank text finds nothing.
    if (!queue_ || !queue_->isOpen() || text.isEmpty())
        return -1;
    const int rows = queue_->recordCount();
    // Rows are scanned in order, and in each row the fields in list order; a field the dataset
    // lacks is skipped. E.g. text "12" with code "12" on row 5 and code "120" on row 2: the exact
    // pass returns 5 before the prefix pass could reach row 2.
    auto firstRow = [&](const QStringList& fields, auto matches) {
        for (int r = 0; r < rows; ++r)
            for (const QString& field : fields)
                if (queue_->hasField(field) && matches(queue_->valueAt(r, field).toString().trimmed()))
                    return r;
        return -1;
    };
    int row = firstRow(codeFields_, [&](const QString& v) { return v.compare(text, Qt::CaseInsensitive) == 0; });
    if (row < 0)
        row = firstRow(codeFields_, [&](const QString& v) { return v.startsWith(text, Qt::CaseInsensitive); });
    if (row < 0)
        row = firstRow(nameFields_, [&](const QString& v) { return v.contains(text, Qt::CaseInsensitive); });
    return row;
}

void QueueSearch::select()
{
    const int row = find(text());
    // A text that finds nothing shows so; the queue stays where it was.
    setStyleSheet(row < 0 && !text().trimmed().isEmpty() ? QStringLiteral("QLineEdit { background: #f8d7d7; }")
                                                          : QString());
    if (row < 0)
        return;
    try {
        queue_->setRecNo(row);
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
}
