// A test installation and an update package beside it: files to copy, a
// record-set file of 450 rows, a blob file, and the items of update.xml that
// use them, on a fresh database whose installed version is 20070101.
#pragma once

#include "support/TestCluster.h"
#include "support/TestInstallation.h"
#include "updater/UpdateDescription.h"
#include "updater/UpdateFolders.h"
#include "updater/UpdateReport.h"

#include <QPair>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// Records what a run reports: the log as shown, every log call, the steps.
class RecordingReport : public updater::IUpdateReport {
public:
    QStringList lines;
    QList<QPair<QString, bool>> calls;
    int steps = 0;
    QStringList questions;
    std::function<bool()> answer = [] { return false; };

    void Log(const QString &text, bool replaceLast) override;
    void Step() override { ++steps; }
    bool AskRetry(const QString &text) override
    {
        questions.append(text);
        return answer();
    }
};

class UpdatePackageTest : public DatabaseTest {
protected:
    void SetUp() override;

    // update.xml in the package folder from the description, read back as the updater reads it.
    updater::TUpdateDescription writeDescription(const updater::TUpdateDescription &description) const;
    // The standard package of these tests (copies, SqlData, XmlData, BlobData).
    updater::TUpdateDescription standardPackage() const;
    // The standard package without its two failing items.
    updater::TUpdateDescription completePackage() const;
    updater::TUpdateFolders folders() const;
    QString installedVersion();
    qint64 count(const QString &table);
    QString installPath(const QString &relative) const;
    // The installed doc/readme.txt, holding "old", locked as another program
    // would lock it; the descriptor of the lock (closing it lets go).
    int lockInstalledReadme() const;

    std::unique_ptr<TestInstallation> installation;
    QTemporaryDir package;
};

updater::TUpdateItem Item(const QString &kind, const QList<QPair<QString, QString>> &cols);
QByteArray ReadAll(const QString &path);
