// tessaly-admin measure: the measure tree listed, one measure shown or run
// through the SQL test, measures made, changed and deleted, categories made
// and deleted, on the same catalogue and editor core the windows use.
#pragma once

#include "query/QueryTypes.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace query {

// One row of the measure editor's condition grid, as its buttons make it:
// the item (with a function over it), operator and value, the brackets
// around it and the link to the next row.
struct TMeasureConditionRow {
    int LeftBrackets = 0;
    QString Item; // "SET.ITEM"
    QString Function; // "增加函数": an expression over the item; empty: none
    TConditionOperator Operator = coEqual;
    QString Value; // a code for a coded item; none for the null tests
    int RightBrackets = 0;
    TConditionLink Link = clAnd;
};

struct TMeasureRequest {
    enum class Action { List, Show, Test, Create, Change, Delete, CategoryCreate, CategoryDelete };
    QString Home;
    Action Job = Action::List;
    bool Fixed = false; // list: the fixed measures instead of the users'
    QString Id; // a measure or category id
    QString Name; // create, category-create; change: empty keeps the name
    QString Parent; // category-create: empty, under the top category; create: the category
    std::optional<QString> Remarks; // change: none keeps the remarks
    // create; change: when given, they replace the measure's conditions
    std::vector<TMeasureConditionRow> Conditions;
};

using TLineWriter = std::function<void(const QString &line)>;

// Throws TMeasureRefusal or db::Error with the message for the user.
void RunMeasure(db::Connection &connection, const TMeasureRequest &request, const TLineWriter &out);
// The same on the installation's database.
void RunMeasureJob(const TMeasureRequest &request, const TLineWriter &out);

} // namespace query
