// tessaly-admin measure: the measure tree listed, one measure shown or run
// through the SQL test, categories made and deleted and measures deleted, on
// the same catalogue and editor core the windows use.
#pragma once

#include <QString>
#include <functional>

namespace db {
class Connection;
}

namespace query {

struct TMeasureRequest {
    enum class Action { List, Show, Test, Delete, CategoryCreate, CategoryDelete };
    QString Home;
    Action Job = Action::List;
    bool Fixed = false; // list: the fixed measures instead of the users'
    QString Id; // a measure or category id
    QString Name; // category-create
    QString Parent; // category-create; empty: under the top category
    QString Remarks;
};

using TLineWriter = std::function<void(const QString &line)>;

// Throws TMeasureRefusal or db::Error with the message for the user.
void RunMeasure(db::Connection &connection, const TMeasureRequest &request, const TLineWriter &out);
// The same on the installation's database.
void RunMeasureJob(const TMeasureRequest &request, const TLineWriter &out);

} // namespace query
