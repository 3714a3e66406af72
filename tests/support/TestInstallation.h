// An installation folder whose statistics.ini points at a database of the
// test cluster, for the code and the programs that read their installation.
#pragma once

#include "context/Configuration.h"

#include <QTemporaryDir>

class TestInstallation {
public:
    // statistics.ini for the database on the test cluster; the shell pages
    // are those of the source tree.
    TestInstallation(const QString &database, TVersionType kind, const QString &server = QStringLiteral("localhost"));

    QString path() const { return m_dir.path(); }
    TConfiguration configuration() const;
    void removeIni() const;

private:
    QTemporaryDir m_dir;
};
