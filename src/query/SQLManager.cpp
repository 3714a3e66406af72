/*
 * Implements the store of query descriptions on one db::Connection: list columns per business
 * view, saved searches with their conditions, and measures with their conditions and generated
 * statements. Conditions of every owner share SQL_CONDITION and are told apart by BUILDERID (a
 * search's RELATIONID or a measure's MEASUREID) together with MODELFLAG. SaveListItems, SaveSearch
 * and SaveMeasure each open a db::Transaction, delete the old rows and write new ones through the
 * single-row methods, committing only at the end. SaveSearch and a new SaveMeasure first lock the
 * table from which a new key or SORTID is derived. Loading checks each usable stored condition's
 * bracket and expression text before it reaches a builder.
 */
#include "query/SQLManager.h"

#include "metadata/CustomStructure.h"
#include "metadata/DBTable.h"
#include "metadata/OpenStructure.h"
#include "metadata/StoredText.h"
#include "platform/Database.h"

#include <QDateTime>
#include <QUuid>
#include <algorithm>

namespace query {

namespace {

// The list columns that SaveListItems never deletes or re-inserts; its DELETE statement excludes
// the same three names, so the two lists must change together.
bool isFixedListColumn(const QString &fieldName)
{
    return fieldName == QLatin1String("A0000") || fieldName == QLatin1String("SORTID")
        || fieldName == QLatin1String("A0160");
}

// The name a skipped condition is reported under, such as "A01.A0101", or just the field name when
// the stored TABLENAME is empty.
QString itemReference(const QString &table, const QString &field)
{
    return table.isEmpty() ? field : table + u'.' + field;
}

// The parts of a stored condition that become SQL as they are: brackets
// must be brackets only, the computed item and a function value must be
// expressions. One refused part refuses the whole search.
void checkStoredCondition(const db::Query &row, const meta::TOpenStructure &model)
{
    // Columns follow LoadConditions' SELECT: 0 ORDERNUM, 2 LBRACKET, 4 RBRACKET, 6 COMPUTEFIELD, 8
    // VALUE, 11 VALUETYPE; every error message names the row by its ORDERNUM.
    const QString where = QStringLiteral("保存的条件（第%1条）").arg(row.value(0).toInt());
    // A thrown TStoredTextError leaves LoadConditions, so the caller gets no partial list of
    // conditions.
    if (!meta::IsBracketsOnly(row.text(2), u'(') || !meta::IsBracketsOnly(row.text(4), u')'))
        throw meta::TStoredTextError(
            QStringLiteral("%1的括号“%2”“%3”不只是括号，已拒绝执行").arg(where, row.text(2), row.text(4)));
    if (!row.text(6).isEmpty())
        meta::CheckStoredExpression(row.text(6), where + QStringLiteral("的计算项"), model);
    // Only a function-typed VALUE is checked as an expression; an unknown VALUETYPE name yields an
    // empty optional, which never equals cvFunction, so that row's value is not checked.
    if (valueTypeFromName(row.text(11)) == cvFunction)
        meta::CheckStoredExpression(row.value(8).toString(), where + QStringLiteral("的函数值"), model);
}

} // namespace

// Any view other than "PartyOrg", an unknown name included, maps to A01.
QString mainTableOfView(QStringView view)
{
    return view == QLatin1String("PartyOrg") ? QStringLiteral("D01") : QStringLiteral("A01");
}

// texts may be null; structure is dereferenced by LoadConditions without a check, so it must be
// set before conditions are loaded.
TSQLDBManager::TSQLDBManager(db::Connection &connection, meta::TCustomStructure *structure,
                             const IOperatorTexts *texts)
    : m_connection(&connection), m_structure(structure), m_texts(texts)
{
}

// Returns the injected texts, or loads them once from the connection and keeps them in
// m_loadedTexts for later calls; the first load happens inside whichever save first needs a
// readable condition text.
const IOperatorTexts &TSQLDBManager::texts()
{
    if (m_texts)
        return *m_texts;
    if (!m_loadedTexts)
        m_loadedTexts = TOperatorTexts::Load(*m_connection);
    return *m_loadedTexts;
}

// The digits-only filter keeps the cast from failing on other keys; the time-based keys from
// unusedRelationId are digits too, so once one exists the result is that key plus one.
QString TSQLDBManager::NewRelationId()
{
    // Numeric, not text, maximum: "9" must not outrank "10".
    return m_connection
        ->scalar(QStringLiteral("SELECT CAST(COALESCE(MAX(CAST(RELATIONID AS NUMERIC)),0)+1 AS VARCHAR) AS MAXID "
                                "FROM SQL_BUILDER WHERE RELATIONID ~ '^[0-9]+$'"))
        .toString();
}

// Columns come from the 'admin' rows of the view in SORTID order, the order SaveListItems numbered
// them in; the main table is set before any field is added.
TSQLBuilder TSQLDBManager::GetListBuilder(const QString &view)
{
    TSQLBuilder builder(m_structure, view);
    builder.SetMainTable(mainTableOfView(view));
    db::Query q(*m_connection, QStringLiteral("SELECT TABLENAME,FIELDNAME FROM INFORMATIONLISTITEM "
                                              "WHERE USERNAME = 'admin' AND BUSINESSTYPE = :BUSINESSTYPE "
                                              "ORDER BY SORTID"));
    q.bind(QStringLiteral(":BUSINESSTYPE"), view).exec();
    while (q.next())
        builder.AddFieldByName(q.text(0), q.text(1));
    return builder;
}

// Reads rows in ORDERNUM order while keeping the current item: a row with an empty FIELDNAME
// reuses the previous item and reference, so the rows continuing a missing item are skipped with
// it, and a first row without a name is skipped under an empty reference.
TLoadedConditions TSQLDBManager::LoadConditions(const QString &ownerKey, const QString &modelFlag)
{
    db::Query q(*m_connection,
                QStringLiteral("SELECT ORDERNUM,FIELDNAME,LBRACKET,OPERATOR,RBRACKET,TABLENAME,COMPUTEFIELD,"
                               "CONDITIONLINK,VALUE,TEXT,REMARKS,VALUETYPE FROM SQL_CONDITION "
                               "WHERE BUILDERID = :BUILDERID AND MODELFLAG = :MODELFLAG ORDER BY ORDERNUM"));
    // Both keys are trimmed before matching, as DeleteConditions does.
    q.bind({{QStringLiteral(":BUILDERID"), ownerKey.trimmed()}, {QStringLiteral(":MODELFLAG"), modelFlag.trimmed()}})
        .exec();
    TLoadedConditions loaded;
    meta::TDBField *item = nullptr;
    QString reference;
    while (q.next()) {
        // A row without an item name continues the item of the row before.
        if (!q.text(1).isEmpty()) {
            reference = itemReference(q.text(5), q.text(1));
            // Looked up in the whole model, not in one view; a null result marks the item as gone.
            item = m_structure->Structure->FindField(q.text(5), q.text(1));
        }
        const auto op = operatorFromName(q.text(3));
        const auto link = linkFromName(q.text(7));
        if (!item) {
            loaded.Skipped.append(reference);
            continue;
        }
        if (!op || !link) {
            // The reason names whichever part failed: the operator text when the operator is
            // unknown, otherwise the link text, e.g. "A01.A0101: coLike".
            loaded.Skipped.append(reference + QStringLiteral(": ") + (op ? q.text(7) : q.text(3)));
            continue;
        }
        // Checked only once the row is known to be usable, so a skipped row's text is never
        // checked; a failure here throws and ends the whole load.
        checkStoredCondition(q, *m_structure->Structure);
        // A computed item wraps the found field in a TComputeSQLField holding the stored
        // expression; otherwise the field is used directly.
        auto condition = q.text(6).isEmpty()
            ? std::make_shared<TSQLCondition>(item)
            : std::make_shared<TSQLCondition>(std::make_shared<TComputeSQLField>(q.text(6), item));
        condition->OrderNum = q.value(0).toInt();
        condition->LeftBracket = q.text(2);
        condition->Operator = *op;
        condition->RightBracket = q.text(4);
        condition->Link = *link;
        condition->DisplayValue = q.value(9).toString();
        condition->Value = q.value(8).toString();
        // An unknown VALUETYPE falls back to cvNormal.
        condition->ValueType = valueTypeFromName(q.text(11)).value_or(cvNormal);
        loaded.Conditions.push_back(std::move(condition));
    }
    return loaded;
}

// Runs in one transaction. Each builder field with a table that is not a fixed column is inserted
// with SORTID i + 2 from its builder position, so skipped fields leave gaps: with a fixed column
// at 0 and a plain one at 1, the plain one gets 3.
void TSQLDBManager::SaveListItems(const QString &view, const TSQLBuilder &builder)
{
    db::Transaction transaction(*m_connection);
    db::Query(*m_connection, QStringLiteral("DELETE FROM INFORMATIONLISTITEM WHERE USERNAME = 'admin' "
                                            "AND BUSINESSTYPE = :BUSINESSTYPE AND (FIELDNAME <> 'A0000' "
                                            "AND FIELDNAME <> 'SORTID' AND FIELDNAME <> 'A0160')"))
        .bind(QStringLiteral(":BUSINESSTYPE"), view)
        .exec();
    for (int i = 0; i < builder.FieldCount(); ++i) {
        const meta::TDBField *item = builder.Field(i)->Field();
        // Fixed columns are skipped because the DELETE kept their rows; inserting them again would
        // duplicate them.
        if (!item || !item->Table() || isFixedListColumn(item->FieldName))
            continue;
        // The INSERT names no columns, so it relies on the table's column order being user, table,
        // field, business type, sort id.
        db::Query(*m_connection, QStringLiteral("INSERT INTO INFORMATIONLISTITEM "
                                                "VALUES('admin',:TABLENAME,:FIELDNAME,:BUSINESSTYPE,:SORTID)"))
            .bind({{QStringLiteral(":TABLENAME"), item->Table()->Name},
                   {QStringLiteral(":FIELDNAME"), item->FieldName},
                   {QStringLiteral(":BUSINESSTYPE"), view},
                   {QStringLiteral(":SORTID"), i + 2}})
            .exec();
    }
    transaction.commit();
}

// Writes only RELATIONID, CAPTION and TYPE; ID and ISSYSTEM are not written here, and the ID is
// what DeleteBuilder later matches.
void TSQLDBManager::InsertBuilder(const TSQLBuilder &builder, const QString &relationId, const QString &type)
{
    db::Query(*m_connection,
              QStringLiteral("INSERT INTO SQL_BUILDER(RELATIONID,CAPTION,TYPE) VALUES (:RELATIONID,:CAPTION,:TYPE)"))
        .bind({{QStringLiteral(":RELATIONID"), relationId},
               {QStringLiteral(":CAPTION"), builder.Caption()},
               {QStringLiteral(":TYPE"), type}})
        .exec();
}

// Removes by numeric ID, not RELATIONID; the search's conditions stay until DeleteConditions is
// called with its RELATIONID.
void TSQLDBManager::DeleteBuilder(int id)
{
    db::Query(*m_connection, QStringLiteral("DELETE FROM SQL_BUILDER WHERE ID =:ID"))
        .bind(QStringLiteral(":ID"), id)
        .exec();
}

// FIELDNAME and TABLENAME are empty when the condition has no item or the item has no table.
// COMPUTEFIELD holds an expression only when SQLField is a TComputeSQLField, which is how
// LoadConditions tells the two kinds apart. REMARKS comes from texts(), which may load the
// operator texts on first use.
void TSQLDBManager::SaveCondition(const TSQLCondition &condition, const QString &ownerKey, const QString &modelFlag)
{
    const meta::TDBField *item = condition.Field;
    const auto *compute = dynamic_cast<const TComputeSQLField *>(condition.SQLField.get());
    db::Query(*m_connection,
              QStringLiteral("INSERT INTO SQL_CONDITION(BUILDERID,ORDERNUM,FIELDNAME,TABLENAME,LBRACKET,OPERATOR,"
                             "RBRACKET,CONDITIONLINK,VALUE,TEXT,REMARKS,MODELFLAG,VALUETYPE,COMPUTEFIELD) "
                             "VALUES(:BUILDERID,:ORDERNUM,:FIELDNAME,:TABLENAME,:LBRACKET,:OPERATOR,:RBRACKET,"
                             ":CONDITIONLINK,:VALUE,:TEXT,:REMARKS,:MODELFLAG,:VALUETYPE,:COMPUTEFIELD)"))
        .bind({{QStringLiteral(":BUILDERID"), ownerKey},
               {QStringLiteral(":ORDERNUM"), condition.OrderNum},
               {QStringLiteral(":FIELDNAME"), item ? item->FieldName : QString()},
               {QStringLiteral(":TABLENAME"), item && item->Table() ? item->Table()->Name : QString()},
               {QStringLiteral(":LBRACKET"), condition.LeftBracket},
               {QStringLiteral(":OPERATOR"), operatorName(condition.Operator)},
               {QStringLiteral(":RBRACKET"), condition.RightBracket},
               {QStringLiteral(":CONDITIONLINK"), linkName(condition.Link)},
               {QStringLiteral(":VALUE"), condition.Value},
               {QStringLiteral(":TEXT"), condition.DisplayValue},
               {QStringLiteral(":REMARKS"), condition.GetConditionText(texts())},
               {QStringLiteral(":MODELFLAG"), modelFlag.trimmed()},
               {QStringLiteral(":VALUETYPE"), valueTypeName(condition.ValueType)},
               {QStringLiteral(":COMPUTEFIELD"), compute ? compute->Expression : QString()}})
        .exec();
}

void TSQLDBManager::DeleteConditions(const QString &ownerKey, const QString &modelFlag)
{
    db::Query(*m_connection,
              QStringLiteral("DELETE FROM SQL_CONDITION WHERE BUILDERID = :BUILDERID AND MODELFLAG = :MODELFLAG"))
        .bind({{QStringLiteral(":BUILDERID"), ownerKey.trimmed()}, {QStringLiteral(":MODELFLAG"), modelFlag.trimmed()}})
        .exec();
}

// The bound values shared by InsertMeasure and UpdateMeasure; ISCATEGORY is always "0" here, and
// ISSTATISTIC is added only by InsertMeasure, so an update leaves it as stored.
QVariantMap TSQLDBManager::measureValues(TSQLBuilder &builder, const TMeasure &measure)
{
    const QString statement = builder.GetSQL(false, true, true);
    // The condition is copied into the count statements of drawn reports
    // as it is: it must pass the saved searches' allow-list when stored,
    // as it does again when it is drawn.
    const QString condition = builder.PlainWhereText();
    // A blank condition or a missing structure skips the check; a failing check throws before any
    // measure row is written.
    if (!condition.trimmed().isEmpty() && m_structure && m_structure->Structure)
        meta::CheckStoredExpression(
            condition, QStringLiteral("指标“%1”的条件").arg(measure.MeasureName), *m_structure->Structure);
    return {{QStringLiteral(":MEASUREID"), measure.MeasureId}, {QStringLiteral(":MEASURENAME"), measure.MeasureName},
        {QStringLiteral(":PARENTID"), measure.ParentId}, {QStringLiteral(":REMARKS"), measure.Remarks},
        {QStringLiteral(":CONDITION"), condition}, {QStringLiteral(":DESCRIPTION"), builder.GetConditionText(texts())},
        {QStringLiteral(":SQLTEXT"), statement}, {QStringLiteral(":FROMTABLE"), builder.GetTableList()},
        {QStringLiteral(":ISCATEGORY"), QStringLiteral("0")}, {QStringLiteral(":MAINTABLE"), builder.MainTable()}};
}

// SORTID is computed in the same statement as the current maximum + 1 (1 on an empty table);
// SaveMeasure takes the table lock first, so concurrent new measures wait for each other.
void TSQLDBManager::InsertMeasure(TSQLBuilder &builder, const TMeasure &measure)
{
    QVariantMap values = measureValues(builder, measure);
    values.insert(QStringLiteral(":ISSTATISTIC"), QStringLiteral("0"));
    db::Query(*m_connection,
        QStringLiteral("INSERT INTO T_MANAGER_MEASURE(MEASUREID,MEASURENAME,PARENTID,REMARKS,CONDITION,"
                       "DESCRIPTION,SQLTEXT,FROMTABLE,ISCATEGORY,MAINTABLE,ISSTATISTIC,SORTID) SELECT "
                       ":MEASUREID,:MEASURENAME,:PARENTID,:REMARKS,:CONDITION,:DESCRIPTION,:SQLTEXT,"
                       ":FROMTABLE,:ISCATEGORY,:MAINTABLE,:ISSTATISTIC,COALESCE(MAX(SORTID),0)+1 "
                       "FROM T_MANAGER_MEASURE"))
        .bind(values)
        .exec();
}

// Matches on both MEASUREID and PARENTID, so a measure whose ParentId differs from the stored one
// updates no row.
void TSQLDBManager::UpdateMeasure(TSQLBuilder &builder, const TMeasure &measure)
{
    db::Query(*m_connection,
              QStringLiteral("UPDATE T_MANAGER_MEASURE SET MEASURENAME=:MEASURENAME,REMARKS=:REMARKS,"
                             "CONDITION=:CONDITION,DESCRIPTION=:DESCRIPTION,SQLTEXT=:SQLTEXT,FROMTABLE=:FROMTABLE,"
                             "ISCATEGORY=:ISCATEGORY,MAINTABLE=:MAINTABLE where MEASUREID=:MEASUREID "
                             "and PARENTID=:PARENTID"))
        .bind(measureValues(builder, measure))
        .exec();
}

// The LEFT JOIN adds no selected column; DISTINCT folds the one row per condition back into one
// row per search. The order is set afterwards in memory, by ID.
std::vector<TSavedSearch> TSQLDBManager::SavedSearches(const QString &type)
{
    db::Query q(*m_connection,
                QStringLiteral("SELECT DISTINCT A.ID AS ID,A.RELATIONID AS RELATIONID,A.CAPTION AS CAPTION,"
                               "A.ISSYSTEM, CASE A.ISSYSTEM  WHEN 1 THEN '系统定义' ELSE '自定义' END AS "
                               "CUNDITIONTYPE FROM SQL_BUILDER A LEFT JOIN SQL_CONDITION B ON "
                               "A.RELATIONID = B.BUILDERID WHERE A.TYPE = :TYPE"));
    q.bind(QStringLiteral(":TYPE"), type).exec();
    std::vector<TSavedSearch> searches;
    while (q.next())
        searches.push_back({q.value(0).toInt(), q.text(1), q.text(2), q.value(3).toInt() == 1});
    std::ranges::sort(searches, {}, &TSavedSearch::Id);
    return searches;
}

// The saving time "yyyymmddhhmmss", or, when a search already has that key
// (two saves in one second), the numeric maximum + 1. The caller holds the
// lock on SQL_BUILDER.
QString TSQLDBManager::unusedRelationId()
{
    // taken is true when the scalar query yields a valid value, that is, when either the builders
    // or a search's conditions already use the key.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    const bool taken = m_connection
                           ->scalar(QStringLiteral("SELECT 1 FROM SQL_BUILDER WHERE RELATIONID = :ID UNION ALL "
                                                   "SELECT 1 FROM SQL_CONDITION WHERE BUILDERID = :ID "
                                                   "AND MODELFLAG = 'SEARCH'"),
                                    {{QStringLiteral(":ID"), now}})
                           .isValid();
    return taken ? NewRelationId() : now;
}

// Numbers conditions 1..n by position before each is written; the builder is const, but its
// conditions are reached through pointers, so the new OrderNum stays visible in the builder
// afterwards.
void TSQLDBManager::saveConditions(const TSQLBuilder &builder, const QString &ownerKey, const QString &modelFlag)
{
    for (int i = 0; i < builder.ConditionCount(); ++i) {
        // Stored in list order whatever their numbers were while edited.
        builder.Condition(i)->OrderNum = i + 1;
        SaveCondition(*builder.Condition(i), ownerKey, modelFlag);
    }
}

// An existing search is deleted and written again under the same RELATIONID but with a new ID; a
// new search gets a time-based key. The lock comes first, so no other save can pick the same key
// between the check in unusedRelationId and the insert.
QString TSQLDBManager::SaveSearch(const TSQLBuilder &builder, const QString &type,
                                  const std::optional<TSavedSearch> &existing)
{
    db::Transaction transaction(*m_connection);
    m_connection->exec(QStringLiteral("LOCK TABLE SQL_BUILDER IN SHARE ROW EXCLUSIVE MODE"));
    QString relationId;
    if (existing) {
        relationId = existing->RelationId;
        DeleteBuilder(existing->Id);
        DeleteConditions(relationId, kSearchFlag);
    } else {
        relationId = unusedRelationId();
    }
    InsertBuilder(builder, relationId, type);
    saveConditions(builder, relationId, kSearchFlag);
    transaction.commit();
    return relationId;
}

// Removes the builder row and its SEARCH conditions in one transaction, so neither is left without
// the other.
void TSQLDBManager::DeleteSearch(const TSavedSearch &search)
{
    db::Transaction transaction(*m_connection);
    DeleteBuilder(search.Id);
    DeleteConditions(search.RelationId, kSearchFlag);
    transaction.commit();
}

// Works on a copy, so the caller's measure keeps its empty MeasureId; the new id is returned
// instead.
QString TSQLDBManager::SaveMeasure(TSQLBuilder &builder, const TMeasure &measure)
{
    db::Transaction transaction(*m_connection);
    TMeasure saved = measure;
    if (saved.MeasureId.isEmpty()) {
        // The next SORTID is taken under the lock.
        m_connection->exec(QStringLiteral("LOCK TABLE T_MANAGER_MEASURE IN SHARE ROW EXCLUSIVE MODE"));
        // An upper-case GUID without braces; the conditions are written under it as BUILDERID and
        // the measure row as MEASUREID.
        saved.MeasureId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        saveConditions(builder, saved.MeasureId, kMeasureFlag);
        InsertMeasure(builder, saved);
    } else {
        // The update runs first, so if measureValues' check throws, no old condition has been
        // deleted yet.
        UpdateMeasure(builder, saved);
        DeleteConditions(saved.MeasureId, kMeasureFlag);
        saveConditions(builder, saved.MeasureId, kMeasureFlag);
    }
    transaction.commit();
    return saved.MeasureId;
}

} // namespace query
