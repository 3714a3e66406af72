// The update's worker: runs TUpdateRun on a connection of its own, off the
// window's thread. Its notifications are signals; a window connects them
// queued, and "ask" blocking, so they take effect on the window's thread and
// the question waits for the user's answer.
#pragma once

#include "platform/Database.h"
#include "updater/UpdateDescription.h"
#include "updater/UpdateFolders.h"
#include "updater/UpdateRun.h"

#include <QThread>

namespace updater {

class TThreadUpdate : public QThread {
    Q_OBJECT
public:
    // The description and folders are copied: the worker reads its own.
    TThreadUpdate(const TUpdateDescription &description, const TUpdateFolders &folders,
        const db::ConnectionSettings &settings, QObject *parent = nullptr);

    TUpdateResult Result() const { return m_result; }

signals:
    void log(const QString &text, bool replaceLast);
    void step();
    // Set *retry to the answer (connect with Qt::BlockingQueuedConnection).
    void ask(const QString &text, bool *retry);
    void done(int failures);

protected:
    void run() override;

private:
    TUpdateDescription m_description;
    TUpdateFolders m_folders;
    db::ConnectionSettings m_settings;
    TUpdateResult m_result;
};

} // namespace updater
