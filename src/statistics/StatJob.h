// tessaly-admin stat: the stored combined statistics tables listed, one
// shown with its header conditions, or one deleted, on the same store the
// windows use.
#pragma once

#include <QString>
#include <functional>

namespace db {
class Connection;
}

namespace stats {

struct TStatRequest {
    enum class Action { List, Show, Delete };
    QString Home;
    Action Job = Action::List;
    int Id = 0;
    QString Kind; // list: only this kind (empty: every table, fixed ones too)
};

using TLineWriter = std::function<void(const QString &line)>;

// Throws db::Error (the server's message, or an unknown table) on failure.
void RunStat(db::Connection &connection, const TStatRequest &request, const TLineWriter &out);
// The same on the installation's database.
void RunStatJob(const TStatRequest &request, const TLineWriter &out);

} // namespace stats
