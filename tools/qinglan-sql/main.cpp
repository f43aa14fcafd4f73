// qinglan-sql: runs T-SQL statements against an embedded pharmacy database
// through the same compatibility layer as the workstation, and prints the
// rows, so that anyone can check what a statement does.

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Sql.h"
#include "db/embedded/EmbeddedDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>

namespace {

const char* const kUsage =
    "Usage:\n"
    "  qinglan-sql --init schema|demo --database FILE\n"
    "      Creates a new embedded database with every shared table (schema) or also the\n"
    "      demo hospital (demo). An existing file is never written over.\n"
    "  qinglan-sql --database FILE STATEMENT...\n"
    "      Runs each argument as one statement, in order, on one connection.\n"
    "  qinglan-sql --database FILE -\n"
    "      Runs the statements read from standard input, separated by lines that hold\n"
    "      only GO.\n"
    "\n"
    "A statement that returns rows prints a line of column names, then one line per\n"
    "row; values are separated by tabs, NULL is printed as NULL. The first statement\n"
    "that fails prints the database's message on standard error.\n"
    "\n"
    "Exit status: 0 on success, 1 when a statement fails or the database cannot be\n"
    "created, 2 for a wrong command line.\n";

void writeOut(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

void writeErr(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

int usageError(const QString& problem)
{
    writeErr(QStringLiteral("qinglan-sql: %1\n\n").arg(problem) + QString::fromLatin1(kUsage));
    return 2;
}

QString valueText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return Sql::number(v.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::QByteArray:
        return QStringLiteral("0x") + QString::fromLatin1(v.toByteArray().toHex().toUpper());
    default:
        return v.toString();
    }
}

void print(const ResultSet& rs)
{
    if (rs.columns.isEmpty())
        return;
    QStringList names;
    for (const ResultColumn& c : rs.columns)
        names << c.name;
    QString out = names.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const auto& row : rs.rows) {
        QStringList values;
        for (const QVariant& v : row)
            values << valueText(v);
        out += values.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    writeOut(out);
}

// Batches of standard input, split at lines that hold only GO.
QStringList readBatches()
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return {};
    static const QRegularExpression go(QStringLiteral("^\\s*go\\s*$"), QRegularExpression::CaseInsensitiveOption);
    QStringList batches;
    QString current;
    for (const QString& line : QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'))) {
        if (go.match(line).hasMatch()) {
            batches << current;
            current.clear();
        } else {
            current += line + QLatin1Char('\n');
        }
    }
    batches << current;
    QStringList statements;
    for (const QString& b : std::as_const(batches))
        if (!b.trimmed().isEmpty())
            statements << b;
    return statements;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString database;
    QString init;
    QStringList statements;
    bool fromStdin = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            writeOut(QString::fromLatin1(kUsage));
            return 0;
        }
        if (a == QLatin1String("--database") || a == QLatin1String("--init")) {
            if (i + 1 >= args.size())
                return usageError(QStringLiteral("%1 needs a value").arg(a));
            (a == QLatin1String("--database") ? database : init) = args[++i];
        } else if (a == QLatin1String("-")) {
            fromStdin = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            return usageError(QStringLiteral("unknown option %1").arg(a));
        } else {
            statements << a;
        }
    }
    if (database.isEmpty())
        return usageError(QStringLiteral("--database FILE is required"));
    try {
        if (!init.isEmpty()) {
            if (init != QLatin1String("schema") && init != QLatin1String("demo"))
                return usageError(QStringLiteral("--init takes schema or demo, not %1").arg(init));
            if (!statements.isEmpty() || fromStdin)
                return usageError(QStringLiteral("--init runs no statements"));
            EmbeddedDatabase::create(database, init == QLatin1String("demo"));
            return 0;
        }
        if (fromStdin && !statements.isEmpty())
            return usageError(QStringLiteral("give statements as arguments or on standard input, not both"));
        if (!fromStdin && statements.isEmpty())
            return usageError(QStringLiteral("no statement to run"));
        if (!QFile::exists(database)) {
            writeErr(QStringLiteral("qinglan-sql: %1 does not exist; create it with --init\n").arg(database));
            return 1;
        }
        if (fromStdin)
            statements = readBatches();
        auto connection = EmbeddedDatabase::connect(database);
        for (const QString& s : std::as_const(statements))
            print(connection->query(s));
    } catch (const DbError& e) {
        writeErr(e.message() + QLatin1Char('\n'));
        return 1;
    }
    return 0;
}
