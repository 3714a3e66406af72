// Writes one roster sheet into a workbook: the title merged across row 1,
// the numbered headings in row 2, a record per row from row 3 with its
// number in column 1 and its values as wrapped text, thin lines round every
// cell of the table, fitted widths (at most 150 pixels plus 2) and heights,
// the heading rows and the number column frozen.
#pragma once

#include "rosters/RosterRun.h"

namespace sheet {
class TextMeasure;
class Workbook;
} // namespace sheet

namespace rosters {

constexpr int kRosterColumnWidthCap = 150;

// The sheet at sheet.Index is used (the first) or appended.
void WriteRosterSheet(
    sheet::Workbook &book, const QStringList &headings, const TRosterSheet &sheet, const sheet::TextMeasure &measure);

// The whole roster into a workbook, measured with measure (null: the
// estimate of code without fonts): for the administration tool and tests.
// Returns the outcome of the read.
TRosterOutcome BuildRosterWorkbook(db::Connection &connection, const TRosterWork &work, const TRosterLimits &limits,
    sheet::Workbook &book, const TRosterCallbacks &callbacks = {}, const sheet::TextMeasure *measure = nullptr);

// "PartyOrg" rosters are printed across the paper.
void ApplyRosterPaper(sheet::Workbook &book, const QString &kind);

} // namespace rosters
