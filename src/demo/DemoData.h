// Demo data: a plausible unit tree with members and applicants, generated
// from a seed and loaded in one transaction, for the first start, tests and
// benchmarks (up to millions of persons).
#pragma once

#include <QDate>
#include <QString>
#include <atomic>
#include <functional>
#include "platform/AppError.h"

namespace db { class Connection; }

struct DemoDataOptions {
    static constexpr int DefaultUnits = 60;
    static constexpr int DefaultPersons = 2000;

    int units = DefaultUnits;     // at least 2: a top unit and a unit that holds persons
    qint64 persons = DefaultPersons;
    quint64 seed = 1;
    // The day the data is generated "on": every date lies on or before it.
    // Invalid means today. Seed and reference day together fix the data.
    QDate referenceDay;
    // Demo data normally goes into a database without units; with this set it
    // is added as a further top-level tree beside the existing units.
    bool addToExistingUnits = false;
};

struct DemoDataSummary {
    QString topUnit;        // code of the generated tree's top unit
    int units = 0;
    qint64 members = 0;     // statuses "4" and "5"
    qint64 applicants = 0;  // statuses "1" to "3"
    qint64 rows = 0;        // rows written into all tables
};

// Thrown when cancel() stopped a run; nothing of the run is kept.
class DemoDataCancelled : public svc::TAppError {
public:
    DemoDataCancelled() : svc::TAppError(svc::TErrorKind::Cancelled, QStringLiteral("演示数据的生成已取消")) {}
};

class DemoDataGenerator {
public:
    using Progress = std::function<void(const QString &text, int percent)>;

    explicit DemoDataGenerator(db::Connection &connection);

    // Generates and loads the data in one transaction (a savepoint when the
    // connection is already inside one); any failure or a cancel leaves the
    // database as it was. Throws std::runtime_error, db::Error or
    // DemoDataCancelled.
    DemoDataSummary generate(const DemoDataOptions &options, const Progress &progress = {});

    // Asks a running generate() to stop at its next batch. Safe from any
    // thread and from the progress callback.
    void cancel() { m_cancelled = true; }

private:
    db::Connection &m_connection;
    std::atomic<bool> m_cancelled{false};
};
