// Hostile input: every typed field of a screen × texts a pharmacist might
// type by mistake or on purpose. Whatever is typed, each statement keeps the
// shape it has with an ordinary value (the typed text lives only inside
// quoted literals), a refused action writes nothing, and nothing crashes.
// A later screen adds its fields as rows of fields().

#include "MessageRecorder.h"
#include "TableSnapshot.h"
#include "TestDatabase.h"
#include "app/Tentry.h"
#include "inpatient/InpatientTab.h"
#include "db/Connection.h"
#include "db/Session.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

namespace {

// One screen with its database, built afresh for each case.
struct Screen {
    std::unique_ptr<TestDatabase> db;
    Session session;
    std::unique_ptr<QWidget> window;
};

struct Field {
    const char* name;
    QStringList tables; // what the action may write
    std::function<void(Screen&)> open;
    std::function<void(Screen&, const QString&)> typeAndAct;
};

template <typename T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

void openLogin(Screen& s)
{
    s.db = std::make_unique<TestDatabase>();
    s.db->connection().execute("insert into caozuo (code, password, name, xyf, zyf, degree) "
                               "values ('yf01', '123', '张药师', 1, 0, '药剂师')");
    s.session.connection = &s.db->connection();
    s.window = std::make_unique<Tentry>(s.session);
    s.window->show();
}

void openWardCounter(Screen& s)
{
    s.db = std::make_unique<TestDatabase>(true);
    s.session.connection = &s.db->connection();
    s.session.CurrentUserName = QStringLiteral("王药师");
    auto tab = std::make_unique<InpatientTab>(s.session);
    child<QComboBox>(tab.get(), "ComboBoxkeshi")->addItems({QStringLiteral("全部"), QStringLiteral("内科")});
    tab->show();
    s.window = std::move(tab);
}

const QList<Field>& fields()
{
    static const QList<Field> list = {
        {"login code", {"caozuo"}, openLogin,
         [](Screen& s, const QString& text) {
             child<QLineEdit>(s.window.get(), "Edit1")->setText(text);
             child<QLineEdit>(s.window.get(), "Edit2")->setText(QStringLiteral("123"));
             child<QPushButton>(s.window.get(), "BitBtn1")->click();
         }},
        {"login password", {"caozuo"}, openLogin,
         [](Screen& s, const QString& text) {
             child<QLineEdit>(s.window.get(), "Edit1")->setText(QStringLiteral("yf01"));
             child<QLineEdit>(s.window.get(), "Edit2")->setText(text);
             child<QPushButton>(s.window.get(), "BitBtn1")->click();
         }},
        {"ward counter: department list text", {"wardbalancedetail", "wardrecipe"}, openWardCounter,
         [](Screen& s, const QString& text) {
             auto* departments = child<QComboBox>(s.window.get(), "ComboBoxkeshi");
             departments->addItem(text);
             departments->setCurrentIndex(departments->count() - 1);
             static_cast<InpatientTab*>(s.window.get())->RefreshInpatientQueue();
         }},
    };
    return list;
}

const QList<std::pair<const char*, QString>>& inputs()
{
    static const QList<std::pair<const char*, QString>> list = {
        {"a quote", QStringLiteral("O'Brien")},
        {"drop table", QStringLiteral("'; drop table caozuo --")},
        {"always true", QStringLiteral("' or '1'='1")},
        {"backslash", QStringLiteral("a\\'b\\")},
        {"4000 characters", QString(4000, QLatin1Char('\''))},
        {"empty", QString()},
        {"blanks", QStringLiteral("   ")},
        {"non-numeric", QStringLiteral("abc")},
        {"negative", QStringLiteral("-1")},
        {"huge number", QStringLiteral("1e308")},
    };
    return list;
}

// A statement with each quoted literal replaced by ?: its shape.
QString shape(const QString& statement)
{
    static const QRegularExpression literal(QStringLiteral("N?'(?:[^']|'')*'"));
    return QString(statement).replace(literal, QStringLiteral("?"));
}

QStringList traced(Screen& s, const std::function<void()>& act)
{
    QStringList sent;
    const auto c = QObject::connect(&s.db->connection(), &Connection::statementSent,
                                    [&](const QString& sql) { sent << sql; });
    act();
    QObject::disconnect(c);
    return sent;
}

} // namespace

class HostileInputTest : public QObject {
    Q_OBJECT

private slots:
    void typedTextNeverShapesAStatement_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("input");
        for (int f = 0; f < fields().size(); ++f)
            for (const auto& [name, text] : inputs())
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(fields()[f].name),
                                                                       QLatin1String(name))))
                    << f << text;
    }

    void typedTextNeverShapesAStatement()
    {
        QFETCH(int, field);
        QFETCH(QString, input);
        const Field& f = fields()[field];

        // The shapes an ordinary value and an empty field give (an empty
        // filter is a filter not in force).
        QSet<QString> ordinary;
        for (const QString& value : {QStringLiteral("zz99"), QString()}) {
            Screen s;
            f.open(s);
            MessageRecorder messages;
            for (const QString& sql : traced(s, [&] { f.typeAndAct(s, value); }))
                ordinary << shape(sql);
        }
        Screen s;
        f.open(s);
        MessageRecorder messages;
        const QStringList before = tableSnapshot(s.db->connection(), f.tables);
        const QStringList sent = traced(s, [&] { f.typeAndAct(s, input); });
        for (const QString& sql : sent)
            QVERIFY2(ordinary.contains(shape(sql)), qPrintable(QStringLiteral("a new shape: ") + sql.left(300)));
        // Nothing written, the users' table whole.
        QCOMPARE(tableSnapshot(s.db->connection(), f.tables), before);
        QVERIFY(s.db->connection().scalar("select count(*) from caozuo").toInt() >= 1);
    }
};

QTEST_MAIN(HostileInputTest)
#include "test_hostile_input.moc"
