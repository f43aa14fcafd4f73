#pragma once

#include "db/Backend.h"

#include <memory>

// Where the hospital's SQL Server is. The database and login are fixed by the
// hospital system ("2mydatabase", "sa"); server, port and password belong to
// the installation and never to the code.
struct MssqlSettings {
    QString server;
    int port = 1433;
    QString password;
    QString driver = QStringLiteral("FreeTDS"); // ODBC driver name
    QString database = QStringLiteral("2mydatabase");
    QString user = QStringLiteral("sa");

    // Reads the [mssql] group of an INI file (server, port, password, driver),
    // then lets the environment override it: QINGLAN_MSSQL_SERVER,
    // QINGLAN_MSSQL_PORT, QINGLAN_MSSQL_PASSWORD, QINGLAN_MSSQL_DRIVER.
    // An empty file name reads the environment only.
    static MssqlSettings load(const QString& settingsFile);
};

// Opens the connection (300 s connection time-out); statements time out after
// the seconds the connection passes with each of them.
std::unique_ptr<Backend> openMssql(const MssqlSettings& settings);
