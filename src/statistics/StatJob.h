// tessaly-admin stat: the stored combined statistics tables listed, one
// shown with its header conditions, one deleted, or one run for a unit or
// several, on the same store and run the windows use.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class Connection;
}

namespace stats {

struct TStatRequest {
    enum class Action { List, Show, Delete, Run };
    QString Home;
    Action Job = Action::List;
    int Id = 0;
    QString Kind; // list: only this kind (empty: every table, fixed ones too)
    QStringList Units; // run: the unit codes (one for a one-unit table)
    QString Out; // run: the result file (.csv, else Excel); empty: printed
};

using TLineWriter = std::function<void(const QString &line)>;

// Throws db::Error (the server's message, or an unknown table or unit) or
// svc::TExportError on failure. A run reports its progress on progress.
void RunStat(
    db::Connection &connection, const TStatRequest &request, const TLineWriter &out, const TLineWriter &progress = {});
// The same on the installation's database.
void RunStatJob(const TStatRequest &request, const TLineWriter &out, const TLineWriter &progress = {});

} // namespace stats
