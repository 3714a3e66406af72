// Keeps the program to one running instance per installation: the first
// start holds an exclusive lock on a file in the installation folder for its
// whole run (login and daily backup included). The lock goes with the
// process, so a crashed instance never blocks the next start.
#pragma once

#include <QString>

class SingleInstance {
public:
    explicit SingleInstance(const QString &installFolder, const QString &name = QStringLiteral("Tessaly2005"));
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this process now holds the lock; false when another does.
    bool acquire();
    bool held() const { return m_fd >= 0; }

private:
    QString m_path;
    int m_fd = -1;
};
