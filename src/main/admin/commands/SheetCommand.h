// The command line of the sheet job.
#pragma once

#include "main/admin/JobParser.h"
#include <QStringList>

namespace admin {

enum class SheetAction { Show, Export };

// A workbook file shown as text, or exported (.xlsx or .html by the output's name).
struct SheetOptions {
    SheetAction action = SheetAction::Show;
    QString file;
    QString output;
};

SheetOptions ParseSheet(const QStringList &args);

} // namespace admin
