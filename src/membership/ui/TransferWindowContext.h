// What the transfer windows work with: the run's connection, services and
// views, the user's organisation and the installation.
#pragma once

#include "context/SystemInfo.h"

#include <QString>
#include <exception>

class IUiService;
namespace codes {
class TCodeTables;
}
namespace db {
class Connection;
}
namespace meta {
class TCustomStructure;
}

struct TTransferWindowContext {
    db::Connection &connection;
    IUiService &ui;
    codes::TCodeTables &codeTables;
    const meta::TCustomStructure &views;
    QString userUnit; // D0107 of the user's organisation: the units offered lie under it
    TVersionType versionType;
    QString programFolder; // "信息输出" and "信息输入" lie below it
};

class TCodeNameBox;
class TFastTreeView;
class QWidget;

// The unit the user chose in the tree: the current node when it is
// selected (a view makes its first node current on its own).
QString ChosenUnit(const TFastTreeView &tree);

// Lets the user pick a transfer code of ZB60 for the box in the code
// picker: a departure ("211" to "274") or an entry ("111" to "173"). The
// box keeps its code when the user cancels.
void PickTransferCode(const TTransferWindowContext &context, TCodeNameBox &box, bool departure, QWidget *owner);

// A refusal of the transfer core is a check message ("提示" information);
// any other error a warning.
void ShowTransferError(IUiService &ui, const std::exception &error);
