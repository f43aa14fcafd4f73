/*
 * Starts the built workstation and the SQL tool as child processes and checks what they leave
 * behind: exit codes, their combined output, screenshot sizes and SQL trace files. run() is the
 * one way in; it fixes the child's environment, can feed a file as standard input, and waits up to
 * a minute. The demo test writes a trace and replays it through the SQL tool on a second database.
 * The screenshot tests share files in one temporary directory that lives as long as the test
 * object, so later data rows reuse what the first row created.
 */
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Outcome of one child process; exitCode stays -1 after a timeout or an abnormal exit, and err is
// empty after a timeout.
struct Run {
    int exitCode = -1;
    QString err;
};

// Returns the exit code with standard error followed by standard output as one UTF-8 text. By
// default the child uses the offscreen platform and needs no screen; display=false instead strips
// every window-system variable. When input is given, that file becomes the child's standard input,
// which is how scripts reach the SQL tool with its "-" argument.
Run run(const QString& program, const QStringList& args, const QString& input = {}, bool display = true)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (!display) { // no window system at all, as on a server's console
        env.remove("QT_QPA_PLATFORM");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
    }
    // Removed in both modes so a server setting in the caller's environment cannot steer the child
    // away from the database file the caller passes.
    env.remove("QINGLAN_MSSQL_SERVER");
    p.setProcessEnvironment(env);
    if (!input.isEmpty())
        p.setStandardInputFile(input);
    p.start(program, args);
    // After 60 s the child is killed and reaped, and the empty Run reports -1, so a hung child
    // fails the calling test instead of blocking it.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput())};
}

QString workstation()
{
    return QCoreApplication::applicationDirPath() + "/qinglan-pharmacy";
}

QString sqlTool()
{
    // A path set through this variable wins; otherwise the tool is looked for next to the test
    // binary, like the workstation.
    const QString fromCtest = qEnvironmentVariable("QINGLAN_SQL");
    return fromCtest.isEmpty() ? QCoreApplication::applicationDirPath() + "/qinglan-sql" : fromCtest;
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // Every test starts the workstation, so a missing binary stops the run here with one clear
    // message.
    void initTestCase() { QVERIFY2(QFile::exists(workstation()), "build qinglan-pharmacy first"); }

    void demoScreenshotAndReplayableTrace()
    {
        const QString db = dir_.filePath("demo.db"), trace = dir_.filePath("trace.sql"),
                      shot = dir_.filePath("shot.png");
        // One start writes three files at once: the demo database, the SQL trace and a picture of
        // the given tab.
        const Run r = run(workstation(), {"--demo", "--database", db, "--sql-trace", trace, "--screenshot", shot,
                                          "--tab", "调拨计划"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(QFile::exists(db));
        const QImage image(shot);
        QVERIFY(!image.isNull());
        // The tabs' 794 x 560 and the status bar under them.
        const QSize size = image.size() / image.devicePixelRatio();
        // Dividing by the device pixel ratio compares logical sizes, so a high-density screen does
        // not change the expected 794.
        QCOMPARE(size.width(), 794);
        QVERIFY2(size.height() > 560 && size.height() <= 600, qPrintable(QString::number(size.height())));

        QFile f(trace);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A file ending in "\nGO\n" splits into the statements plus one empty last piece, which
        // the next line checks.
        const QStringList entries = QString::fromUtf8(f.readAll()).split("\nGO\n");
        QCOMPARE(entries.last(), QString()); // every statement is closed by GO
        QVERIFY(entries.contains("select is_yflogin from queryset"));
        QVERIFY(entries.contains("if not exists (select * from addfieldjilu where jilu='fayang070805') "
                                 "insert into addfieldjilu(jilu) values('fayang070805')"));

        // The same statements run again on another demo database.
        const QString other = dir_.filePath("other.db");
        Run init = run(sqlTool(), {"--init", "demo", "--database", other});
        QVERIFY2(init.exitCode == 0, qPrintable(init.err));
        // The trace file is fed as standard input, with "-" as the last argument; exit 0 means the
        // traced statements also run on a fresh demo database.
        const Run replay = run(sqlTool(), {"--database", other, "-"}, trace);
        QVERIFY2(replay.exitCode == 0, qPrintable(replay.err));

        // A second start finds the file and keeps it.
        const Run again = run(workstation(), {"--demo", "--database", db, "--screenshot", shot});
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
    }

    void helpAndVersionNeedNoDisplay()
    {
        // With display=false no window-system variable is left, so success shows that --help and
        // --version finish before any window is needed.
        const Run help = run(workstation(), {"--help"}, {}, false);
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(help.err.contains("--screenshot"), qPrintable(help.err));
        const Run version = run(workstation(), {"--version"}, {}, false);
        QCOMPARE(version.exitCode, 0);
        // The check stops at the major version and its dot, so any minor version passes.
        QVERIFY2(version.err.contains("qinglan-pharmacy 1."), qPrintable(version.err));
    }

    // With the login switched on the picture is the login dialog, and the
    // program ends instead of waiting for somebody to log in.
    void screenshotOfTheLogin()
    {
        const QString db = dir_.filePath("login.db"), shot = dir_.filePath("login.png");
        // A plain demo database is made first; the workstation later gets no --demo, so it opens
        // this file as it stands.
        const Run init = run(sqlTool(), {"--init", "demo", "--database", db});
        QVERIFY2(init.exitCode == 0, qPrintable(init.err));
        // The login setting is switched on through the SQL tool: a one-statement script closed by
        // GO is written, then piped in.
        QFile sql(dir_.filePath("login.sql"));
        QVERIFY(sql.open(QIODevice::WriteOnly));
        sql.write("update queryset set is_yflogin=1\nGO\n");
        sql.close();
        const Run set = run(sqlTool(), {"--database", db, "-"}, sql.fileName());
        QVERIFY2(set.exitCode == 0, qPrintable(set.err));

        const Run r = run(workstation(), {"--database", db, "--screenshot", shot});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QImage image(shot);
        QVERIFY(!image.isNull());
        // 296 is the login dialog's width, the same width test_login checks for Tentry; the main
        // window would be 794.
        QCOMPARE((image.size() / image.devicePixelRatio()).width(), 296);
    }

    // Each tab and each window a button or a list opens can be pictured:
    // the stocktake tab, which opens its window by itself, has it closed
    // and shows the tab; --press pictures the window instead of the main one.
    void screenshotOfTabsAndWindows_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("press");
        QTest::newRow("stocktake tab") << "药房盘点" << QString();
        QTest::newRow("stocktake window") << "药房盘点" << "BitBtn26";
        QTest::newRow("charging window") << "门诊发药" << "BtnHJSF";
        QTest::newRow("ward draw") << "住院发药" << "BtnDraw";
        QTest::newRow("charge detail from the list") << "门诊发药" << "DBGridEh7";
    }

    void screenshotOfTabsAndWindows()
    {
        QFETCH(QString, tab);
        QFETCH(QString, press);
        // All rows share windows.db and main.png in dir_, which outlives the rows.
        const QString db = dir_.filePath("windows.db"), main = dir_.filePath("main.png");
        // Only the first row creates them, with --demo; later rows open the same database without
        // --demo.
        if (!QFile::exists(main)) {
            const Run r = run(workstation(), {"--demo", "--database", db, "--screenshot", main});
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        }
        // Each row's picture is named after its data tag, for example "ward draw.png".
        const QString shot = dir_.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".png");
        QStringList args{"--database", db, "--screenshot", shot, "--tab", tab};
        if (!press.isEmpty())
            args << "--press" << press;
        const Run r = run(workstation(), args);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QImage image(shot);
        QVERIFY(!image.isNull());
        // A tab alone must give the main window's size and a pressed button's window a different
        // one; the comparison's result is checked against whether press is empty.
        QCOMPARE(image.size() == QImage(main).size(), press.isEmpty());
    }

    void refusedCommandLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        // Exit code 1 for the first two rows, 2 for the rest; says is a fragment the output must
        // contain.
        QTest::newRow("database file missing") << QStringList{"--database", "@missing"} << 1 << "--demo";
        QTest::newRow("password on the command line") << QStringList{"--password", "secret"} << 1 << "password";
        QTest::newRow("embedded file with SQL Server")
            << QStringList{"--database", "@x.db", "--server", "db1"} << 2 << "--database";
        QTest::newRow("unknown tab") << QStringList{"--demo", "--database", "@tab.db", "--screenshot", "@t.png", "--tab",
                                                    "TabSheet99"}
                                     << 2 << "TabSheet99";
        QTest::newRow("nothing to press") << QStringList{"--demo", "--database", "@tab.db", "--screenshot", "@t.png",
                                                         "--tab", "1", "--press", "BitBtn99"}
                                          << 2 << "BitBtn99";
    }

    void refusedCommandLines()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        // Arguments starting with '@' are rewritten to paths inside dir_, so "@tab.db" becomes
        // dir_'s tab.db and the data table needs no absolute paths.
        for (QString& a : args)
            if (a.startsWith('@'))
                a = dir_.filePath(a.mid(1));
        const Run r = run(workstation(), args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        // A refused command line must leave no database at "missing" and no screenshot, even in
        // the rows that name them.
        QVERIFY(!QFile::exists(dir_.filePath("missing")));
        QVERIFY(!QFile::exists(dir_.filePath("t.png")));
    }
};

// The test process only starts programs and reads image files; every window lives in the child
// processes.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "test_command_line.moc"
