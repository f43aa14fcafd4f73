#pragma once

#include <QTemporaryDir>
#include <memory>

class Connection;

// A fresh embedded database in a temporary folder, removed with the object.
class TestDatabase {
public:
    explicit TestDatabase(bool demo = false);
    ~TestDatabase();
    QString path() const;
    Connection& connection() { return *connection_; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<Connection> connection_;
};
