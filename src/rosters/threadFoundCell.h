// The roster worker: reads the sheets of a roster on a connection of its own
// in a thread of its own. It shares with its window only the stop flag and
// the work, which the window leaves alone while it runs; each sheet read, the
// progress and the outcome reach the window as queued signals, so every
// change to the grid happens on the window's thread.
#pragma once

#include "platform/Database.h"
#include "rosters/RosterRun.h"

#include <QThread>
#include <atomic>
#include <memory>

namespace rosters {

class threadFoundCell : public QThread {
    Q_OBJECT
public:
    threadFoundCell(
        db::ConnectionSettings settings, TRosterWork work, TRosterLimits limits = {}, QObject *parent = nullptr);
    ~threadFoundCell() override;

    const TRosterWork &work() const { return m_work; }
    const TRosterLimits &limits() const { return m_limits; }
    // Read before each organisation; sheets already read stay.
    void requestStop() { m_stop = true; }
    bool stopRequested() const { return m_stop; }

signals:
    void progress(int position, int total);
    void sheetStarted(const QString &label);
    void sheetRead(std::shared_ptr<rosters::TRosterSheet> sheet);
    void runFinished(const rosters::TRosterOutcome &outcome);

protected:
    void run() override;

private:
    db::ConnectionSettings m_settings;
    const TRosterWork m_work;
    const TRosterLimits m_limits;
    std::atomic<bool> m_stop{false};
};

} // namespace rosters

Q_DECLARE_METATYPE(std::shared_ptr<rosters::TRosterSheet>)
Q_DECLARE_METATYPE(rosters::TRosterOutcome)
