#pragma once

#include "Backend.h"
#include "Connection.h"
#include "DbError.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The rows of one statement with a cursor, as the tabs and grids use them.
//
// The statement may hold parameters ":name" (master-detail links); they are
// written into the text as literals when the dataset opens. Rows are read as
// they are asked for: opening reads the first block, a grid reads further as
// it scrolls (fetchMore), moving past the rows read reads on, and whatever
// needs every row (recordCount, last, locate past the rows read, sorting,
// editing) reads the rest first. Calculated fields are computed once per row
// as the rows are read. The current row of a statement over one table can be
// edited, appended, posted and deleted.
class Dataset : public QObject {
    Q_OBJECT
public:
    explicit Dataset(Connection& connection, QObject* parent = nullptr);

    Connection& connection() { return conn_; }

    // Statement text. addLine appends a new line (line-by-line query building).
    void setSql(const QString& sql);
    void addLine(const QString& line);
    const QString& sql() const { return sql_; }

    void setParam(const QString& name, const QVariant& value);
    // Link to a master: whenever the master's current row moves or the master
    // reopens, each parameter takes the master's field of the same name
    // (or the mapped field) and this dataset reopens.
    void setMaster(Dataset* master, const QHash<QString, QString>& paramToField = {});

    // Calculated fields: names added after the statement's columns; the
    // handler fills them per row from the row's other values. When it fails
    // (DbError), open and post still show the rows, then raise the first
    // failure.
    class Row {
    public:
        QVariant value(const QString& field) const;
        void setValue(const QString& field, const QVariant& v);
        int index() const { return row_; } // 0-based record number
    private:
        friend class Dataset;
        Row(Dataset& ds, int row) : ds_(ds), row_(row) {}
        Dataset& ds_;
        int row_;
    };
    void setCalculatedFields(const QStringList& names, std::function<void(Row&)> handler);

    // Rows read at the opening and by each further read of a grid.
    static constexpr int kBlockRows = 100;

    void open();
    // Reads up to `rows` further rows of the statement behind those read;
    // the current row stays where it is. Returns the number of rows added.
    int fetchMore(int rows = kBlockRows);
    // Reads every row not read yet.
    void fetchAll();
    // Whether the statement has rows not read yet.
    bool canFetchMore() const { return cursor_ && !cursor_->atEnd(); }
    void close();
    void requery() { open(); } // reopen with the same text and parameters
    // A list that follows its table between reads: rows that joined the
    // statement's result since it was read (read by a further statement with
    // the same columns, with their row keys when the backend gives them) go
    // in before `row`, rows that left it go out; the rows around keep their
    // values and the cursor stays on its record. When the cursor's own row
    // leaves, it moves to the row that takes its place (the last one at the
    // end).
    void insertRows(int row, QVector<QVector<QVariant>> values, const QVector<QVariant>& keys = {});
    void removeRows(int first, int count);
    bool isOpen() const { return open_; }

    // Every row of the statement: reads the rest first. Const, as the rows
    // are the statement's whether read yet or not: a caller holding the
    // dataset to read it counts them all.
    int recordCount() const;
    // The rows read so far.
    int rowsRead() const { return static_cast<int>(rows_.size()); }
    bool isEmpty() const { return rows_.isEmpty(); }
    bool eof() const { return eof_; }
    int recNo() const { return cur_; } // 0-based current row, -1 when empty
    void first();
    void next();
    void prior();
    void last();
    void moveBy(int n);
    void setRecNo(int row);
    // Moves to the first row whose fields hold the given values; false, and
    // the cursor stays, when there is none.
    bool locate(const QList<QPair<QString, QVariant>>& fieldValues);

    QStringList fieldNames() const;
    QString fieldDeclType(const QString& field) const;
    bool hasField(const QString& field) const { return fieldIndex(field) >= 0; }
    int fieldIndex(const QString& field) const; // case-insensitive, -1 when absent
    // Values of the current row. Absent field: DbError naming it.
    QVariant value(const QString& field) const;
    QString text(const QString& field) const;
    double number(const QString& field) const;
    int integer(const QString& field) const;
    bool flag(const QString& field) const;
    QVariant valueAt(int row, int column) const;
    QVariant valueAt(int row, const QString& field) const;

    // In-memory sort; the cursor goes to the first row.
    void sortBy(const QString& field, bool ascending = true);

    // Edit the current row, or append a new one; setValue changes the edit
    // buffer; post writes it with one statement; cancel drops it.
    void edit();
    void append();
    void setValue(const QString& field, const QVariant& value);
    void post();
    void cancel();
    void remove(); // delete the current row from the table
    bool isEditing() const { return state_ != State::Browse; }

signals:
    // The rows were (re)loaded or cleared.
    void reset();
    // The cursor moved to another row (also after reset).
    void currentChanged(int row);
    // Rows read behind the others: first..last.
    void rowsAboutToBeAppended(int first, int last);
    void rowsAppended();
    // insertRows puts rows at first..last, removeRows takes them out.
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);

private:
    enum class State { Browse, Edit, Insert };
    std::optional<DbError> calculate(int from, int to);
    // Reads until `row` is read or no row is left.
    void readTo(int row);
    QString boundSql() const;
    QString requireTable() const;
    void onMasterMoved();
    void setCurrent(int row);

    Connection& conn_;
    QString sql_;
    QHash<QString, QVariant> params_;
    Dataset* master_ = nullptr;
    QHash<QString, QString> masterMap_;
    QStringList calcNames_;
    std::function<void(Row&)> calcHandler_;

    bool open_ = false;
    QVector<ResultColumn> columns_;
    // Field positions by the name as asked: calculated fields and grids ask
    // for the same few names on every row. Cleared when the columns change.
    mutable QHash<QString, int> fieldCache_;
    int dataColumns_ = 0; // columns of the statement; calculated ones follow
    std::unique_ptr<Connection::Cursor> cursor_; // while rows are left to read
    QVector<QVector<QVariant>> rows_;
    QVector<QVariant> keys_;
    QString table_;
    int cur_ = -1;
    bool eof_ = true;

    State state_ = State::Browse;
    QVector<QVariant> buffer_;
    QVector<bool> changed_;
};
