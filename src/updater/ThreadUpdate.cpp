/*
 * Runs one update on a worker thread. A SignalReport turns each IUpdateReport call into the
 * thread's own signal. run() opens a connection of its own only when the package has a DataBase
 * element. It then runs TUpdateRun, keeps the result for Result(), and emits done with the failure
 * count.
 */
#include "updater/ThreadUpdate.h"

#include <memory>

namespace updater {

namespace {

class SignalReport : public IUpdateReport {
public:
    explicit SignalReport(TThreadUpdate &thread) : m_thread(thread) { }
    void Log(const QString &text, bool replaceLast) override { emit m_thread.log(text, replaceLast); }
    void Step() override { emit m_thread.step(); }
    bool AskRetry(const QString &text) override
    {
        bool retry = false;
        // The slot writes its answer through a pointer to this local. The value is therefore read
        // back only after emit returns, which requires the blocking connection.
        emit m_thread.ask(text, &retry);
        return retry;
    }

private:
    TThreadUpdate &m_thread;
};

} // namespace

TThreadUpdate::TThreadUpdate(const TUpdateDescription &description, const TUpdateFolders &folders,
    const db::ConnectionSettings &settings, QObject *parent)
    : QThread(parent), m_description(description), m_folders(folders), m_settings(settings)
{ }

void TThreadUpdate::run()
{
    SignalReport report(*this);
    std::unique_ptr<db::Connection> connection;
    if (m_description.HasDataBase) {
        try {
            connection = std::make_unique<db::Connection>(m_settings);
        } catch (const db::Error &e) {
            report.Log(QStringLiteral("数据库连接失败：") + e.message(), false);
        }
    }
    m_result = TUpdateRun(m_description, m_folders, report).Run(connection.get());
    emit done(m_result.Failures);
}

} // namespace updater
