// The generated database that the benchmarks share: 100,000 persons, or as
// many as TESSALY_BENCH_PERSONS says (one unit per 500 persons, at least
// 300); made once per run, with the model and business views loaded as a
// login does.
#pragma once

#include "metadata/CustomStructure.h"
#include "metadata/OpenStructure.h"
#include "platform/Database.h"

#include <memory>

struct DemoDatabase {
    static constexpr qint64 Persons = 100000;
    // Persons, unless the environment asks for another size.
    static qint64 RequestedPersons();

    qint64 persons = Persons;

    QString name;
    db::ConnectionSettings settings;
    std::unique_ptr<db::Connection> connection;
    std::unique_ptr<meta::TOpenStructure> model;
    std::unique_ptr<meta::TCustomStructure> views;
};

DemoDatabase &demoDatabase();
