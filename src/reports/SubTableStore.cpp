/*
 * Loads and saves one sub-table template, always at version "1", across the RPTTEMPLATE,
 * RPTTEMPLATE_ATTRIBUTE, RPTTEMPLATE_DEFINES, RPTBLOCK, RPTVARIABLE and RPTSQL tables. Load
 * fetches the workbook first and then runs the read helpers. The period lookup comes last because,
 * when no period variable is stored, it searches the loaded workbook for the period cell. Save
 * first numbers the items and combines their conditions in memory, then rewrites every table
 * inside one transaction. It deletes the old rows for the id before inserting new ones, so a saved
 * template holds exactly the rows of the in-memory table.
 */
#include "reports/SubTableStore.h"

#include "platform/Database.h"
#include "reports/CellStatements.h"
#include "reports/CombinedCondition.h"
#include "reports/TemplateStore.h"
#include "sheet/WorkbookFile.h"

namespace reports {

namespace {

const QString kVersion = QStringLiteral("1");

// Maps the period choice to the variable name stored in RPTVARIABLE.TNAME, the reverse of
// readPeriod's test: End gives "RptDurationEnd", and both BeginEnd and None give
// "RptTimeBeginEnd".
QString periodName(TPeriodChoice period)
{
    return period == TPeriodChoice::End ? QStringLiteral("RptDurationEnd") : QStringLiteral("RptTimeBeginEnd");
}

// Lets a NULL column keep a default. For example, with a NULL TITLESIZE and a current TitleSize of
// 16, the result stays 16.
int intOr(const db::Query &q, int column, int fallback)
{
    return q.isNull(column) ? fallback : q.value(column).toInt();
}

// With no attribute row, the function returns early and every parameter keeps the value it had on
// entry.
void readParams(db::Connection &connection, TDrawnSubTable &table)
{
    db::Query q(connection,
        QStringLiteral("SELECT TITLESIZE, CONTENTSIZE, BINBIGSIZE, ZHUBIGSIZE, ZHUSMALLSIZE, SORTWIDTH, TITLE, "
                       "SORTNAME, AUTOFITWIDTH, PRINTACROSS, DATASOURCE FROM RPTTEMPLATE_ATTRIBUTE "
                       "WHERE RPTID = :RPTID AND VERSION = :VERSION"));
    q.bind(QStringLiteral(":RPTID"), table.RptId).bind(QStringLiteral(":VERSION"), kVersion).exec();
    if (!q.next())
        return;
    TLayoutParams &p = table.Params;
    p.TitleSize = intOr(q, 0, p.TitleSize);
    p.ContentSize = intOr(q, 1, p.ContentSize);
    p.DataColumnWidth = intOr(q, 2, p.DataColumnWidth);
    p.LastHeadingWidth = intOr(q, 3, p.LastHeadingWidth);
    p.HeadingNodeWidth = intOr(q, 4, p.HeadingNodeWidth);
    p.RowNumberWidth = intOr(q, 5, p.RowNumberWidth);
    if (!q.isNull(6))
        p.Title = q.text(6);
    if (!q.isNull(7))
        p.Label = q.text(7);
    p.AutoFit = q.text(8) == kYes;
    // PRINTACROSS 0, or NULL read as 0, means landscape; writeAttributes stores the inverse (0 for
    // landscape, 1 otherwise).
    p.Landscape = intOr(q, 9, 0) == 0;
    // Only source values 0 to 3 are taken; any other number leaves DataSource as it was.
    const int source = intOr(q, 10, 0);
    if (source >= 0 && source <= 3)
        table.DataSource = TDataSource(source);
}

// Items come in pre-order with their tree level; each one's parent is the
// nearest item before it one level up.
void addItem(std::vector<TDrawItem> &tree, std::vector<size_t> &path, int level, TDrawItem item)
{
    // Level 1 and below map to depth 0, so the item goes to the top of the tree. For levels 1, 2,
    // 2, 1 the path goes [0], [0,0], [0,1], [1]. If a level skips ahead (1 then 3), the item lands
    // under the deepest item on the path.
    const size_t depth = size_t(std::max(1, level)) - 1;
    if (path.size() > depth)
        path.resize(depth);
    // The path holds indices, not pointers, and the walk from the root is repeated for every item,
    // so earlier push_backs that grow a vector leave no stale reference.
    std::vector<TDrawItem> *siblings = &tree;
    for (size_t index : path)
        siblings = &(*siblings)[index].Children;
    siblings->push_back(std::move(item));
    path.push_back(siblings->size() - 1);
}

// Splits the define rows by CONDITIONTYPE: "0" becomes a table condition, "1" a row item and "2" a
// column item, and any other type is read but dropped. The tree can be rebuilt only if SEQNUM
// within each type follows pre-order, because addItem attaches each row by level to whatever came
// just before it.
void readDefines(db::Connection &connection, TDrawnSubTable &table)
{
    db::Query q(connection,
        QStringLiteral("SELECT CONID, LEVELNUM, CONDITIONTYPE, SEQNUM, NOVISIBLE, ISNEWLINE, USERNUM, SQLSEG, "
                       "SQLMUTI, LINKSEG, LINKMUTI, PARAMETER, NEWNAME, NOTE, ISCALCULATE "
                       "FROM RPTTEMPLATE_DEFINES WHERE RPTID = :RPTID AND VERSION = :VERSION "
                       "ORDER BY CONDITIONTYPE, SEQNUM, SEQ"));
    q.bind(QStringLiteral(":RPTID"), table.RptId).bind(QStringLiteral(":VERSION"), kVersion).exec();
    // Separate paths are kept because row and column items build independent trees, even though
    // the ORDER BY delivers one type completely before the next.
    std::vector<size_t> rowPath;
    std::vector<size_t> columnPath;
    while (q.next()) {
        const QString type = q.text(2);
        if (type == QLatin1String("0")) {
            TTableCondition c;
            c.RPTID = table.RptId;
            c.CONID = q.text(0);
            c.SQLSEG = q.value(7).toString();
            c.SQLMUTI = q.value(8).toString();
            c.LINKSEG = q.text(9);
            c.PARAMETER = q.text(11);
            c.Caption = q.text(12);
            c.NOTE = q.value(13).toString();
            table.Conditions.push_back(c);
            continue;
        }
        TDrawItem item;
        item.RPTID = table.RptId;
        item.CONID = q.text(0);
        item.CONDITIONTYPE = type;
        item.SEQNUM = q.value(3).toInt();
        // Any value other than kYes becomes kNo, so NULL or unexpected flags read as off.
        item.NOVISIBLE = q.text(4) == kYes ? kYes : kNo;
        item.ISNEWLINE = q.text(5) == kYes ? kYes : kNo;
        // A NULL USERNUM is read as -1.
        item.USERNUM = intOr(q, 6, -1);
        item.SQLSEG = q.value(7).toString();
        item.SQLMUTI = q.value(8).toString();
        item.LINKSEG = q.text(9);
        item.LINKMUTI = q.text(10);
        item.PARAMETER = q.text(11);
        item.NEWNAME = q.text(12);
        item.NOTE = q.value(13).toString();
        item.ISCALCULATE = q.text(14) == kYes ? kYes : kNo;
        if (type == QLatin1String("1"))
            addItem(table.RowItems, rowPath, q.value(1).toInt(), std::move(item));
        else if (type == QLatin1String("2"))
            addItem(table.ColumnItems, columnPath, q.value(1).toInt(), std::move(item));
    }
}

void readBlocks(db::Connection &connection, TDrawnSubTable &table)
{
    db::Query q(connection,
        QStringLiteral("SELECT BLOCKID, STARTROW, STARTCOLUMN, ENDROW, ENDCOLUMN, RPTTOP, RPTLEFT, RPTBOTTOM, "
                       "RPTRIGHT FROM RPTBLOCK WHERE RPTID = :RPTID AND VERSION = :VERSION ORDER BY BLOCKID"));
    q.bind(QStringLiteral(":RPTID"), table.RptId).bind(QStringLiteral(":VERSION"), kVersion).exec();
    while (q.next()) {
        TBlock b;
        b.BLOCKID = q.value(0).toInt();
        b.STARTROW = q.value(1).toInt();
        b.STARTCOLUMN = q.value(2).toInt();
        b.ENDROW = q.value(3).toInt();
        b.ENDCOLUMN = q.value(4).toInt();
        b.RPTTOP = q.value(5).toInt();
        b.RPTLEFT = q.value(6).toInt();
        b.RPTBOTTOM = q.value(7).toInt();
        b.RPTRIGHT = q.value(8).toInt();
        table.Blocks.push_back(b);
    }
}

// Sets Period and PeriodColumn from the variable with ID 2 in row 2, which is the row
// writeVariables writes. When that row is absent, Period stays None, and PeriodColumn is the first
// column of row 2 whose note is "&D", or 0 if none has it.
void readPeriod(db::Connection &connection, TDrawnSubTable &table)
{
    db::Query q(connection,
        QStringLiteral("SELECT TNAME, TCOLUMN FROM RPTVARIABLE WHERE RPTID = :RPTID AND VERSION = :VERSION "
                       "AND ID = 2 AND TROW = 2"));
    q.bind(QStringLiteral(":RPTID"), table.RptId).bind(QStringLiteral(":VERSION"), kVersion).exec();
    table.Period = TPeriodChoice::None;
    table.PeriodColumn = 0;
    if (q.next()) {
        // Any stored name other than "RptDurationEnd" is read as BeginEnd.
        table.Period = q.text(0) == QLatin1String("RptDurationEnd") ? TPeriodChoice::End : TPeriodChoice::BeginEnd;
        table.PeriodColumn = q.value(1).toInt();
        return;
    }
    // No period shown: the drawn cell is still there for the user to choose one.
    const int columns = table.Book.ColumnCount(0);
    // The scan starts at column 1 and stops before ColumnCount, so the last column is never
    // examined.
    for (int column = 1; column < columns; ++column)
        if (table.Book.CellNote(column, 2, 0) == QLatin1String("&D")) {
            table.PeriodColumn = column;
            break;
        }
}

// Builds the bind map shared by item and condition inserts. The level is passed separately because
// items do not store it; it comes from their depth in the tree.
QVariantMap itemValues(const QString &rptId, const TDrawItem &item, int level)
{
    return {{QStringLiteral(":RPTID"), rptId}, {QStringLiteral(":VERSION"), kVersion},
        {QStringLiteral(":CONID"), item.CONID}, {QStringLiteral(":LEVELNUM"), level},
        {QStringLiteral(":CONDITIONTYPE"), item.CONDITIONTYPE}, {QStringLiteral(":SEQNUM"), item.SEQNUM},
        {QStringLiteral(":NOVISIBLE"), item.NOVISIBLE}, {QStringLiteral(":ISNEWLINE"), item.ISNEWLINE},
        {QStringLiteral(":USERNUM"), item.USERNUM}, {QStringLiteral(":SQLSEG"), item.SQLSEG},
        {QStringLiteral(":SQLMUTI"), item.SQLMUTI}, {QStringLiteral(":LINKSEG"), item.LINKSEG},
        {QStringLiteral(":LINKMUTI"), item.LINKMUTI}, {QStringLiteral(":PARAMETER"), item.PARAMETER},
        {QStringLiteral(":NEWNAME"), item.NEWNAME}, {QStringLiteral(":NOTE"), item.NOTE},
        {QStringLiteral(":ISCALCULATE"), item.ISCALCULATE}};
}

const QString kInsertDefine = QStringLiteral(
    "INSERT INTO RPTTEMPLATE_DEFINES(RPTID, VERSION, CONID, LEVELNUM, CONDITIONTYPE, SEQNUM, NOVISIBLE, "
    "ISNEWLINE, USERNUM, SQLSEG, SQLMUTI, LINKSEG, LINKMUTI, PARAMETER, NEWNAME, NOTE, ISCALCULATE) VALUES "
    "(:RPTID, :VERSION, :CONID, :LEVELNUM, :CONDITIONTYPE, :SEQNUM, :NOVISIBLE, :ISNEWLINE, :USERNUM, :SQLSEG, "
    ":SQLMUTI, :LINKSEG, :LINKMUTI, :PARAMETER, :NEWNAME, :NOTE, :ISCALCULATE)");

// Writes the tree in pre-order, with top-level items at the level the caller passes (1 from Save)
// and children one deeper, which is the order and levels addItem needs to rebuild the same tree.
void insertItems(db::Connection &connection, const QString &rptId, const std::vector<TDrawItem> &items, int level)
{
    for (const TDrawItem &item : items) {
        db::Query(connection, kInsertDefine).bind(itemValues(rptId, item, level)).exec();
        insertItems(connection, rptId, item.Children, level + 1);
    }
}

// Conditions are stored as define rows of type "0" with LEVELNUM -1 and SEQNUM 0, 1, 2 in list
// order. ISCALCULATE is bound as a typed NULL string instead of the kNo flag that itemValues would
// supply.
void insertConditions(db::Connection &connection, const QString &rptId, const std::vector<TTableCondition> &list)
{
    int seq = 0;
    for (const TTableCondition &c : list) {
        TDrawItem row;
        row.CONID = c.CONID;
        row.CONDITIONTYPE = QStringLiteral("0");
        row.SEQNUM = seq++;
        row.USERNUM = 0;
        row.SQLSEG = c.SQLSEG;
        row.SQLMUTI = c.SQLMUTI;
        row.LINKSEG = c.LINKSEG;
        row.LINKMUTI = c.LINKSEG;
        row.PARAMETER = c.PARAMETER;
        row.NEWNAME = c.Caption;
        row.NOTE = c.NOTE;
        QVariantMap values = itemValues(rptId, row, -1);
        values[QStringLiteral(":ISCALCULATE")] = QVariant(QMetaType::fromType<QString>());
        db::Query(connection, kInsertDefine).bind(values).exec();
    }
}

void writeAttributes(db::Connection &connection, const TDrawnSubTable &table)
{
    // A sub-table made elsewhere may lack its attribute row; the save adds it.
    const TLayoutParams &p = table.Params;
    // Upserts on (RPTID, VERSION). TEMPTYPE '0' is written only when the row is new, and the
    // conflict branch updates every bound column except DATASOURCE.
    db::Query(connection,
        QStringLiteral(
            "INSERT INTO RPTTEMPLATE_ATTRIBUTE (RPTID, VERSION, TEMPTYPE, TITLESIZE, CONTENTSIZE, BINBIGSIZE, "
            "ZHUBIGSIZE, ZHUSMALLSIZE, SORTWIDTH, TITLE, SORTNAME, DATASOURCE, AUTOFITWIDTH, PRINTACROSS) "
            "VALUES (:RPTID, :VERSION, '0', :TITLESIZE, :CONTENTSIZE, :BINBIGSIZE, :ZHUBIGSIZE, :ZHUSMALLSIZE, "
            ":SORTWIDTH, :TITLE, :SORTNAME, :DATASOURCE, :AUTOFITWIDTH, :PRINTACROSS) "
            "ON CONFLICT (RPTID, VERSION) DO UPDATE SET TITLESIZE = EXCLUDED.TITLESIZE, "
            "CONTENTSIZE = EXCLUDED.CONTENTSIZE, BINBIGSIZE = EXCLUDED.BINBIGSIZE, "
            "ZHUBIGSIZE = EXCLUDED.ZHUBIGSIZE, ZHUSMALLSIZE = EXCLUDED.ZHUSMALLSIZE, "
            "SORTWIDTH = EXCLUDED.SORTWIDTH, TITLE = EXCLUDED.TITLE, SORTNAME = EXCLUDED.SORTNAME, "
            "AUTOFITWIDTH = EXCLUDED.AUTOFITWIDTH, PRINTACROSS = EXCLUDED.PRINTACROSS"))
        .bind({{QStringLiteral(":RPTID"), table.RptId}, {QStringLiteral(":VERSION"), kVersion},
            {QStringLiteral(":TITLESIZE"), p.TitleSize}, {QStringLiteral(":CONTENTSIZE"), p.ContentSize},
            {QStringLiteral(":BINBIGSIZE"), p.DataColumnWidth}, {QStringLiteral(":ZHUBIGSIZE"), p.LastHeadingWidth},
            {QStringLiteral(":ZHUSMALLSIZE"), p.HeadingNodeWidth}, {QStringLiteral(":SORTWIDTH"), p.RowNumberWidth},
            {QStringLiteral(":TITLE"), p.Title}, {QStringLiteral(":SORTNAME"), p.Label},
            {QStringLiteral(":DATASOURCE"), int(table.DataSource)},
            {QStringLiteral(":AUTOFITWIDTH"), p.AutoFit ? kYes : kNo},
            {QStringLiteral(":PRINTACROSS"), p.Landscape ? 0 : 1}})
        .exec();
}

// Deletes by RPTID alone, so rows of every VERSION for that id are removed, not just version "1".
void deleteRows(db::Connection &connection, const QString &table, const QString &rptId)
{
    // The table name comes from the fixed list of this file only.
    db::Query(connection, QStringLiteral("DELETE FROM %1 WHERE RPTID = :RPTID").arg(table))
        .bind(QStringLiteral(":RPTID"), rptId)
        .exec();
}

// Always writes variable ID 1, "UnitName", at column 1 of row 2. Variable ID 2, the period, is
// added only when a period column is known and a period is chosen; otherwise readPeriod later
// falls back to searching for the "&D" cell.
void writeVariables(db::Connection &connection, const TDrawnSubTable &table)
{
    deleteRows(connection, QStringLiteral("RPTVARIABLE"), table.RptId);
    const QString insert = QStringLiteral("INSERT INTO RPTVARIABLE(RPTID, VERSION, ID, TROW, TCOLUMN, TNAME) "
                                          "VALUES (:RPTID, :VERSION, :ID, 2, :TCOLUMN, :TNAME)");
    db::Query(connection, insert)
        .bind({{QStringLiteral(":RPTID"), table.RptId}, {QStringLiteral(":VERSION"), kVersion},
            {QStringLiteral(":ID"), 1}, {QStringLiteral(":TCOLUMN"), 1}, {QStringLiteral(":TNAME"), "UnitName"}})
        .exec();
    if (table.PeriodColumn > 0 && table.Period != TPeriodChoice::None)
        db::Query(connection, insert)
            .bind({{QStringLiteral(":RPTID"), table.RptId}, {QStringLiteral(":VERSION"), kVersion},
                {QStringLiteral(":ID"), 2}, {QStringLiteral(":TCOLUMN"), table.PeriodColumn},
                {QStringLiteral(":TNAME"), periodName(table.Period)}})
            .exec();
}

// Each block is renamed "k" plus its id, for example "k2" for block 2, with empty remarks and
// colour index 1.
void writeBlocks(db::Connection &connection, const TDrawnSubTable &table)
{
    deleteRows(connection, QStringLiteral("RPTBLOCK"), table.RptId);
    for (const TBlock &b : table.Blocks)
        db::Query(connection,
            QStringLiteral("INSERT INTO RPTBLOCK(RPTID, VERSION, BLOCKID, BLOCKNAME, STARTROW, STARTCOLUMN, ENDROW, "
                           "ENDCOLUMN, REMARKS, RPTTOP, RPTLEFT, RPTBOTTOM, RPTRIGHT, COLORINDEX) VALUES (:RPTID, "
                           ":VERSION, :BLOCKID, :BLOCKNAME, :STARTROW, :STARTCOLUMN, :ENDROW, :ENDCOLUMN, '', "
                           ":RPTTOP, :RPTLEFT, :RPTBOTTOM, :RPTRIGHT, 1)"))
            .bind({{QStringLiteral(":RPTID"), table.RptId}, {QStringLiteral(":VERSION"), kVersion},
                {QStringLiteral(":BLOCKID"), b.BLOCKID},
                {QStringLiteral(":BLOCKNAME"), QStringLiteral("k%1").arg(b.BLOCKID)},
                {QStringLiteral(":STARTROW"), b.STARTROW}, {QStringLiteral(":STARTCOLUMN"), b.STARTCOLUMN},
                {QStringLiteral(":ENDROW"), b.ENDROW}, {QStringLiteral(":ENDCOLUMN"), b.ENDCOLUMN},
                {QStringLiteral(":RPTTOP"), b.RPTTOP}, {QStringLiteral(":RPTLEFT"), b.RPTLEFT},
                {QStringLiteral(":RPTBOTTOM"), b.RPTBOTTOM}, {QStringLiteral(":RPTRIGHT"), b.RPTRIGHT}})
            .exec();
}

// Derives one statement per data cell from the table and the column dictionary read from the
// database. Each statement covers a single cell, so its start and end rows and columns are bound
// to the same values. SQLIDs run 1, 2, 3 in the order CellStatements returns the statements.
void writeStatements(db::Connection &connection, const TDrawnSubTable &table)
{
    deleteRows(connection, QStringLiteral("RPTSQL"), table.RptId);
    const std::vector<TCellStatement> statements = CellStatements(table, TColumnDictionary::Read(connection));
    int id = 0;
    for (const TCellStatement &s : statements)
        db::Query(connection,
            QStringLiteral("INSERT INTO RPTSQL(RPTID, VERSION, SQLID, ISOPTIMIZED, STARTROW, STARTCOLUMN, ENDROW, "
                           "ENDCOLUMN, SQL, PARAMETER, COUNTPART, FROMPART, SHAREDPART, SHAREDPARAMETER, CELLPART, "
                           "CELLPARAMETER) VALUES (:RPTID, :VERSION, :SQLID, 0, :ROW, :COL, :ROW, :COL, :SQL, "
                           ":PARAMETER, :COUNTPART, :FROMPART, :SHAREDPART, :SHAREDPARAMETER, :CELLPART, "
                           ":CELLPARAMETER)"))
            .bind({{QStringLiteral(":RPTID"), table.RptId}, {QStringLiteral(":VERSION"), kVersion},
                {QStringLiteral(":SQLID"), ++id}, {QStringLiteral(":ROW"), s.Row}, {QStringLiteral(":COL"), s.Column},
                {QStringLiteral(":SQL"), s.Sql()}, {QStringLiteral(":PARAMETER"), s.Parameters()},
                {QStringLiteral(":COUNTPART"), s.Count}, {QStringLiteral(":FROMPART"), s.Tables},
                {QStringLiteral(":SHAREDPART"), s.SharedWithJoins()},
                {QStringLiteral(":SHAREDPARAMETER"), s.SharedParameters}, {QStringLiteral(":CELLPART"), s.Cell},
                {QStringLiteral(":CELLPARAMETER"), s.CellParameters}})
            .exec();
}

} // namespace

// Throws TTemplateRefusal when no RPTTEMPLATE row matches the id and version. A NULL CONTENT
// leaves Book as default-constructed, while unreadable content is rethrown as a File-kind
// svc::TAppError. The workbook must be loaded before readPeriod, whose fallback reads notes from
// it.
TDrawnSubTable TSubTableStore::Load(const QString &rptId) const
{
    TDrawnSubTable table;
    table.RptId = rptId;
    db::Query q(
        m_connection, QStringLiteral("SELECT CONTENT FROM RPTTEMPLATE WHERE RPTID = :RPTID AND VERSION = :VERSION"));
    q.bind(QStringLiteral(":RPTID"), rptId).bind(QStringLiteral(":VERSION"), kVersion).exec();
    if (!q.next())
        throw TTemplateRefusal(QStringLiteral("子表%1不存在！").arg(rptId));
    if (!q.isNull(0)) {
        try {
            sheet::LoadWorkbook(table.Book, q.value(0).toByteArray());
        } catch (const sheet::WorkbookFormatError &error) {
            throw svc::TAppError(
                svc::TErrorKind::File, QStringLiteral("子表%1的表样无法读取：%2").arg(rptId, error.message()));
        }
    }
    readParams(m_connection, table);
    readDefines(m_connection, table);
    readBlocks(m_connection, table);
    readPeriod(m_connection, table);
    // Clears the modified flag so that the state just loaded does not count as an unsaved change.
    table.Book.ClearModified();
    return table;
}

// The refusal and the in-memory numbering and combining happen before the transaction starts. A
// later database failure therefore still leaves the table numbered and its conditions combined.
// The workbook's modified flag is cleared only after the commit succeeds.
void TSubTableStore::Save(TDrawnSubTable &table)
{
    if (table.RowItems.empty() && table.ColumnItems.empty())
        throw TTemplateRefusal(QStringLiteral("主栏和宾栏都还没有项目，模板没有保存！请先增加项目。"));
    NumberItems(table.RowItems, table.RptId, QStringLiteral("1"));
    NumberItems(table.ColumnItems, table.RptId, QStringLiteral("2"));
    CombineConditions(table.RowItems);
    CombineConditions(table.ColumnItems);
    for (TTableCondition &c : table.Conditions) {
        c.RPTID = table.RptId;
        CombineCondition(c);
    }

    db::Transaction transaction(m_connection);
    // The CONTENT update doubles as the existence check. Any count other than exactly one row
    // refuses the save before anything else is written, and that throw happens before the commit.
    const int updated = db::Query(m_connection,
        QStringLiteral("UPDATE RPTTEMPLATE SET CONTENT = :CONTENT WHERE RPTID = :RPTID AND VERSION = :VERSION"))
                            .bind({{QStringLiteral(":CONTENT"), sheet::SaveWorkbook(table.Book)},
                                {QStringLiteral(":RPTID"), table.RptId}, {QStringLiteral(":VERSION"), kVersion}})
                            .exec()
                            .rowsAffected();
    if (updated != 1)
        throw TTemplateRefusal(QStringLiteral("子表%1不存在！").arg(table.RptId));
    writeAttributes(m_connection, table);
    // The old define rows go before the new items and conditions are inserted; otherwise they
    // would pile up with every save.
    deleteRows(m_connection, QStringLiteral("RPTTEMPLATE_DEFINES"), table.RptId);
    insertItems(m_connection, table.RptId, table.RowItems, 1);
    insertItems(m_connection, table.RptId, table.ColumnItems, 1);
    insertConditions(m_connection, table.RptId, table.Conditions);
    writeVariables(m_connection, table);
    writeBlocks(m_connection, table);
    writeStatements(m_connection, table);
    transaction.commit();
    table.Book.ClearModified();
}

// Depends on scalar giving an invalid value when no row matches; any matching row, whatever its
// content, yields true.
bool TSubTableStore::HasCheckRules(const QString &rptId) const
{
    return m_connection
        .scalar(QStringLiteral("SELECT 1 FROM RPTCHECKRULE WHERE RPTID = :RPTID LIMIT 1"),
            {{QStringLiteral(":RPTID"), rptId}})
        .isValid();
}

} // namespace reports
