// The SQL functions a measure's condition may apply to its item, grouped
// (T_DICT_FUNCGROUP, T_DICT_FUNCTION), and the call text the picker builds.
#pragma once

#include <QString>
#include <vector>

namespace db {
class Connection;
}

namespace query {

struct TFunctionGroup {
    QString Code;
    QString Name;
    QString Parent; // "0" at the top
};

struct TDictFunction {
    QString Code; // the SQL name
    QString Name;
    QString Group;
    QString Prototype;
    int ParNumber = 1;
};

struct TFunctionDictionary {
    std::vector<TFunctionGroup> Groups;
    std::vector<TDictFunction> Functions;

    static TFunctionDictionary Load(db::Connection &connection);
    const TDictFunction *Find(const QString &code) const;
};

// FCODE + "(" + the item + one " , " per further parameter + ")": with three
// parameters on A01.A0107, "F(A01.A0107 ,  , )".
QString FunctionCall(const TDictFunction &function, const QString &itemReference);

// Typed into an expression already being edited: the call goes in at the
// cursor, which then stands at the first empty parameter.
struct TInsertedCall {
    QString Text;
    int Cursor = 0;
};
TInsertedCall InsertFunctionCall(
    const QString &expression, int cursor, const TDictFunction &function, const QString &itemReference);

// True when a parameter is still empty: a comma followed only by blanks up
// to the next comma or ")", or "(" with only blanks before ")".
bool HasEmptyParameter(const QString &expression);

} // namespace query
