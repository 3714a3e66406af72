/*
 * Runs a roster read on a worker thread with its own database connection, made from the settings
 * it was given. Each sheet read, each progress step and the final outcome leave the thread as
 * signals, so receivers on another thread get them queued. Errors thrown while connecting or
 * reading end up in the outcome's Error rather than escaping the thread. runFinished is emitted
 * once at the end of run, whether the read finished, was stopped or failed.
 */
#include "rosters/threadFoundCell.h"

namespace rosters {

threadFoundCell::threadFoundCell(
    db::ConnectionSettings settings, TRosterWork work, TRosterLimits limits, QObject *parent)
    : QThread(parent), m_settings(std::move(settings)), m_work(std::move(work)), m_limits(limits)
{
    // Registering these types lets queued cross-thread connections copy the sheet pointer and the
    // outcome into events.
    qRegisterMetaType<std::shared_ptr<rosters::TRosterSheet>>();
    qRegisterMetaType<rosters::TRosterOutcome>();
}

threadFoundCell::~threadFoundCell()
{
    requestStop();
    wait();
}

void threadFoundCell::run()
{
    TRosterOutcome outcome;
    try {
        db::Connection connection(m_settings);
        TRosterCallbacks callbacks;
        callbacks.Progress = [this](int position, int total) { emit progress(position, total); };
        callbacks.Started = [this](const QString &label) { emit sheetStarted(label); };
        callbacks.SheetRead = [this](TRosterSheet &&sheet) {
            // Moving the sheet into a shared_ptr means the queued signal copies only the pointer,
            // not the rows.
            emit sheetRead(std::make_shared<TRosterSheet>(std::move(sheet)));
        };
        // m_stop is passed by reference, so requestStop from another thread is seen while
        // ReadRoster is still running.
        outcome = ReadRoster(connection, m_work, m_limits, m_stop, callbacks);
    } catch (const svc::TAppError &error) {
        outcome.Error = error.message(); // the connection could not be opened
    } catch (const std::exception &error) {
        outcome.Error = QString::fromUtf8(error.what());
    }
    emit runFinished(outcome);
}

} // namespace rosters
