#include "StatementTrace.h"
#include "TForm2.h"
#include "Workstation.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/embedded/EmbeddedDatabase.h"
#include "db/mssql/MssqlBackend.h"
#include "ui/Messages.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QStandardPaths>
#include <QTabWidget>
#include <cstdio>

namespace {

void fail(const QString& message)
{
    std::fprintf(stderr, "qinglan-pharmacy: %s\n", qPrintable(message));
}

// A tab by its index, its name (TabSheet3) or its caption (调拨计划).
int tabIndex(const QTabWidget* tabs, const QString& wanted)
{
    bool number = false;
    const int index = wanted.toInt(&number);
    if (number)
        return index >= 0 && index < tabs->count() ? index : -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->objectName() == wanted || tabs->tabText(i) == wanted)
            return i;
    return -1;
}

// Nobody can answer a message box on the offscreen platform or in a
// --screenshot run: messages then only go to standard error (each answered
// with No or OK), so that a failed start ends instead of waiting.
bool nobodyAtTheScreen(bool screenshotRun)
{
    const QString platform = QGuiApplication::platformName();
    if (!screenshotRun && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        return false;
    Messages::setResponder([](const Messages::Message& m) {
        fail(m.text);
        return (m.buttons & Messages::No) ? Messages::No : Messages::Ok;
    });
    return true;
}

// A database that cannot be opened ends the start with status 1: the message
// names the file and what to do, on standard error and, when someone can
// read it, in the error box.
int databaseOpenFailed(const DbError& e, bool nobodyAtScreen)
{
    QGuiApplication::setApplicationDisplayName(QStringLiteral("青岚药房发药及管理系统"));
    fail(e.message());
    if (!nobodyAtScreen)
        Messages::databaseError(e);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("qinglan"));
    QCoreApplication::setApplicationName(QStringLiteral("qinglan-pharmacy"));

    const QString defaultDatabase =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/pharmacy.db");

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "青岚药房发药及管理系统 - the hospital pharmacy workstation.\n\n"
        "Without SQL Server options it works on an embedded database file. With --server, --settings or the\n"
        "environment variable QINGLAN_MSSQL_SERVER it works on the hospital's SQL Server database 2mydatabase\n"
        "as user sa. The SQL Server settings come from the [mssql] group of the settings file (server, port,\n"
        "password, driver), then from the environment (QINGLAN_MSSQL_SERVER, QINGLAN_MSSQL_PORT,\n"
        "QINGLAN_MSSQL_PASSWORD, QINGLAN_MSSQL_DRIVER), then from --server and --port. The password is\n"
        "taken only from the settings file or QINGLAN_MSSQL_PASSWORD, never from the command line, and is\n"
        "never written to a trace or log.\n\n"
        "Without a display, run it under xvfb-run, or use --screenshot with QT_QPA_PLATFORM=offscreen.\n\n"
        "Examples:\n"
        "  qinglan-pharmacy --demo                      the demo hospital in the default file\n"
        "  qinglan-pharmacy --settings /etc/qinglan/pharmacy.ini\n"
        "  QT_QPA_PLATFORM=offscreen qinglan-pharmacy --demo --screenshot shot.png --tab 1"));
    parser.addHelpOption();
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("The embedded database file (default: %1).").arg(defaultDatabase),
                                      QStringLiteral("FILE"));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Create the embedded database with the demo hospital when the file "
                                                 "does not exist yet (an existing file is used as it is)."));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("The SQL Server host name."),
                                    QStringLiteral("HOST"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("The SQL Server port (default 1433)."),
                                  QStringLiteral("PORT"));
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("An INI file whose [mssql] group holds server, port, password "
                                                     "and driver."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption trace(QStringLiteral("sql-trace"),
                                   QStringLiteral("Write every statement sent to the database to FILE, each followed "
                                                  "by a line GO, so that qinglan-sql --database DB - < FILE runs them "
                                                  "again. Users' passwords are written as password=password."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("After start-up (login included when the database asks for "
                                                       "it), save a PNG picture of the main window to FILE and exit."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption tab(QStringLiteral("tab"),
                                 QStringLiteral("With --screenshot: the tab to show, by index (0-10), name "
                                                "(TabSheet3) or caption (调拨计划); default the outpatient tab."),
                                 QStringLiteral("NAME|INDEX"));
    parser.addOptions({database, demo, server, port, settings, trace, screenshot, tab});
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        fail(QStringLiteral("unexpected argument %1 (see --help)").arg(parser.positionalArguments().first()));
        return 2;
    }

    const bool useMssql =
        parser.isSet(server) || parser.isSet(settings) || qEnvironmentVariableIsSet("QINGLAN_MSSQL_SERVER");
    if (useMssql && (parser.isSet(database) || parser.isSet(demo))) {
        fail(QStringLiteral("--database and --demo are for the embedded database; leave them out with SQL Server"));
        return 2;
    }

    const bool nobodyAtScreen = nobodyAtTheScreen(parser.isSet(screenshot));
    std::unique_ptr<Connection> connection;
    try {
        if (useMssql) {
            MssqlSettings ms = MssqlSettings::load(parser.value(settings));
            if (parser.isSet(server))
                ms.server = parser.value(server);
            if (parser.isSet(port)) {
                bool ok = false;
                ms.port = parser.value(port).toInt(&ok);
                if (!ok || ms.port <= 0) {
                    fail(QStringLiteral("--port needs a port number"));
                    return 2;
                }
            }
            connection = std::make_unique<Connection>(openMssql(ms));
        } else {
            const QString path = parser.isSet(database) ? parser.value(database) : defaultDatabase;
            if (!QFileInfo::exists(path)) {
                if (!parser.isSet(demo)) {
                    fail(QStringLiteral("%1 does not exist: start with --demo to create the demo hospital there, "
                                        "or create an empty database with qinglan-sql --init schema --database %1")
                             .arg(path));
                    return 1;
                }
                QDir().mkpath(QFileInfo(path).absolutePath());
                EmbeddedDatabase::create(path, true);
            }
            connection = EmbeddedDatabase::connect(path);
        }
    } catch (const DbError& e) {
        return databaseOpenFailed(e, nobodyAtScreen);
    }

    std::unique_ptr<StatementTrace> statementTrace;
    if (parser.isSet(trace)) {
        statementTrace = std::make_unique<StatementTrace>(*connection, parser.value(trace));
        if (!statementTrace->isOpen()) {
            fail(QStringLiteral("cannot write %1: %2").arg(parser.value(trace), statementTrace->errorString()));
            return 1;
        }
    }

    Workstation workstation(*connection);
    switch (workstation.start()) {
    case Workstation::Start::Failed:
        return 1;
    case Workstation::Start::LoginCancelled:
        return 0;
    case Workstation::Start::Running:
        break;
    }

    if (parser.isSet(screenshot)) {
        TForm2* form = workstation.mainWindow();
        if (parser.isSet(tab)) {
            const int index = tabIndex(form->pageControl(), parser.value(tab));
            if (index < 0) {
                fail(QStringLiteral("no tab %1").arg(parser.value(tab)));
                return 2;
            }
            form->pageControl()->setCurrentIndex(index);
        }
        QCoreApplication::processEvents();
        if (!form->grab().save(parser.value(screenshot), "PNG")) {
            fail(QStringLiteral("cannot write %1").arg(parser.value(screenshot)));
            return 1;
        }
        return 0;
    }
    return app.exec();
}
