// The statements of a roster: from a template's columns, its direction and
// per-branch flag and the caller's base conditions, one statement per sheet
// to be made, each with its organisation code and sheet name.
#pragma once

#include "rosters/RosterRefused.h"
#include "rosters/RosterTemplateStore.h"

#include <QStringList>
#include <vector>

namespace db {
class Connection;
}
namespace query {
class TSQLBuilder;
}

namespace rosters {

struct TRosterKind;

struct TRosterSheetSpec {
    QString Code; // the organisation's code, empty for a roster of one sheet
    QString Name; // the organisation's name, or the roster title
    QString Sql;
};

// What the preview window and its worker share, read-only while it runs.
struct TRosterWork {
    QString Kind;
    QString Title;
    QStringList Headings;
    std::vector<TRosterSheetSpec> Sheets;
};

struct TRosterRequest {
    QString Title;
    std::vector<TRosterColumn> Columns;
    bool Descending = false;
    bool OneSheet = false; // taken only for the kinds that offer it
};

inline const QString kNoRosterData = QStringLiteral("没有查到任何数据，无法打印预览名册");
inline const QString kNoRosterColumns =
    QStringLiteral("模板项目为空,无法打印,请选择有项目模板或使用“增加项目”按钮增加打印项目");

// The conditions a kind adds to the caller's: the statuses of its persons.
void AddKindConditions(const TRosterKind &kind, query::TSQLBuilder &builder);

// Builds the work of a roster on the caller's base conditions. Throws
// TRosterRefused ("没有查到任何数据…", no columns, an item the model lacks),
// query::TSQLBuildError or db::Error.
TRosterWork BuildRosterWork(
    db::Connection &connection, const TRosterKind &kind, const query::TSQLBuilder &base, const TRosterRequest &request);

// The branches a per-branch roster makes a sheet for, as (code, name), by
// code: every branch or joint branch (631, 632) that holds a person of the
// base set in it or below it, and every party group or unit without an
// organisation (711, 799) that holds such a person and lies in no branch,
// so that no person of the set is left out.
std::vector<std::pair<QString, QString>> RosterBranches(db::Connection &connection, const query::TSQLBuilder &base);

// "No." + position + "_" + the name without ":", "/", "\", "!", "[", "]" and blanks.
QString RosterSheetLabel(const QString &name, int position);

} // namespace rosters
