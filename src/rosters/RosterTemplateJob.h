// tessaly-admin roster-template: the template window's list of a kind as a
// job: list, show, add, rename, save (name, flags and columns) and delete,
// on the same template store.
#pragma once

#include "rosters/RosterTemplateStore.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace db {
class Connection;
}

namespace rosters {

enum class TRosterTemplateAction { List, Show, Add, Rename, Save, Delete };

struct TRosterTemplateRequest {
    QString Home;
    TRosterTemplateAction Action = TRosterTemplateAction::List;
    QString Kind;
    QString Name; // the template acted on
    QString NewName; // Rename
    // Save: the columns in order, "CAPTION=SET.ITEM", a trailing "*" on the
    // column the roster is sorted by first; flags only when given.
    QStringList Columns;
    std::optional<bool> OneSheet;
    std::optional<bool> Descending;
};

// Parses "CAPTION=SET.ITEM[*]"; throws TRosterRefused naming the text.
TRosterColumn ParseRosterColumn(const QString &text);

// Runs the request, printing what the window would show. Throws
// TRosterRefused for an unknown kind or template (nothing written) and
// db::Error with the server's message.
void RunRosterTemplate(db::Connection &connection, const TRosterTemplateRequest &request,
    const std::function<void(const QString &)> &print);
void RunRosterTemplateJob(const TRosterTemplateRequest &request, const std::function<void(const QString &)> &print);

} // namespace rosters
