// A stand-alone installation folder: its configuration, its local server
// and its database. These are the administration tool's first jobs.
#pragma once

#include "context/Configuration.h"
#include "demo/DemoData.h"

#include <QString>
#include <functional>

class Installation {
public:
    using Report = std::function<void(const QString &)>;

    static constexpr int DefaultPort = 54321;

    explicit Installation(const QString &folder);
    QString folder() const { return m_folder; }

    // Makes the folder (new, empty, or already an installation) a working
    // installation: programs and launcher copied from programDir, configuration
    // written, server started, standard database installed or upgraded.
    // port 0 means the default port or the next free one. Throws on failure.
    void initialise(const QString &programDir, int port, const Report &report);

    // Starts the server unless it already answers; returns the process id
    // (0 when it was already running). Throws with the launcher's log on failure.
    int startServer(const Report &report) const;
    bool stopServer() const;
    bool serverAnswers() const;
    int serverPid() const;

    // Generates demo data into the installation's database, starting the
    // server when it does not answer. Throws on failure (nothing is kept).
    DemoDataSummary addDemoData(const DemoDataOptions &options, const DemoDataGenerator::Progress &progress,
                                const Report &report) const;

    TConfiguration configuration() const;

    // The effective configuration, one "key=value" line per key, password masked.
    QStringList describeConfiguration() const;

private:
    void copyPrograms(const QString &programDir) const;
    void writeConfiguration(int port) const;

    QString m_folder;
};
