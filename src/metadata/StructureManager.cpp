/*
 * Reads the metadata model from the OS_* tables into a TOpenStructure and writes changes back,
 * both as DDL on the record-set tables and as rows in OS_TABLE, OS_FIELD, OS_TABLELINK, OS_LOOKUP
 * and the OS_CUSTOM_* tables. Loading checks every stored name and computed expression through
 * StoredText before the model is returned. The write methods that build DDL check the names they
 * concatenate and run their statements inside one db::Transaction. Most of them change the
 * in-memory model only after commit, so a thrown error leaves the model as it was. Schema changes
 * that touch columns are wrapped in ViewsRebuilt, and the manager reaches the model through a
 * plain pointer.
 */
#include "metadata/StructureManager.h"

#include "metadata/JoinGraph.h"
#include "metadata/StoredText.h"
#include "platform/Database.h"
#include "platform/SqlName.h"


namespace meta {

namespace {

// Flags are stored as integers but read as text: any non-zero integer and
// "True" are true; an empty flag reads as 0.
bool flag(const db::Query &query, int column)
{
    // Comparison with "true" and "false" ignores case. "2" and "-1" read as true and "0" as false,
    // while text such as "yes" throws db::Error rather than defaulting.
    const QString text = query.text(column);
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.isEmpty() || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw db::Error(QStringLiteral("标志值“%1”无法识别").arg(text));
    return value != 0;
}

// A number column, or the fallback when it is empty.
int number(const db::Query &query, int column, int fallback)
{
    // An empty column gives fallback. Non-integer text such as "1.5" throws db::Error.
    const QString text = query.text(column);
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw db::Error(QStringLiteral("数值“%1”无法识别").arg(text));
    return value;
}

// Flags are written back as 0 or 1, which flag() reads again as false and true.
int bit(bool value) { return value ? 1 : 0; }

// The foreign key every new record set of a business gets: the item name, its varchar length, and
// the main set that holds the same item.
struct KeyOf {
    QString field;
    int size;
    QString mainTable;
};

KeyOf keyOfBusiness(const QString &businessType)
{
    // Business "D" keys on D0107 of length 70 under D01. Every other business type, known or not,
    // falls back to A0000 of length 50 under A01.
    if (sameName(businessType, u"D"))
        return {QStringLiteral("D0107"), 70, QStringLiteral("D01")};
    return {QStringLiteral("A0000"), 50, QStringLiteral("A01")};
}

// The views over the record sets freeze their column lists, so they are
// dropped before a schema change and made again after it.
class ViewsRebuilt {
public:
    // Constructing drops the views at once. Each caller therefore creates it after its
    // db::Transaction and before the schema statement.
    explicit ViewsRebuilt(db::Connection &connection) : m_connection(connection)
    {
        m_connection.exec(QStringLiteral("SELECT tessaly_drop_views()"));
    }
    // Must be called after the last schema statement and before commit. The destructor does
    // nothing, so skipping this call leaves the views dropped.
    void done() { m_connection.exec(QStringLiteral("SELECT tessaly_create_views()")); }

private:
    db::Connection &m_connection;
};

} // namespace

QString ColumnTypeOf(const TDBField &field)
{
    // Only the integer and floating types get their own column types. Strings, dates and booleans
    // all become varchar columns of FieldSize, so a date item of size 8 is CHARACTER VARYING(8).
    switch (field.FieldType) {
    case dbftInt:
        return QStringLiteral("INTEGER");
    case dbftDouble:
        return QStringLiteral("NUMERIC(12,2)");
    case dbftString:
    case dbftDate:
    case dbftBool:
        break;
    }
    return QStringLiteral("CHARACTER VARYING(%1)").arg(field.FieldSize);
}

TStructureDBManager::TStructureDBManager(db::Connection &connection, TOpenStructure *structure)
    : m_connection(&connection), m_structure(structure)
{
}

// Stricter than CheckStoredName. Beyond db::IsPlainName, it asks the server's pg_get_keywords
// whether the lower-cased name is a keyword of any category but unreserved ('U'). So "TABLE" or
// "USER" is refused while unreserved keywords pass. Errors are db::Error, not TStoredTextError.
void TStructureDBManager::CheckName(const QString &name, const QString &what)
{
    if (!db::IsPlainName(name))
        throw db::Error(QStringLiteral("%1“%2”不合法：只能由字母开头，包含字母、数字和下划线").arg(what, name));
    const bool reserved = m_connection
                              ->scalar(QStringLiteral("SELECT 1 FROM pg_get_keywords() "
                                                      "WHERE word = lower(:word) AND catcode <> 'U'"),
                                       {{QStringLiteral(":word"), name}})
                              .isValid();
    if (reserved)
        throw db::Error(QStringLiteral("%1“%2”是数据库保留字，不能使用").arg(what, name));
}

// Builds a fresh model in dependency order: businesses, tables, fields, the check of computed
// expressions, then links and lookups, each step finding what the earlier ones added. Rows naming
// an unknown business, table or field are skipped. A name or expression that fails its check, or
// an unreadable flag or number, throws and no model is returned. The manager then points at the
// returned model, so the caller must keep it alive while it uses this manager.
std::unique_ptr<TOpenStructure> TStructureDBManager::LoadStructure()
{
    db::Connection &c = *m_connection;
    auto model = std::make_unique<TOpenStructure>();

    // Only businesses with notusedbyadmin=0 are loaded, so the tables and items of the others are
    // later skipped as unknown.
    db::Query businesses(c, QStringLiteral("SELECT BUSINESSTYPE,CAPTION,REMARKS,ORDERNUM,iscodegroup "
                                           "FROM OS_BUSINESS where notusedbyadmin=0 order by ordernum"));
    businesses.exec();
    while (businesses.next()) {
        auto business = std::make_unique<TBusiness>();
        business->BusinessType = businesses.text(0);
        business->Caption = businesses.text(1);
        business->OrderNum = number(businesses, 3, 0);
        business->Remarks = businesses.value(2).toString();
        business->IsCodeGroup = flag(businesses, 4);
        model->AddBusiness(std::move(business));
    }

    db::Query tables(c, QStringLiteral("SELECT BUSINESSTYPE,NAME,CAPTION,REMARKS,ISMAINTABLE,NOTUSEDBYADMIN,ORDERNUM,"
                                       "OWNERTYPE,ISSINGLERECORD FROM OS_TABLE order by ordernum"));
    tables.exec();
    while (tables.next()) {
        TBusiness *business = model->FindBusiness(tables.text(0));
        if (!business)
            continue;
        auto table = std::make_unique<TDBTable>();
        table->Name = tables.text(1);
        // A name refused here throws and ends the whole load, not just this row.
        CheckStoredName(table->Name, QStringLiteral("信息集名称"));
        table->Caption = tables.text(2);
        // An unknown owner type name becomes otCorvane rather than throwing.
        table->OwnerType = ownerTypeFromName(tables.text(7)).value_or(otCorvane);
        table->IsSingleRecord = flag(tables, 8);
        table->OrderNum = number(tables, 6, 0);
        table->IsMainTable = flag(tables, 4);
        table->Remarks = tables.text(3);
        business->AddTable(std::move(table));
    }

    db::Query fields(c, QStringLiteral("SELECT TABLENAME,FIELDNAME,CAPTION,FIELDSIZE,FIELDTYPE,ISKEY,NOTUSEDBYADMIN,"
                                       "ISNULLABLE,ISSTATREQUIRED,ISSYSTEMMANAGED,OWNERTYPE,REMARKS, ORDERNUM,computesql "
                                       "FROM OS_FIELD  order by TABLENAME,ordernum"));
    fields.exec();
    TDBTable *current = nullptr;
    QString currentName;
    bool first = true;
    // Expressions may name items of sets read later, so they are checked
    // once every item is known.
    std::vector<const TComputeDBField *> computed;
    while (fields.next()) {
        const QString tableName = fields.text(0);
        // Rows arrive sorted by TABLENAME, so the set is looked up once per run of equal names.
        // first forces the lookup on the first row even when its name is empty, which would
        // otherwise equal the empty currentName.
        if (first || tableName != currentName) {
            current = model->FindTable(tableName);
            currentName = tableName;
            first = false;
        }
        // Items of sets not in the model, such as those of skipped businesses, are dropped.
        if (!current)
            continue;
        const QString compute = fields.text(13);
        std::unique_ptr<TDBField> field;
        if (compute.isEmpty()) {
            field = std::make_unique<TDBField>();
        } else {
            auto computedField = std::make_unique<TComputeDBField>();
            computedField->ComputeSQL = compute;
            // The raw pointer stays valid after the unique_ptr moves into the table, because the
            // object itself does not move.
            computed.push_back(computedField.get());
            field = std::move(computedField);
        }
        field->FieldName = fields.text(1);
        CheckStoredName(field->FieldName, QStringLiteral("信息项名称"));
        field->Caption = fields.text(2);
        field->OwnerType = ownerTypeFromName(fields.text(10)).value_or(otCorvane);
        field->Remarks = fields.text(11);
        field->NotUsedByAdmin = flag(fields, 6);
        field->IsNullable = flag(fields, 7);
        field->IsKey = flag(fields, 5);
        field->IsSystemManaged = flag(fields, 9);
        field->IsStatRequired = flag(fields, 8);
        field->FieldSize = number(fields, 3, 0);
        // An unknown field type name becomes dbftString rather than throwing.
        field->FieldType = fieldTypeFromName(fields.text(4)).value_or(dbftString);
        field->OrderNum = number(fields, 12, 0);
        current->AddField(std::move(field));
    }

    // Runs only after the loop, so an expression may name any item in the model whatever its set's
    // place in the sort order. The first bad expression throws.
    for (const TComputeDBField *field : computed)
        CheckStoredExpression(field->ComputeSQL, QStringLiteral("计算项%1的表达式").arg(field->FieldName), *model);

    db::Query links(c, QStringLiteral("SELECT FROMTABLE,FROMFIELD,TOTABLE,TOFIELD,LINKTYPE,ORDERNUM,REMARKS "
                                      "FROM OS_TABLELINK"));
    links.exec();
    while (links.next()) {
        // All four names are checked, even for rows AddLink will then skip.
        for (int column = 0; column < 4; ++column)
            CheckStoredName(links.text(column), QStringLiteral("关联的名称"));
        // A row naming a missing table or field is skipped by AddLink.
        model->AddLink(TTableLink::Between(model->FindField(links.text(0), links.text(1)),
                                           model->FindField(links.text(2), links.text(3))));
    }

    db::Query lookups(c, QStringLiteral("SELECT SOURCETABLE,SOURCEFIELD,FROMTABLE,FROMFIELD,DISPLAYFIELD,"
                                        "ParentFieldName,REMARKS FROM OS_LOOKUP"));
    lookups.exec();
    while (lookups.next()) {
        TDBField *field = model->FindField(lookups.text(0), lookups.text(1));
        // A lookup whose source item is unknown, or whose source set name is empty, is ignored
        // before its names are checked. An empty parent name means no parent field.
        if (!field || lookups.text(0).isEmpty())
            continue;
        for (int column : {2, 3, 4})
            CheckStoredName(lookups.text(column), QStringLiteral("代码关联的名称"));
        if (!lookups.text(5).isEmpty())
            CheckStoredName(lookups.text(5), QStringLiteral("代码关联的名称"));
        auto lookup = std::make_unique<TLookupInfo>();
        lookup->DisplayField = lookups.text(4);
        lookup->FromTable = lookups.text(2);
        lookup->FromField = lookups.text(3);
        if (!lookups.text(5).isEmpty())
            lookup->ParentField = lookups.text(5);
        // A later row for the same source item replaces the earlier lookup.
        field->LookupInfo = std::move(lookup);
    }

    m_structure = model.get();
    return model;
}

// With withColumn the column is first added to the physical table; then the OS_Field row and the
// lookup rows are written. CreateTable passes false because its CREATE TABLE already made the key
// column. The caller supplies the transaction and has checked the names concatenated into the
// ALTER.
void TStructureDBManager::insertField(const QString &tableName, const TDBField &field, bool withColumn)
{
    db::Connection &c = *m_connection;
    if (withColumn) {
        const QString type = ColumnTypeOf(field);
        // A floating-point key item never becomes a primary key; any other key item added with its
        // column does.
        const bool primaryKey = field.IsKey && field.FieldType != dbftDouble;
        c.exec(QStringLiteral("Alter TABLE ") + tableName + QStringLiteral(" Add ") + field.FieldName
               + QLatin1Char(' ') + type + (primaryKey ? QStringLiteral(" PRIMARY KEY ") : QStringLiteral(" ")));
    }
    db::Query(c, QStringLiteral("insert into OS_Field(TABLENAME,FIELDNAME,CAPTION,REMARKS,FIELDSIZE,"
                                "FIELDTYPE,ISKEY,ISNULLABLE,OWNERTYPE,ORDERNUM,NOTUSEDBYADMIN,"
                                "ISSYSTEMMANAGED,ISSTATREQUIRED,COMPUTESQL) values ("
                                ":TABLENAME,:FIELDNAME,:CAPTION,:REMARKS,:FIELDSIZE,:FIELDTYPE,:ISKEY,"
                                ":ISNULLABLE,:OWNERTYPE,:ORDERNUM,:NOTUSEDBYADMIN,:ISSYSTEMMANAGED,"
                                ":ISSTATREQUIRED,:COMPUTESQL)"))
        .bind({{QStringLiteral(":TABLENAME"), tableName},
               {QStringLiteral(":FIELDNAME"), field.FieldName},
               {QStringLiteral(":CAPTION"), field.Caption},
               {QStringLiteral(":REMARKS"), field.Remarks},
               {QStringLiteral(":FIELDSIZE"), field.FieldSize},
               {QStringLiteral(":FIELDTYPE"), fieldTypeName(field.FieldType)},
               {QStringLiteral(":ISKEY"), bit(field.IsKey)},
               {QStringLiteral(":ISNULLABLE"), bit(field.IsNullable)},
               {QStringLiteral(":OWNERTYPE"), ownerTypeName(field.OwnerType)},
               {QStringLiteral(":ORDERNUM"), field.OrderNum},
               {QStringLiteral(":NOTUSEDBYADMIN"), bit(field.NotUsedByAdmin)},
               {QStringLiteral(":ISSYSTEMMANAGED"), bit(field.IsSystemManaged)},
               {QStringLiteral(":ISSTATREQUIRED"), bit(field.IsStatRequired)},
               {QStringLiteral(":COMPUTESQL"), QString()}})
        .exec();
    saveLookupRows(tableName, field);
}

// Deletes the item's OS_LOOKUP rows and, when LookupInfo is set, inserts one new row with
// upper-cased names. Saving an item without LookupInfo therefore removes its lookup.
void TStructureDBManager::saveLookupRows(const QString &tableName, const TDBField &field)
{
    db::Connection &c = *m_connection;
    db::Query(c, QStringLiteral("delete from os_lookup where sourcetable=:table and sourcefield=:field"))
        .bind(QStringLiteral(":table"), tableName)
        .bind(QStringLiteral(":field"), field.FieldName)
        .exec();
    if (!field.LookupInfo)
        return;
    db::Query(c, QStringLiteral("INSERT INTO OS_LOOKUP(SOURCETABLE,SOURCEFIELD,FROMTABLE,FROMFIELD,DISPLAYFIELD,REMARKS) "
                                "values (:SOURCETABLE,:SOURCEFIELD,:FROMTABLE,:FROMFIELD,:DISPLAYFIELD,:REMARKS) "))
        .bind({{QStringLiteral(":SOURCETABLE"), upperName(tableName)},
               {QStringLiteral(":SOURCEFIELD"), upperName(field.FieldName)},
               {QStringLiteral(":FROMTABLE"), upperName(field.LookupInfo->FromTable)},
               {QStringLiteral(":FROMFIELD"), upperName(field.LookupInfo->FromField)},
               {QStringLiteral(":DISPLAYFIELD"), upperName(field.LookupInfo->DisplayField)},
               {QStringLiteral(":REMARKS"), QString()}})
        .exec();
}

// Adds a record set keyed to its business. For business "D" the new table gets D0107 CHARACTER
// VARYING(70), an OS_Field row for it, and an ltLeftJoin OS_TableLink row from D01.D0107 to it.
// The business and its main key must be in the model; if either is missing the call throws before
// anything is written.
TDBTable *TStructureDBManager::CreateTable(std::unique_ptr<TDBTable> table, const QString &businessType)
{
    table->Name = upperName(table->Name);
    CheckName(table->Name, QStringLiteral("信息集名"));
    TBusiness *business = m_structure ? m_structure->FindBusiness(businessType) : nullptr;
    if (!business)
        throw db::Error(QStringLiteral("业务类型“%1”不存在").arg(businessType));
    const KeyOf key = keyOfBusiness(businessType);
    TDBField *mainKey = m_structure->FindField(key.mainTable, key.field);
    if (!mainKey)
        throw db::Error(QStringLiteral("主信息集%1没有%2").arg(key.mainTable, key.field));

    auto keyField = std::make_unique<TDBField>();
    keyField->FieldName = key.field;
    keyField->Caption = QStringLiteral("外键");
    keyField->OwnerType = table->OwnerType;
    keyField->FieldType = dbftString;
    keyField->IsNullable = false;
    keyField->IsKey = true;
    keyField->FieldSize = key.size;
    keyField->IsSystemManaged = true;
    keyField->OrderNum = 0;

    db::Connection &c = *m_connection;
    // Table creation and the three metadata rows commit together. The model gets the table, key
    // and link only after commit, so a failure leaves it unchanged.
    db::Transaction transaction(c);
    c.exec(QStringLiteral("CREATE TABLE ") + table->Name + QStringLiteral(" (") + key.field
           + QStringLiteral(" CHARACTER VARYING(%1) )").arg(key.size));
    db::Query(c, QStringLiteral("insert into OS_Table(NAME,CAPTION,REMARKS,OWNERTYPE,ISMAINTABLE,BUSINESSTYPE,ORDERNUM ,"
                                "isSingleRecord,NOTUSEDBYADMIN) values (:NAME,:CAPTION,:REMARKS,:OWNERTYPE,:ISMAINTABLE,"
                                ":BUSINESSTYPE,:ORDERNUM,:isSingleRecord,:NOTUSEDBYADMIN)"))
        .bind({{QStringLiteral(":NAME"), table->Name},
               {QStringLiteral(":CAPTION"), table->Caption},
               {QStringLiteral(":REMARKS"), table->Remarks},
               {QStringLiteral(":OWNERTYPE"), ownerTypeName(table->OwnerType)},
               {QStringLiteral(":ISMAINTABLE"), bit(table->IsMainTable)},
               {QStringLiteral(":BUSINESSTYPE"), business->BusinessType},
               {QStringLiteral(":ORDERNUM"), table->OrderNum},
               {QStringLiteral(":isSingleRecord"), bit(table->IsSingleRecord)},
               {QStringLiteral(":NOTUSEDBYADMIN"), 0}})
        .exec();
    // withColumn is false because CREATE TABLE above already made the column.
    insertField(table->Name, *keyField, false);
    db::Query(c, QStringLiteral("insert into OS_TableLink(fromTable,fromField,toTable,toField,linkType,orderNum) "
                                "values (:fromTable,:fromField,:toTable,:toField,:linkType,:orderNum)"))
        .bind({{QStringLiteral(":fromTable"), mainKey->Table()->Name},
               {QStringLiteral(":fromField"), mainKey->FieldName},
               {QStringLiteral(":toTable"), table->Name},
               {QStringLiteral(":toField"), key.field},
               {QStringLiteral(":linkType"), QStringLiteral("ltLeftJoin")},
               {QStringLiteral(":orderNum"), 0}})
        .exec();
    transaction.commit();

    TDBField *newKey = table->AddField(std::move(keyField));
    TDBTable *added = business->AddTable(std::move(table));
    // newKey, returned by AddField, stays valid after the table moves into the business, so it can
    // serve as the link's far end.
    m_structure->AddLink(TTableLink::Between(mainKey, newKey));
    return added;
}

// Writes only the OS_TABLE row, always with NOTUSEDBYADMIN 0, and also upper-cases the name in the
// model. No table statement runs and no transaction is opened.
TDBTable *TStructureDBManager::UpdateTable(TDBTable *table)
{
    table->Name = upperName(table->Name);
    db::Query(*m_connection,
              QStringLiteral("update OS_TABLE set CAPTION=:CAPTION,REMARKS=:REMARKS,NOTUSEDBYADMIN=:NOTUSEDBYADMIN,"
                             "OWNERTYPE=:OWNERTYPE,issinglerecord=:single,ORDERNUM=:ORDERNUM where NAME=:NAME"))
        .bind({{QStringLiteral(":CAPTION"), table->Caption},
               {QStringLiteral(":REMARKS"), table->Remarks},
               {QStringLiteral(":NOTUSEDBYADMIN"), 0},
               {QStringLiteral(":OWNERTYPE"), ownerTypeName(table->OwnerType)},
               {QStringLiteral(":single"), bit(table->IsSingleRecord)},
               {QStringLiteral(":ORDERNUM"), table->OrderNum},
               {QStringLiteral(":NAME"), table->Name}})
        .exec();
    return table;
}

// Before any statement runs, refuses a name that fails CheckName, then an unknown table, then an
// item name already in it. The table name is checked too, because insertField concatenates it into
// ALTER TABLE.
TDBField *TStructureDBManager::AddField(const QString &tableName, std::unique_ptr<TDBField> field, bool withColumn)
{
    field->FieldName = upperName(field->FieldName);
    CheckName(field->FieldName, QStringLiteral("信息项名"));
    TDBTable *table = m_structure ? m_structure->FindTable(tableName) : nullptr;
    if (!table)
        throw db::Error(QStringLiteral("信息集“%1”不存在").arg(tableName));
    if (table->FindField(field->FieldName))
        throw db::Error(QStringLiteral("信息项“%1”已存在").arg(field->FieldName));
    CheckName(table->Name, QStringLiteral("信息集名"));

    db::Connection &c = *m_connection;
    db::Transaction transaction(c);
    // Views are dropped before the column is added and made again after it, all before commit.
    ViewsRebuilt views(c);
    insertField(table->Name, *field, withColumn);
    views.done();
    transaction.commit();
    // The model gains the item only after commit.
    return table->AddField(std::move(field));
}

// Rewrites the OS_FIELD row and the lookup rows in one transaction. The physical column is not
// altered, so a changed type or size changes only the stored description.
TDBField *TStructureDBManager::UpdateField(TDBField *field)
{
    field->FieldName = upperName(field->FieldName);
    // The table name comes from the item's owning set and is bound, not concatenated, so it is not
    // checked here.
    const QString tableName = field->Table()->Name;
    db::Connection &c = *m_connection;
    db::Transaction transaction(c);
    db::Query(c, QStringLiteral("update OS_FIELD set ORDERNUM=:ORDERNUM,REMARKS=:REMARKS,CAPTION=:CAPTION,"
                                "FIELDTYPE=:FIELDTYPE,FIELDSIZE=:FIELDSIZE,NOTUSEDBYADMIN=:NOTUSEDBYADMIN,"
                                "isstatrequired=:required,isnullable=:nullable where (TABLENAME=:TABLENAME) and "
                                "(FIELDNAME=:FIELDNAME)"))
        .bind({{QStringLiteral(":ORDERNUM"), field->OrderNum},
               {QStringLiteral(":REMARKS"), field->Remarks},
               {QStringLiteral(":CAPTION"), field->Caption},
               {QStringLiteral(":FIELDTYPE"), fieldTypeName(field->FieldType)},
               {QStringLiteral(":FIELDSIZE"), field->FieldSize},
               {QStringLiteral(":NOTUSEDBYADMIN"), bit(field->NotUsedByAdmin)},
               {QStringLiteral(":required"), bit(field->IsStatRequired)},
               {QStringLiteral(":nullable"), bit(field->IsNullable)},
               {QStringLiteral(":TABLENAME"), tableName},
               {QStringLiteral(":FIELDNAME"), field->FieldName}})
        .exec();
    saveLookupRows(tableName, *field);
    transaction.commit();
    return field;
}

void TStructureDBManager::SaveLookup(TDBField *field)
{
    db::Transaction transaction(*m_connection);
    saveLookupRows(field->Table()->Name, *field);
    transaction.commit();
}

// Drops the column first, then its OS_FIELD, link, lookup and custom-view rows, all in one
// transaction with the views rebuilt around them. The model is not changed here.
void TStructureDBManager::DeleteField(TDBField *field)
{
    const QString table = upperName(field->Table()->Name);
    const QString name = upperName(field->FieldName);
    CheckName(table, QStringLiteral("信息集名"));
    CheckName(name, QStringLiteral("信息项名"));
    // One map binds both placeholders for all four deletes.
    const QVariantMap names{{QStringLiteral(":table"), table}, {QStringLiteral(":field"), name}};
    db::Connection &c = *m_connection;
    db::Transaction transaction(c);
    ViewsRebuilt views(c);
    c.exec(QStringLiteral("alter table ") + table + QStringLiteral(" drop column ") + name);
    for (const char *sql : {"delete from os_field where fieldname=:field and tablename=:table",
                            "delete from os_tablelink where (fromtable=:table and fromfield=:field) "
                            "or (totable=:table and tofield=:field)",
                            "delete from os_lookup where sourcetable=:table and sourcefield=:field",
                            "delete from os_custom_field where fieldname=:field and tablename=:table"})
        db::Query(c, QLatin1String(sql)).bind(names).exec();
    views.done();
    transaction.commit();
}

// Removes every metadata row that names the set, then drops the table itself, with the views
// rebuilt around the whole change. The model is not changed here.
void TStructureDBManager::DropTable(TDBTable *table)
{
    const QString name = upperName(table->Name);
    CheckName(name, QStringLiteral("信息集名"));
    const QVariantMap names{{QStringLiteral(":table"), name}};
    db::Connection &c = *m_connection;
    db::Transaction transaction(c);
    ViewsRebuilt views(c);
    for (const char *sql : {"delete from os_custom_field where tablename=:table",
                            "delete from os_custom_table where tablename=:table", "delete from os_table where name=:table",
                            "delete from os_field where tablename=:table",
                            "delete from os_tablelink where fromtable=:table or totable=:table",
                            "delete from os_lookup where sourcetable=:table"})
        db::Query(c, QLatin1String(sql)).bind(names).exec();
    c.exec(QStringLiteral("drop table ") + name + QLatin1Char(' '));
    views.done();
    transaction.commit();
}

// Every code table gets this fixed layout with CODE as primary key. The name is concatenated, so
// callers check it first.
QString CodeTableDdl(const QString &table)
{
    return QStringLiteral("CREATE TABLE ") + table
        + QStringLiteral(" (CODE CHARACTER VARYING(8) NOT NULL,"
                            "CODE_NAME CHARACTER VARYING(80),"
                            "CODE_ABR1 CHARACTER VARYING(60),"
                            "CODE_ABR2 CHARACTER VARYING(60),"
                            "CODE_LEVEL DOUBLE PRECISION,"
                            "CODE_LEAF CHARACTER VARYING(1),"
                            "SUP_CODE CHARACTER VARYING(8),"
                            "ININO DOUBLE PRECISION,"
                            "CODE_ASSIST CHARACTER VARYING(10),"
                            "INVALID CHARACTER VARYING(2),"
                            "CODE_ANAME CHARACTER VARYING(100),"
                            "CODE_BSPELLING CHARACTER VARYING(50),"
                            "CODE_SPELLING CHARACTER VARYING(100),"
                            "START_DATE CHARACTER VARYING(8),"
                            "STOP_DATE CHARACTER VARYING(8),PRIMARY KEY(CODE))");
}

// Creates the table with CodeTableDdl's layout, its OS_TABLE row, and OS_FIELD rows copied from
// those stored for GB10301 with TABLENAME replaced. No key item or link is made. The TDBTable
// added to the business gets no items from this method.
TDBTable *TStructureDBManager::CreateCodeTable(std::unique_ptr<TDBTable> table, const QString &businessType)
{
    table->Name = upperName(table->Name);
    CheckName(table->Name, QStringLiteral("代码表名"));
    TBusiness *business = m_structure ? m_structure->FindBusiness(businessType) : nullptr;
    if (!business)
        throw db::Error(QStringLiteral("业务类型“%1”不存在").arg(businessType));
    db::Connection &c = *m_connection;
    db::Transaction transaction(c);
    c.exec(CodeTableDdl(table->Name));
    db::Query(c, QStringLiteral(" INSERT INTO OS_TABLE (NAME,CAPTION,REMARKS,OWNERTYPE,ISMAINTABLE, NOTUSEDBYADMIN,"
                                "BUSINESSTYPE,ORDERNUM ,isSingleRecord) values  (:NAME,:CAPTION,:REMARKS,:OWNERTYPE,"
                                ":ISMAINTABLE,:NOTUSEDBYADMIN, :BUSINESSTYPE,:ORDERNUM,:isSingleRecord);"))
        .bind({{QStringLiteral(":NAME"), table->Name},
               {QStringLiteral(":CAPTION"), table->Caption},
               {QStringLiteral(":REMARKS"), table->Remarks},
               {QStringLiteral(":OWNERTYPE"), ownerTypeName(table->OwnerType)},
               {QStringLiteral(":ISMAINTABLE"), bit(table->IsMainTable)},
               {QStringLiteral(":NOTUSEDBYADMIN"), bit(table->NotUsedByAdmin)},
               {QStringLiteral(":BUSINESSTYPE"), business->BusinessType},
               {QStringLiteral(":ORDERNUM"), table->OrderNum},
               {QStringLiteral(":isSingleRecord"), bit(table->IsSingleRecord)}})
        .exec();
    // The source table name is written into the statement; only the new name is bound.
    db::Query(c, QStringLiteral("INSERT INTO OS_FIELD (TABLENAME,FIELDNAME,CAPTION,FIELDSIZE,FIELDTYPE,ISKEY,"
                                "NOTUSEDBYADMIN,ISNULLABLE,ISSTATREQUIRED,ISSYSTEMMANAGED,OWNERTYPE,REMARKS,ORDERNUM) "
                                "SELECT :NAME,FIELDNAME,CAPTION,FIELDSIZE,FIELDTYPE,ISKEY,NOTUSEDBYADMIN,ISNULLABLE,"
                                "ISSTATREQUIRED,ISSYSTEMMANAGED,OWNERTYPE,REMARKS,ORDERNUM FROM OS_FIELD "
                                " WHERE TABLENAME='GB10301' "))
        .bind(QStringLiteral(":NAME"), table->Name)
        .exec();
    transaction.commit();
    return business->AddTable(std::move(table));
}

// Changes only caption and remarks of the OS_TABLE row, outside any transaction.
void TStructureDBManager::UpdateCodeTable(TDBTable *table)
{
    db::Query(*m_connection, QStringLiteral("UPDATE OS_TABLE SET CAPTION=:CAPTION, REMARKS=:REMARKS WHERE NAME=:NAME "))
        .bind({{QStringLiteral(":CAPTION"), table->Caption},
               {QStringLiteral(":REMARKS"), table->Remarks},
               {QStringLiteral(":NAME"), upperName(table->Name)}})
        .exec();
}

// The table name is concatenated and so checked; the code is bound, and a code not in the table
// deletes no row.
void TStructureDBManager::DeleteCode(const QString &codeTable, const QString &code)
{
    CheckName(codeTable, QStringLiteral("代码表名"));
    db::Query(*m_connection, QStringLiteral("delete from ") + codeTable + QStringLiteral(" where code = :code"))
        .bind(QStringLiteral(":code"), code)
        .exec();
}

// Writes one OS_CUSTOM_FIELD row with no check for an existing one, so callers delete first.
void TStructureDBManager::insertCustomField(const QString &businessType, const QString &tableName,
                                            const QString &fieldName, int order)
{
    db::Query(*m_connection, QStringLiteral("insert into OS_CUSTOM_FIELD(BUSINESSTYPE,TABLENAME,FIELDNAME,ORDERNUM) "
                                            "VALUES(:BUSINESSTYPE,:TABLENAME,:FIELDNAME,:ORDERNUM)"))
        .bind({{QStringLiteral(":BUSINESSTYPE"), businessType},
               {QStringLiteral(":TABLENAME"), tableName},
               {QStringLiteral(":FIELDNAME"), fieldName},
               {QStringLiteral(":ORDERNUM"), order}})
        .exec();
}

// Replaces the view's item rows. It deletes all OS_CUSTOM_FIELD rows of the set and business,
// optionally rewrites the OS_CUSTOM_TABLE row, then inserts one row per item in the table's
// current order.
void TStructureDBManager::SaveCustomTable(TCustomDBTable *table, bool rewriteTableRow)
{
    const QString business = table->Business()->BusinessType;
    const QString name = table->Table->Name;
    const QVariantMap keys{{QStringLiteral(":table"), name}, {QStringLiteral(":business"), business}};
    db::Connection &c = *m_connection;
    db::Transaction transaction(c);
    db::Query(c, QStringLiteral("delete from OS_CUSTOM_FIELD where TABLENAME=:table AND BUSINESSTYPE=:business"))
        .bind(keys)
        .exec();
    if (rewriteTableRow) {
        db::Query(c, QStringLiteral("delete from os_custom_table where TABLENAME=:table AND BUSINESSTYPE=:business"))
            .bind(keys)
            .exec();
        // The insert lists no columns, so it relies on os_custom_table having business type, table
        // name and order number as its columns in that order.
        db::Query(c, QStringLiteral("insert into os_custom_table values(:businesstype,:tablename,:ordernum)"))
            .bind({{QStringLiteral(":businesstype"), business},
                   {QStringLiteral(":tablename"), name},
                   {QStringLiteral(":ordernum"), table->GetOrderNum()}})
            .exec();
    }
    for (int i = 0; i < table->FieldCount(); ++i) {
        const TCustomDBField *field = table->Field(i);
        insertCustomField(business, name, field->Field->FieldName, field->GetOrderNum());
    }
    transaction.commit();
}

void TStructureDBManager::DeleteCustomTable(TCustomDBTable *table)
{
    const QVariantMap keys{{QStringLiteral(":table"), table->Table->Name},
                           {QStringLiteral(":business"), table->Business()->BusinessType}};
    db::Connection &c = *m_connection;
    db::Transaction transaction(c);
    // Item rows are deleted before the table row.
    for (const char *sql : {"delete from OS_CUSTOM_FIELD where TABLENAME=:table AND BUSINESSTYPE=:business",
                            "delete from os_custom_table where TABLENAME=:table AND BUSINESSTYPE=:business"})
        db::Query(c, QLatin1String(sql)).bind(keys).exec();
    transaction.commit();
}

void TStructureDBManager::DeleteCustomField(TCustomDBField *field)
{
    // Runs outside any transaction and leaves the in-memory view unchanged.
    db::Query(*m_connection, QStringLiteral("delete from OS_CUSTOM_FIELD where TABLENAME=:tName AND "
                                            "BUSINESSTYPE=:btype and fieldName=:fname"))
        .bind({{QStringLiteral(":tName"), field->Table()->Table->Name},
               {QStringLiteral(":btype"), field->Table()->Business()->BusinessType},
               {QStringLiteral(":fname"), field->Field->FieldName}})
        .exec();
}

// Only order numbers change; a table without an os_custom_table row updates nothing.
void TStructureDBManager::SaveCustomTableOrder(const TCustomDBTables &tables)
{
    db::Connection &c = *m_connection;
    db::Transaction transaction(c);
    for (const TCustomDBTable *table : tables)
        db::Query(c, QStringLiteral("update os_custom_table set ordernum=:ordernum where tablename=:table "
                                    "and businesstype=:business"))
            .bind({{QStringLiteral(":ordernum"), table->GetOrderNum()},
                   {QStringLiteral(":table"), table->Table->Name},
                   {QStringLiteral(":business"), table->Business()->BusinessType}})
            .exec();
    transaction.commit();
}

// Brings the custom views in line with one item. An item marked NotUsedByAdmin is removed from the
// database rows and from the matching table of every business view, without a transaction.
// Otherwise the item is added to, or moved within, the view of its own set's business, and the
// view's table is made when missing.
void TStructureDBManager::SyncCustomField(TCustomStructure &views, TDBField *field)
{
    TDBTable *table = field->Table();
    db::Connection &c = *m_connection;
    if (field->NotUsedByAdmin) {
        // No BUSINESSTYPE condition, so the rows of every business go.
        db::Query(c, QStringLiteral("delete from OS_CUSTOM_FIELD where TABLENAME=:table and FIELDNAME=:field"))
            .bind({{QStringLiteral(":table"), table->Name}, {QStringLiteral(":field"), field->FieldName}})
            .exec();
        for (int i = 0; i < views.BusinessCount(); ++i)
            if (TCustomDBTable *viewTable = views.Business(i)->FindTable(table->Name))
                viewTable->DeleteFieldByName(upperName(field->FieldName));
        return;
    }
    TCustomBusiness *view = views.ViewOf(table->Business()->BusinessType);
    // A business without a view gets nothing.
    if (!view)
        return;
    db::Transaction transaction(c);
    TCustomDBTable *viewTable = view->FindTable(table->Name);
    const bool createdHere = viewTable == nullptr;
    try {
        if (createdHere) {
            auto created = std::make_unique<TCustomDBTable>(table);
            // A new view table starts with the view's key item at order 1, when the set has that
            // item.
            if (TDBField *key = table->FindField(view->KeyItem()))
                created->AddField(std::make_unique<TCustomDBField>(key, 1));
            viewTable = view->AddTable(std::move(created));
            SaveCustomTable(viewTable, true);
        }
        // A new entry never goes before the view's key item.
        int order = field->OrderNum;
        const TCustomDBField *keyEntry = viewTable->FindField(view->KeyItem());
        // With the key at order 1, an item of OrderNum 0 gets order 2 while one of OrderNum 5
        // keeps 5. The key item itself keeps its own OrderNum.
        if (keyEntry && keyEntry->Field != field)
            order = std::max(order, keyEntry->GetOrderNum() + 1);
        // Deleting first turns the insert below into a move when the item is already in the view.
        db::Query(c, QStringLiteral("delete from OS_CUSTOM_FIELD where TABLENAME=:tName AND BUSINESSTYPE=:btype and "
                                    "fieldName=:fname"))
            .bind({{QStringLiteral(":tName"), table->Name},
                   {QStringLiteral(":btype"), view->BusinessType},
                   {QStringLiteral(":fname"), field->FieldName}})
            .exec();
        insertCustomField(view->BusinessType, table->Name, field->FieldName, order);
        transaction.commit();
        // The in-memory view changes only after commit, replacing any earlier entry of the item.
        viewTable->DeleteFieldByName(upperName(field->FieldName));
        viewTable->InsertFieldOrdered(std::make_unique<TCustomDBField>(field, order));
    } catch (...) {
        // A view table made in this call is removed again, so the model keeps no table whose rows
        // were not committed.
        if (createdHere)
            view->DeleteTableByName(table->Name);
        throw;
    }
}

} // namespace meta
