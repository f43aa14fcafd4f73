/*
 * Entry point of the workstation. It parses the options, opens an embedded or SQL Server
 * connection, can attach a statement trace, and runs Workstation::start. Without --screenshot it
 * enters the event loop. With it, it pictures the main window, a chosen tab, or the window a
 * pressed button opens, then exits with 0, with 1 when something cannot be opened or written, or
 * with 2 for a wrong argument or a missing target. The helpers send messages to standard error
 * when nobody sees the screen, and watch for the windows to picture.
 */
#include "StatementTrace.h"
#include "TForm2.h"
#include "Workstation.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/embedded/EmbeddedDatabase.h"
#include "db/mssql/MssqlBackend.h"
#include "Tentry.h"
#include "ui/DataGrid.h"
#include "ui/Look.h"
#include "ui/Messages.h"
#include "ui/Preferences.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

namespace {

// A display the pharmacist looks at (not the offscreen one of scripts).
bool onScreen()
{
    // Only a QApplication has widgets. With the QCoreApplication made for --help or --version, no
    // box can be shown.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    // The offscreen and minimal platforms show nothing, so a message box there would wait for
    // nobody.
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// On standard error, and in a message box where somebody sees the screen.
void fail(const QString& message)
{
    // Standard error gets the message in every case, so a script sees it even when a box shows
    // too.
    std::fprintf(stderr, "qinglan-pharmacy: %s\n", qPrintable(message));
    if (onScreen())
        Messages::show(Messages::Kind::Error, Messages::title(), message);
}

// --help and --version answer without a display: no window system is needed
// to print them.
bool onlyAsksForText(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        // Each argument is compared whole, so -hv or --versions do not count and still get a
        // QApplication.
        if (a == "-h" || a == "--help" || a == "-?" || a == "--help-all" || a == "-v" || a == "--version")
            return true;
    }
    return false;
}

// With --screenshot and the login switched on: the picture shows the login
// dialog, and the start ends there instead of waiting for an answer.
class LoginShot : public QObject {
public:
    explicit LoginShot(QString file) : file_(std::move(file)) {}
    bool taken() const { return taken_; }
    bool saved() const { return saved_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the first Show of a Tentry is pictured. taken_ keeps a later show from scheduling a
        // second picture.
        if (event->type() == QEvent::Show && !taken_) {
            if (auto* entry = qobject_cast<Tentry*>(watched)) {
                taken_ = true;
                // The 100 ms delay lets the dialog paint before grab. Rejecting it makes FormShow
                // return false, which main sees as LoginCancelled.
                QTimer::singleShot(100, entry, [this, entry] {
                    saved_ = entry->grab().save(file_, "PNG");
                    entry->reject();
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString file_;
    bool taken_ = false;
    bool saved_ = false;
};

// A tab by its index, its name (TabSheet3) or its caption (调拨计划).
int tabIndex(const QTabWidget* tabs, const QString& wanted)
{
    bool number = false;
    // Text that parses as a number is taken only as an index. Example: with eleven tabs, 11 or -1
    // gives -1, and the name is never tried.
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
void nobodyAtTheScreen(bool screenshotRun)
{
    // On a real screen without --screenshot, the usual message boxes stay.
    if (!screenshotRun && onScreen())
        return;
    Messages::setResponder([](const Messages::Message& m) {
        fail(m.text);
        // A question that offers No gets No, so a failing start takes the declining answer.
        // Everything else gets OK.
        return (m.buttons & Messages::No) ? Messages::No : Messages::Ok;
    });
}

// A window the workstation opens (a dialog run modally, or a window shown):
// a moment after it shows, so that its lists are filled, it is pictured into
// `file` (when one is given) and closed.
class OpenedWindow : public QObject {
public:
    explicit OpenedWindow(QString file) : file_(std::move(file))
    {
        // The windows visible now are recorded, so look only picks a window that appears
        // afterwards.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                before_.insert(w);
        // look polls every 50 ms until something opens.
        watch_.setInterval(50);
        connect(&watch_, &QTimer::timeout, this, &OpenedWindow::look);
        watch_.start();
    }
    bool done() const { return done_; }
    bool saved() const { return saved_; }

    // Runs the events until the window was pictured and closed, for ten
    // seconds at most.
    void wait()
    {
        QElapsedTimer waited;
        waited.start();
        // Example: if no window opens, done_ is still false after about 10000 ms, and the caller
        // reports that nothing opened.
        while (!done_ && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

private:
    void look()
    {
        // An active modal dialog is taken first. Otherwise, the first new visible top-level window
        // that is not a popup menu is taken.
        QWidget* opened = QApplication::activeModalWidget();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!opened && w->isVisible() && !before_.contains(w) && !qobject_cast<QMenu*>(w))
                opened = w;
        if (!opened)
            return;
        // Stopped before the delay, so the same window is not picked a second time.
        watch_.stop();
        QTimer::singleShot(200, opened, [this, opened] {
            // With an empty file, the window is closed without a picture and counts as saved. That
            // is how main dismisses a window a tab opens by itself.
            saved_ = file_.isEmpty() || opened->grab().save(file_, "PNG");
            done_ = true;
            // Closing a modal dialog ends its exec, so the click or tab switch that opened it
            // returns.
            opened->close();
        });
    }

    QString file_;
    QSet<QWidget*> before_;
    QTimer watch_;
    bool done_ = false;
    bool saved_ = false;
};

// --press: the button of the tab is pressed as the pharmacist would (a list
// is double-clicked on its current row), and the window it opens is
// pictured and closed. Exit status as for the main window's picture; 2 when
// the tab has no such button or list, or nothing opens.
int pictureOfOpenedWindow(QWidget* tab, const QString& buttonName, const QString& file)
{
    auto* button = tab->findChild<QAbstractButton*>(buttonName);
    auto* grid = tab->findChild<DataGrid*>(buttonName);
    // A list qualifies only when it has a dataset and a current row, that is recNo 0 or more. A
    // button qualifies by its name alone.
    if (!button && !(grid && grid->dataset() && grid->dataset()->recNo() >= 0)) {
        fail(QStringLiteral("no button or list with a row %1 on the tab %2").arg(buttonName, tab->objectName()));
        return 2;
    }
    // The watcher is built before the click, so the windows that were already visible are recorded
    // before anything new opens.
    OpenedWindow opened(file);
    if (button)
        button->click();
    else
        emit grid->rowDoubleClicked(grid->dataset()->recNo()); // a list opens its window on a double click
    opened.wait();
    if (!opened.done()) {
        fail(QStringLiteral("%1 opened no window").arg(buttonName));
        return 2;
    }
    if (!opened.saved()) {
        fail(QStringLiteral("cannot write %1").arg(file));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // For --help or --version a QCoreApplication is enough, so no display is needed.
    std::unique_ptr<QCoreApplication> application = onlyAsksForText(argc, argv)
                                                         ? std::make_unique<QCoreApplication>(argc, argv)
                                                         : std::make_unique<QApplication>(argc, argv);
    QCoreApplication& app = *application;
    QCoreApplication::setOrganizationName(QStringLiteral("qinglan"));
    QCoreApplication::setApplicationName(QStringLiteral("qinglan-pharmacy"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QINGLAN_VERSION));

    // The default file lives in the writable application data folder derived from the organisation
    // and application names set above.
    const QString defaultDatabase =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/pharmacy.db");
    const QString preferences =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/preferences.ini");

    QCommandLineParser parser;
    parser.setApplicationDescription(QString(QStringLiteral(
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
        "  QT_QPA_PLATFORM=offscreen qinglan-pharmacy --demo --screenshot shot.png --tab 1\n"
        "  xvfb-run -s '-screen 0 1920x1080x24' qinglan-pharmacy --demo --maximized --screenshot big.png\n\n"
        "Column widths dragged in the grids and each pharmacist's choices on the counters (signatures,\n"
        "refresh, view) are remembered in %1.")).arg(preferences));
    parser.addHelpOption();
    parser.addVersionOption();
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
    const QCommandLineOption press(QStringLiteral("press"),
                                   QStringLiteral("With --screenshot: press the button of that name (BtnHJSF) on the "
                                                  "tab shown, or double-click the current row of the list of that "
                                                  "name, and save a picture of the window it opens instead."),
                                   QStringLiteral("BUTTON"));
    const QCommandLineOption maximized(QStringLiteral("maximized"),
                                       QStringLiteral("Open the main window maximised."));
    parser.addOptions({database, demo, server, port, settings, trace, screenshot, tab, press, maximized});
    // process prints help or the version and exits, and it also exits on an unknown option. The
    // cast to QApplication below is therefore reached only when QApplication was built.
    parser.process(app);
    auto& gui = static_cast<QApplication&>(app);
    Look::apply(gui);
    // A screenshot shows the workstation as it starts, and changes nothing.
    if (!parser.isSet(screenshot))
        Preferences::setFile(preferences);
    // No positional arguments are accepted; the first one is named in the message.
    if (!parser.positionalArguments().isEmpty()) {
        fail(QStringLiteral("unexpected argument %1 (see --help)").arg(parser.positionalArguments().first()));
        return 2;
    }

    // Any one of the three sources selects SQL Server. The options meant for the embedded database
    // then conflict with it.
    const bool useMssql =
        parser.isSet(server) || parser.isSet(settings) || qEnvironmentVariableIsSet("QINGLAN_MSSQL_SERVER");
    if (useMssql && (parser.isSet(database) || parser.isSet(demo))) {
        fail(QStringLiteral("--database and --demo are for the embedded database; leave them out with SQL Server"));
        return 2;
    }

    // Set before any database work, so messages from then on are answered without waiting in
    // headless and screenshot runs.
    nobodyAtTheScreen(parser.isSet(screenshot));
    std::unique_ptr<Connection> connection;
    try {
        if (useMssql) {
            // load reads the settings file and the environment. The command line then overrides
            // the server and the port.
            MssqlSettings ms = MssqlSettings::load(parser.value(settings));
            if (parser.isSet(server))
                ms.server = parser.value(server);
            if (parser.isSet(port)) {
                bool ok = false;
                ms.port = parser.value(port).toInt(&ok);
                // Example: --port abc or --port 0 ends with 2, while --port 1433 passes.
                if (!ok || ms.port <= 0) {
                    fail(QStringLiteral("--port needs a port number"));
                    return 2;
                }
            }
            connection = std::make_unique<Connection>(openMssql(ms));
        } else {
            const QString path = parser.isSet(database) ? parser.value(database) : defaultDatabase;
            // When the file is missing and --demo is not set, the start ends with 1 and a hint on
            // how to create the file.
            if (!QFileInfo::exists(path)) {
                if (!parser.isSet(demo)) {
                    fail(QStringLiteral("%1 does not exist: start with --demo to create the demo hospital there, "
                                        "or create an empty database with qinglan-sql --init schema --database %1")
                             .arg(path));
                    return 1;
                }
                // The folder is created first, since the default location may not exist yet.
                QDir().mkpath(QFileInfo(path).absolutePath());
                // Only a missing file is created; an existing one is used as found.
                EmbeddedDatabase::create(path, true);
            }
            connection = EmbeddedDatabase::connect(path);
        }
    } catch (const DbError& e) {
        fail(e.message());
        return 1;
    }

    std::unique_ptr<StatementTrace> statementTrace;
    if (parser.isSet(trace)) {
        // The trace is connected before Workstation sends anything, so the start-up statements and
        // the login are in it too.
        statementTrace = std::make_unique<StatementTrace>(*connection, parser.value(trace));
        if (!statementTrace->isOpen()) {
            fail(QStringLiteral("cannot write %1: %2").arg(parser.value(trace), statementTrace->errorString()));
            return 1;
        }
    }

    // Built in every run, but installed only with --screenshot, as an application-wide filter that
    // sees the Show of the login dialog.
    LoginShot loginShot(parser.value(screenshot));
    if (parser.isSet(screenshot))
        app.installEventFilter(&loginShot);
    Workstation workstation(*connection);
    switch (workstation.start()) {
    case Workstation::Start::Failed:
        // start has already shown the database error.
        return 1;
    case Workstation::Start::LoginCancelled:
        // In a screenshot run, a cancelled login is the expected end; it counts as a failure only
        // when the picture was taken but not written. Otherwise the user left the login, and the
        // exit status is 0.
        if (loginShot.taken() && !loginShot.saved()) {
            fail(QStringLiteral("cannot write %1").arg(parser.value(screenshot)));
            return 1;
        }
        return 0;
    case Workstation::Start::Running:
        break;
    }
    // Removed once the start is over, so later shows of the login dialog pass unwatched.
    app.removeEventFilter(&loginShot);
    if (parser.isSet(maximized)) {
        TForm2* form = workstation.mainWindow();
        if (const QScreen* screen = form->screen())
            form->setGeometry(screen->availableGeometry());
        form->showMaximized();
    }

    if (parser.isSet(screenshot)) {
        TForm2* form = workstation.mainWindow();
        if (parser.isSet(tab)) {
            // Example: --tab 11 finds no tab among the eleven and ends with 2.
            const int index = tabIndex(form->pageControl(), parser.value(tab));
            if (index < 0) {
                fail(QStringLiteral("no tab %1").arg(parser.value(tab)));
                return 2;
            }
            // A tab that opens its window by itself when shown (the
            // stocktake) has it closed again: the picture is of the tab,
            // and --press opens the window.
            OpenedWindow byItself{QString()};
            // A window the tab opens modally runs its own event loop inside setCurrentIndex. In
            // that loop, byItself's timer finds the window and closes it.
            form->pageControl()->setCurrentIndex(index);
            QCoreApplication::processEvents();
        }
        // Pending paints and list fills are handled before the picture is taken.
        QCoreApplication::processEvents();
        if (parser.isSet(press))
            return pictureOfOpenedWindow(form->pageControl()->currentWidget(), parser.value(press),
                                         parser.value(screenshot));
        // grab renders the widget itself, so the picture works on the offscreen platform too.
        if (!form->grab().save(parser.value(screenshot), "PNG")) {
            fail(QStringLiteral("cannot write %1").arg(parser.value(screenshot)));
            return 1;
        }
        return 0;
    }
    // Only a normal run reaches the event loop, and its return value becomes the exit status.
    return QCoreApplication::exec();
}
