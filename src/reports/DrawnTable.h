// A drawn sub-table ("子表", template type 0) as the drawing window edits it
// and the store loads and saves it: the row ("主栏") and column ("宾栏") item
// trees, the table conditions, the layout parameters, the workbook and the
// data blocks the layout produced. Field names are the stored column names.
#pragma once

#include "sheet/Workbook.h"

#include <QString>
#include <vector>

namespace reports {

// Stored flag texts.
inline const QString kYes = QStringLiteral("1");
inline const QString kNo = QStringLiteral("0");

// Data source kinds of a drawn sub-table (DATASOURCE).
enum class TDataSource { Members = 0, Applicants = 1, PartyOrgs = 2, Units = 3 };

// One heading item; children nest to any depth.
struct TDrawItem {
    QString RPTID;
    QString CONID; // a braced GUID
    int SEQNUM = 0; // pre-order position within its tree from 1, set when saving
    QString NOVISIBLE = kNo; // "1": group heading spanning its descendants
    QString ISNEWLINE = kNo; // "1" on a first-level row item: a new block starts
    int USERNUM = -1; // logical row or column, set when saving
    QString SQLSEG; // own condition
    QString SQLMUTI; // combined condition
    QString LINKSEG; // own tables, comma separated
    QString LINKMUTI; // combined tables
    QString PARAMETER; // parameter names of SQLMUTI, ";" separated
    QString NOTE;
    QString CONDITIONTYPE; // "1" row, "2" column
    QString ISCALCULATE = kNo; // "1": from a measure, its cells get statements
    QString NEWNAME; // the caption
    std::vector<TDrawItem> Children;

    bool isGroup() const { return NOVISIBLE == kYes; }
    bool startsBlock() const { return ISNEWLINE == kYes; }
};

struct TTableCondition {
    QString Caption; // NEWNAME when stored
    QString RPTID;
    QString CONID;
    QString SQLSEG;
    QString LINKSEG;
    QString PARAMETER;
    QString NOTE;
    QString SQLMUTI;
};

// RPTTEMPLATE_ATTRIBUTE; the defaults are those of a sub-table without a row.
struct TLayoutParams {
    int TitleSize = 16; // TITLESIZE
    int ContentSize = 12; // CONTENTSIZE
    int DataColumnWidth = 250; // BINBIGSIZE ("宾栏宽度")
    int LastHeadingWidth = 250; // ZHUBIGSIZE ("主栏宽度")
    int HeadingNodeWidth = 60; // ZHUSMALLSIZE ("主栏节点宽度")
    int RowNumberWidth = 80; // SORTWIDTH ("行序号宽度")
    QString Title = QStringLiteral("空名表"); // TITLE
    QString Label = QStringLiteral("第表"); // SORTNAME
    bool AutoFit = false; // AUTOFITWIDTH
    bool Landscape = true; // PRINTACROSS
};

// RPTBLOCK: grid cells of a drawn data area and the logical rows and
// columns of the whole table it shows.
struct TBlock {
    int BLOCKID = 0;
    int STARTROW = 0;
    int STARTCOLUMN = 0;
    int ENDROW = 0;
    int ENDCOLUMN = 0;
    int RPTTOP = 0;
    int RPTLEFT = 0;
    int RPTBOTTOM = 0;
    int RPTRIGHT = 0;
    bool operator==(const TBlock &) const = default;
};

// What the report-period cell ("&D") shows; RPTVARIABLE ID 2.
enum class TPeriodChoice { None, End, BeginEnd };

struct TDrawnSubTable {
    QString RptId;
    TDataSource DataSource = TDataSource::Members;
    std::vector<TDrawItem> RowItems; // children of the first root
    std::vector<TDrawItem> ColumnItems; // children of the second root
    std::vector<TTableCondition> Conditions;
    TLayoutParams Params;
    sheet::Workbook Book;
    std::vector<TBlock> Blocks;
    TPeriodChoice Period = TPeriodChoice::BeginEnd;
    int PeriodColumn = 0; // grid column of the "&D" cell, 0 when none is drawn

    // Numbers ending "00" are statistics tables; others rosters.
    bool isRosterMode() const { return !RptId.endsWith(QLatin1String("00")); }
};

} // namespace reports
