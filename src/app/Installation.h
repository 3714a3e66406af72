// A stand-alone installation folder: its configuration, its local server
// and its database. These are the administration tool's first jobs.
#pragma once

#include "context/Configuration.h"
#include "demo/DemoData.h"
#include "platform/LocalServer.h"

#include <QString>
#include <functional>
#include <optional>

class Installation {
public:
    using Report = std::function<void(const QString &)>;

    static constexpr int DefaultPort = 54321;

    explicit Installation(const QString &folder);
    QString folder() const { return m_folder; }

    // Makes the folder (new, empty, or already an installation) a working
    // installation: programs and launcher copied from programDir, configuration
    // written, server started, standard database installed or upgraded. A
    // re-run finishes what an earlier one began.
    // The port of a new installation is the one its server binds: port, or
    // with port 0 the default and, while another program holds it, the next.
    // An installation that has one takes a port given to it: statistics.ini
    // and the server move there (or stay where they are when it is taken).
    // Throws on failure.
    void initialise(const QString &programDir, int port, const Report &report);

    // Starts the server unless one runs already; returns the new launcher's
    // process id (0 when it was running). Throws with the launcher's log on
    // failure, and when the server refuses the configured login.
    // Both refuse (throw) when the server answering the configured port is
    // not this installation's own (LocalServer::servesPort), so that neither
    // adopts nor stops another installation's server.
    int startServer(const Report &report) const;
    LocalServer::Stop stopServer() const;
    // Whether the server answering the configured port is this installation's.
    bool ownsServer() const;
    bool serverAnswers() const;
    LocalServer::Ping serverState() const;
    int serverPid() const;

    // Generates demo data into the installation's database, starting the
    // server when it does not answer. Throws on failure (nothing is kept).
    DemoDataSummary addDemoData(const DemoDataOptions &options, const DemoDataGenerator::Progress &progress,
                                const Report &report) const;
    // The demo data of a first run: made while the database has no units
    // (so a re-run after a run that stopped before its demo data makes it),
    // nothing (nullopt) once it has some, unless the options add beside them.
    std::optional<DemoDataSummary> addFirstDemoData(
        const DemoDataOptions &options, const DemoDataGenerator::Progress &progress, const Report &report) const;

    TConfiguration configuration() const;

    // The effective configuration, one "key=value" line per key, password masked.
    QStringList describeConfiguration() const;

private:
    void copyPrograms(const QString &programDir) const;
    void writeConfiguration(int port) const;
    void writePort(int port) const;
    // Starts the server on first, or with choose on the first port from it
    // that the server binds, writing each port tried to statistics.ini.
    void startOnFreePort(int first, bool choose, const Report &report) const;
    // Starts the server on the configured port; false when another server
    // answers there or the server could not bind it (it is stopped again).
    bool startOnPort(const Report &report) const;
    // Moves a settled installation and its server to the port.
    void movePort(int port, const Report &report) const;
    void stopOwnServer() const;
    std::optional<DemoDataSummary> generateDemoData(const DemoDataOptions &options,
        const DemoDataGenerator::Progress &progress, const Report &report, bool onlyWithoutUnits) const;
    // Starts the launcher only when no server answers at all; returns
    // Answers or LoginRefused, or throws.
    LocalServer::Ping ensureServer(const Report &report) const;
    // Makes sure the configured login is the program's own role, not the
    // superuser: makes the role with a new random password, or converts an
    // installation that still logs in as the superuser with the old fixed
    // password. Writes LogId and LogPassword (scrambled) to statistics.ini.
    void secureDatabaseLogin(const Report &report) const;
    void writeLogin(const QString &role, const QString &password) const;
    // Throws when something answers the configured port that is not this
    // installation's server; `refusal` says what was not done.
    void requireOwnServer(const QString &refusal) const;

    QString m_folder;
};
