// A throwaway PostgreSQL cluster for the tests of one test program, started
// through the project's own server launcher on a free port and stopped when
// the program ends. Each test gets a fresh database made from a template
// that holds the installed standard schema.
#pragma once

#include "platform/Database.h"

#include <gtest/gtest.h>
#include <memory>

class TestCluster {
public:
    static TestCluster &instance();
    ~TestCluster();

    int port() const { return m_port; }
    int serverPid() const { return m_pid; }
    QString dataDir() const { return m_dataDir; }
    // Connection settings of the programs' role (not a superuser) for the
    // given database, as an installation's statistics.ini gives them.
    db::ConnectionSettings settings(const QString &database) const;
    QString password() const { return m_password; }
    // The superuser, through the server's private socket.
    db::ConnectionSettings superuserSettings(const QString &database) const;
    // Makes the cluster the server of the installation folder: its data
    // folder (halvard/4.1/data) becomes a link to the cluster's, whose private
    // socket is the one way the programs reach their server.
    void serveInstallation(const QString &installFolder) const;
    // A new database copied from the template; the caller drops it.
    QString createDatabase();
    // An empty database of that name owned by the programs' role.
    void createEmptyDatabase(const QString &name);
    void dropDatabase(const QString &name);

private:
    TestCluster();
    void start();
    // One start of the launcher on a free port; false when it ended before answering.
    bool launch();
    void stop();
    void installTemplate();

    QString m_root;
    QString m_dataDir;
    int m_port = 0;
    int m_pid = 0;
    int m_serial = 0;
    QString m_password;
};

// Base fixture for tests that need a database: a fresh copy of the standard
// schema per test, dropped afterwards.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    db::Connection &db() { return *m_connection; }
    QString databaseName() const { return m_database; }
    // Every row of the statement, its columns joined by "|" (NULL as "");
    // a failing statement throws db::Error with the server's message.
    QStringList rows(const QString &statement);

private:
    QString m_database;
    std::unique_ptr<db::Connection> m_connection;
};

// Creates a QCoreApplication when the test program has none (Qt's SQL
// drivers are plugins and need one).
void ensureCoreApplication();

// A free TCP port on the loopback interface.
int freeTcpPort();
