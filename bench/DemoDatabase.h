// The generated database of 100,000 persons that the benchmarks share: made
// once per run, with the model and business views loaded as a login does.
#pragma once

#include "metadata/CustomStructure.h"
#include "metadata/OpenStructure.h"
#include "platform/Database.h"

#include <memory>

struct DemoDatabase {
    static constexpr qint64 Persons = 100000;

    QString name;
    db::ConnectionSettings settings;
    std::unique_ptr<db::Connection> connection;
    std::unique_ptr<meta::TOpenStructure> model;
    std::unique_ptr<meta::TCustomStructure> views;
};

DemoDatabase &demoDatabase();
