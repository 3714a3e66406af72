/*
 * Writes query results as a record-set XML file, reads such files back, and loads them into
 * PostgreSQL with COPY. writeRows emits a RecordSet root holding a Schema of Column elements
 * (name, attribute, type, nullable) and a Data part with one empty Row element per row; each
 * non-NULL value becomes an attribute named by its column's attribute. TRecordSetReader reads the
 * schema in its constructor and then gives one row per Next() in a single forward pass.
 * CopyRowMaker pairs the file's columns with those of the local table found by LocalTable and
 * turns each row into COPY text. LoadRecordSet streams that text in pieces, while CopyRowsOf
 * gathers it whole for LoadCopyRows.
 */
#include "packages/RecordSetFile.h"

#include "packages/PackageError.h"
#include "packages/XmlText.h"
#include "platform/CopyIn.h"
#include "platform/Database.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <QXmlStreamWriter>

namespace packages {

namespace {

// Element names of the file; the reader checks each one where it expects it.
const QString kRoot = QStringLiteral("RecordSet");
const QString kSchema = QStringLiteral("Schema");
const QString kColumn = QStringLiteral("Column");
const QString kData = QStringLiteral("Data");
const QString kRow = QStringLiteral("Row");

struct TypeName {
    TColumnType type;
    const char *name;
};
// The names written in the type attribute. typeName and typeFromName both search this table, so a
// type missing from it is written as "string" and cannot be read back.
constexpr TypeName kTypeNames[] = {{TColumnType::String, "string"}, {TColumnType::Integer, "integer"},
    {TColumnType::Numeric, "numeric"}, {TColumnType::Boolean, "boolean"}, {TColumnType::Date, "date"},
    {TColumnType::DateTime, "datetime"}, {TColumnType::Time, "time"}, {TColumnType::Binary, "binary"}};

QString typeName(TColumnType type)
{
    for (const TypeName &t : kTypeNames)
        if (t.type == type)
            return QString::fromLatin1(t.name);
    return QStringLiteral("string");
}

bool typeFromName(const QString &name, TColumnType *type)
{
    for (const TypeName &t : kTypeNames)
        if (name == QLatin1String(t.name)) {
            *type = t.type;
            return true;
        }
    return false;
}

TColumnType columnType(const QMetaType &type)
{
    // Maps the driver's Qt type to the file's type; every type not listed here is written as
    // string.
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return TColumnType::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return TColumnType::Numeric;
    case QMetaType::Bool:
        return TColumnType::Boolean;
    case QMetaType::QDate:
        return TColumnType::Date;
    case QMetaType::QDateTime:
        return TColumnType::DateTime;
    case QMetaType::QTime:
        return TColumnType::Time;
    case QMetaType::QByteArray:
        return TColumnType::Binary;
    default:
        return TColumnType::String;
    }
}

bool isPlainIdentifier(const QString &name)
{
    // A letter first, then ASCII letters, digits and underscores only. This is always a valid XML
    // attribute name, and it can never produce "c.<n>" because the dot is excluded.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

QString valueText(const QVariant &value, TColumnType type)
{
    switch (type) {
    // Dates and times are written as ISO 8601, with milliseconds for times; binary values are
    // written as base64, which the reader reverses only for Binary columns.
    case TColumnType::Date:
        return value.toDate().toString(Qt::ISODate);
    case TColumnType::DateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs);
    case TColumnType::Time:
        return value.toTime().toString(Qt::ISODateWithMs);
    case TColumnType::Boolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case TColumnType::Binary:
        return QString::fromLatin1(value.toByteArray().toBase64());
    default:
        // Everything else, numbers included, is written as QVariant's own text.
        return value.toString();
    }
}

// Column names become attribute names where they are plain identifiers;
// any other name gets "c.<n>", which no plain identifier can be.
QList<TRecordSetColumn> columnsOf(const QSqlRecord &record, const QHash<QString, bool> &nullable)
{
    QList<TRecordSetColumn> columns;
    QSet<QString> used;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        TRecordSetColumn column;
        column.Name = field.name();
        column.Type = columnType(field.metaType());
        // A nullable flag from the catalogue, keyed by the lower-case name, wins. The driver's
        // required status is used only when the name is absent, as with the empty map
        // WriteRecordSet passes.
        const auto known = nullable.constFind(column.Name.toLower());
        column.Nullable = known != nullable.cend() ? known.value() : field.requiredStatus() != QSqlField::Required;
        const QString key = column.Name.toLower();
        // Columns Id, ID, xmlData and "first name", in that order, get the attributes Id, c.2, c.3
        // and c.4. The second Id clashes case-insensitively, names starting with xml are reserved
        // in XML, and a space is not plain.
        column.Attribute =
            isPlainIdentifier(column.Name) && !used.contains(key) && !key.startsWith(QLatin1String("xml"))
            ? column.Name
            : QStringLiteral("c.%1").arg(i + 1);
        // The chosen attribute is recorded in lower case, so later names are compared against it.
        used.insert(column.Attribute.toLower());
        columns.append(column);
    }
    return columns;
}

qint64 writeRows(QSqlQuery &query, const QString &table, const QString &path, const QHash<QString, bool> &nullable)
{
    // The data file appears at path only when it is complete.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw TPackageError(QStringLiteral("无法写入%1：%2").arg(path, out.errorString()));
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Removes the temporary file before throwing, so a refused table leaves nothing behind.
    const auto fail = [&](const QString &message) {
        out.cancelWriting();
        throw TPackageError(message);
    };
    const QList<TRecordSetColumn> columns = columnsOf(query.record(), nullable);
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeStartElement(kRoot);
    xml.writeAttribute(QStringLiteral("table"), table);
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    xml.writeStartElement(kSchema);
    for (const TRecordSetColumn &column : columns) {
        // Only the names are checked; attributes are plain identifiers or c.<n> and need no check.
        if (!XmlCanHold(column.Name))
            fail(QStringLiteral("%1的列名“%2”含有XML无法保存的字符").arg(table, column.Name));
        xml.writeEmptyElement(kColumn);
        xml.writeAttribute(QStringLiteral("name"), column.Name);
        xml.writeAttribute(QStringLiteral("attribute"), column.Attribute);
        xml.writeAttribute(QStringLiteral("type"), typeName(column.Type));
        xml.writeAttribute(QStringLiteral("nullable"), column.Nullable ? QStringLiteral("1") : QStringLiteral("0"));
    }
    xml.writeEndElement();
    xml.writeStartElement(kData);
    qint64 rows = 0;
    // The query is forward-only, so rows are written as they arrive rather than gathered first.
    while (query.next()) {
        ++rows;
        xml.writeEmptyElement(kRow);
        for (int i = 0; i < columns.size(); ++i) {
            // NULL becomes an absent attribute, while an empty string is written as an empty
            // attribute, so the two stay distinct.
            if (query.isNull(i))
                continue;
            const QString text = valueText(query.value(i), columns[i].Type);
            if (!XmlCanHold(text))
                fail(QStringLiteral("%1第%2行的%3含有XML无法保存的控制字符").arg(table).arg(rows).arg(columns[i].Name));
            xml.writeAttribute(columns[i].Attribute, text);
        }
        // A device write error stops the loop; it is reported after the elements are closed.
        if (xml.hasError())
            break;
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    if (xml.hasError() || !out.commit()) {
        const QString why = out.errorString();
        out.cancelWriting();
        throw TPackageError(QStringLiteral("无法写入%1：%2").arg(path, why));
    }
    return rows;
}

QString quoted(const QString &identifier)
{
    // A double-quoted SQL identifier with inner quotes doubled: a"b becomes "a""b".
    return u'"' + QString(identifier).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// The statement's rows read forward, numeric values as the server's exact
// text rather than doubles.
QSqlQuery rowsOf(db::Connection &connection, const QString &statement, const QVariantMap &params)
{
    QSqlQuery query(connection.handle());
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!query.prepare(statement))
        throw db::errorFrom(query.lastError(), statement);
    for (auto it = params.begin(); it != params.end(); ++it)
        query.bindValue(it.key().startsWith(u':') ? it.key() : u':' + it.key(), it.value());
    if (!query.exec())
        throw db::errorFrom(query.lastError(), statement);
    return query;
}

} // namespace

bool IsPlainTableName(const QString &name) { return isPlainIdentifier(name); }

TLocalTable LocalTable(db::Connection &connection, const QString &table)
{
    // Only plain identifiers pass; the catalogue query binds the name in any case.
    if (!IsPlainTableName(table))
        throw TPackageError(QStringLiteral("“%1”不是有效的表名").arg(table));
    db::Query query(connection,
        QStringLiteral("SELECT table_name, column_name, is_nullable, data_type FROM information_schema.columns "
                       "WHERE lower(table_name) = lower(:T) AND table_schema = ("
                       // The session's own temporary table (a working copy)
                       // before the schema's table, as unqualified names find them.
                       "SELECT table_schema FROM information_schema.tables WHERE lower(table_name) = lower(:T) "
                       "AND table_schema IN (current_schema(), pg_my_temp_schema()::regnamespace::text) "
                       "ORDER BY table_schema = current_schema() LIMIT 1) "
                       "ORDER BY ordinal_position"));
    // Names match case-insensitively, and local.Name takes the catalogue's spelling, which later
    // statements quote.
    query.bind(QStringLiteral(":T"), table).exec();
    TLocalTable local;
    while (query.next()) {
        local.Name = query.value(0).toString();
        const QString column = query.value(1).toString();
        local.Columns.append(column);
        // information_schema gives is_nullable as "YES" or "NO".
        local.Nullable.insert(column.toLower(), query.value(2).toString() == QLatin1String("YES"));
        static const QStringList textTypes = {
            QStringLiteral("character varying"), QStringLiteral("character"), QStringLiteral("text")};
        // Only these three data types count as text; in every other column an empty value loads as
        // NULL.
        local.Text.insert(column.toLower(), textTypes.contains(query.value(3).toString()));
    }
    // No catalogue rows means the table exists in neither the temporary schema nor the current
    // one.
    if (local.Columns.isEmpty())
        throw TPackageError(QStringLiteral("本地数据库没有表%1").arg(table));
    return local;
}

qint64 WriteRecordSet(db::Connection &connection, const QString &table, const QString &statement,
    const QVariantMap &params, const QString &path)
{
    QSqlQuery query = rowsOf(connection, statement, params);
    // With no catalogue data, nullability comes from the driver alone.
    return writeRows(query, table, path, {});
}

qint64 WriteTable(db::Connection &connection, const QString &table, const QString &path)
{
    const TLocalTable local = LocalTable(connection, table);
    // Selects from the catalogue's spelling of the name, quoted.
    QSqlQuery query = rowsOf(connection, QStringLiteral("SELECT * FROM ") + quoted(local.Name), {});
    return writeRows(query, table, path, local.Nullable);
}

TRecordSetReader::TRecordSetReader(const QString &path) : m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly))
        throw TPackageError(QStringLiteral("无法读取%1：%2").arg(path, m_file.errorString()));
    m_xml.setDevice(&m_file);
    // The first element must be RecordSet with version "1"; anything else is refused before
    // reading further.
    if (!m_xml.readNextStartElement() || m_xml.name() != kRoot)
        fail(QStringLiteral("不是数据文件"));
    m_table = m_xml.attributes().value(QStringLiteral("table")).toString();
    if (m_xml.attributes().value(QStringLiteral("version")) != QLatin1String("1"))
        fail(QStringLiteral("不支持的数据文件版本"));
    if (!m_xml.readNextStartElement() || m_xml.name() != kSchema)
        fail(QStringLiteral("缺少列的定义"));
    QSet<QString> names;
    // Reads Column elements until Schema closes; readNextStartElement returns false at that end
    // element.
    while (m_xml.readNextStartElement()) {
        if (m_xml.name() != kColumn)
            fail(QStringLiteral("列的定义中有未知元素%1").arg(m_xml.name()));
        const QXmlStreamAttributes a = m_xml.attributes();
        TRecordSetColumn column;
        column.Name = a.value(QStringLiteral("name")).toString();
        column.Attribute = a.value(QStringLiteral("attribute")).toString();
        // Any value but "0", a missing attribute included, counts as nullable.
        column.Nullable = a.value(QStringLiteral("nullable")) != QLatin1String("0");
        if (column.Name.isEmpty() || column.Attribute.isEmpty())
            fail(QStringLiteral("列缺少名称"));
        if (!typeFromName(a.value(QStringLiteral("type")).toString(), &column.Type))
            fail(QStringLiteral("列%1的类型“%2”未知").arg(column.Name, a.value(QStringLiteral("type"))));
        // Names must be unique case-insensitively and attributes exactly; m_byAttribute maps each
        // attribute to its column index.
        if (names.contains(column.Name.toLower()) || m_byAttribute.contains(column.Attribute))
            fail(QStringLiteral("列%1出现两次").arg(column.Name));
        names.insert(column.Name.toLower());
        m_byAttribute.insert(column.Attribute, static_cast<int>(m_columns.size()));
        m_columns.append(column);
        // Moves to the end of the Column element, ignoring anything inside it.
        m_xml.skipCurrentElement();
    }
    if (m_xml.hasError())
        fail(m_xml.errorString());
    // Leaves the parser inside Data, where Next() continues.
    if (!m_xml.readNextStartElement() || m_xml.name() != kData)
        fail(QStringLiteral("缺少数据部分"));
}

TRecordSetReader::~TRecordSetReader() = default;

void TRecordSetReader::fail(const QString &what) const
{
    // Every reader error names the file and the parser's current line.
    throw TPackageError(
        QStringLiteral("数据文件%1有误（第%2行）：%3").arg(m_file.fileName()).arg(m_xml.lineNumber()).arg(what));
}

int TRecordSetReader::ColumnIndex(const QString &name) const
{
    // Linear case-insensitive search; -1 when there is no such column.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TRecordSetReader::Value(const QString &column) const
{
    const int index = ColumnIndex(column);
    if (index < 0)
        throw TPackageError(QStringLiteral("数据文件%1没有列%2").arg(m_file.fileName(), column));
    // Gives an invalid QVariant for a NULL value, and also once Next() has returned false, because
    // m_values is then empty.
    return m_values.value(index);
}

bool TRecordSetReader::Next()
{
    // Once the end has been reached, Next stays false without touching the parser again.
    if (m_done)
        return false;
    if (!m_xml.readNextStartElement()) {
        if (m_xml.hasError())
            fail(m_xml.errorString());
        // The end of Data: the root must close and the document end.
        m_done = true;
        // Reads on to the end of the document so that a malformed tail after Data is still
        // reported.
        while (!m_xml.atEnd())
            m_xml.readNext();
        if (m_xml.hasError())
            fail(m_xml.errorString());
        m_values.clear();
        return false;
    }
    if (m_xml.name() != kRow)
        fail(QStringLiteral("数据部分有未知元素%1").arg(m_xml.name()));
    // Every column starts as an invalid QVariant (NULL); the attributes fill in what is present.
    m_values.fill(QVariant(), m_columns.size());
    // Rows hold their attributes in the order of the columns, without the
    // NULL ones: the next column that matches is found by a short scan
    // forward, and only an attribute out of that order costs a lookup.
    int next = 0;
    const QXmlStreamAttributes attributes = m_xml.attributes();
    for (const QXmlStreamAttribute &attribute : attributes) {
        const QStringView name = attribute.qualifiedName();
        // With columns A, B, C and attributes A and C: A is found at 0 and next becomes 1, then
        // the scan passes B and finds C at 2.
        int index = next;
        while (index < m_columns.size() && m_columns[index].Attribute != name)
            ++index;
        // The forward scan found nothing: the attribute is either earlier in column order or
        // unknown. The map decides, and an unknown name fails.
        if (index == m_columns.size()) {
            const auto found = m_byAttribute.constFind(name.toString());
            if (found == m_byAttribute.cend())
                fail(QStringLiteral("未定义的列%1").arg(name));
            index = found.value();
        }
        next = index + 1;
        const TRecordSetColumn &column = m_columns[index];
        if (column.Type == TColumnType::Binary) {
            // Binary values must be strict base64; other values stay text and are converted only
            // by the server.
            const auto decoded =
                QByteArray::fromBase64Encoding(attribute.value().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                fail(QStringLiteral("列%1的值不是base64").arg(column.Name));
            m_values[index] = *decoded;
        } else {
            m_values[index] = attribute.value().toString();
        }
    }
    // Moves past the end of the Row, ignoring any content inside it.
    m_xml.skipCurrentElement();
    if (m_xml.hasError())
        fail(m_xml.errorString());
    return true;
}

namespace {

// Turns the rows of a data file into COPY text for the columns the local
// table shares with it.
class CopyRowMaker {
public:
    CopyRowMaker(const TLocalTable &local, const QString &path) : m_reader(path)
    {
        // Columns are matched by lower-case name. File columns the table lacks are skipped, and
        // table columns the file lacks are left out of the COPY column list.
        QHash<QString, QString> localByLower;
        for (const QString &column : local.Columns)
            localByLower.insert(column.toLower(), column);
        for (int i = 0; i < m_reader.Columns().size(); ++i) {
            const auto match = localByLower.constFind(m_reader.Columns()[i].Name.toLower());
            if (match == localByLower.cend())
                continue;
            // m_columns holds the local spelling, quoted, for the COPY list; m_sources holds the
            // file's column index, in the same order.
            m_columns.append(quoted(match.value()));
            m_sources.append(i);
            // '' cannot be a number or a date: it stands for no value.
            m_emptyIsNull.append(!local.Text.value(match.key()));
        }
        if (m_sources.isEmpty())
            throw TPackageError(QStringLiteral("数据文件%1与表%2没有相同的列").arg(path, local.Name));
    }

    const QStringList &columns() const { return m_columns; }

    // Appends the next row; false after the last.
    bool next(db::CopyText &text)
    {
        if (!m_reader.Next())
            return false;
        for (int s = 0; s < m_sources.size(); ++s) {
            const QVariant value = m_reader.Value(m_sources[s]);
            // An absent attribute loads as NULL and bytes go through the binary path. An empty
            // string loads as NULL in a non-text column, so "" in a date column is NULL but stays
            // "" in a text column.
            if (!value.isValid())
                text.addNull();
            else if (value.metaType() == QMetaType::fromType<QByteArray>())
                text.addBytes(value.toByteArray());
            else if (m_emptyIsNull[s] && value.toString().isEmpty())
                text.addNull();
            else
                text.add(value.toString());
        }
        // Ends the row after every matched column has been added, NULLs included.
        text.endRow();
        return true;
    }

private:
    TRecordSetReader m_reader;
    QStringList m_columns;
    QList<int> m_sources;
    QList<bool> m_emptyIsNull; // by source
};

QString CopyStatement(const QString &table, const QStringList &columns)
{
    // Table A01 with columns "X","Y" gives COPY "A01" ("X","Y") FROM STDIN.
    return QStringLiteral("COPY %1 (%2) FROM STDIN").arg(quoted(table), columns.join(u','));
}

} // namespace

qint64 LoadRecordSet(db::Connection &connection, const QString &table, const QString &path,
    const std::function<void(qint64 rows)> &rowLoaded)
{
    const TLocalTable local = LocalTable(connection, table);
    CopyRowMaker maker(local, path);
    // One COPY for the whole file: the server reads the values as text with
    // each column type's own input, as it would bound text parameters, and
    // refuses the file at the first value that does not fit.
    db::LongRunning longRunning(connection);
    // The transaction is committed only after the COPY has finished, so the rows are added
    // together.
    db::Transaction transaction(connection);
    qint64 rows = 0;
    {
        db::CopyIn copy(connection, CopyStatement(local.Name, maker.columns()));
        db::CopyText text;
        // The text is sent whenever it reaches 256 KiB, so memory holds about one piece plus a row
        // rather than the whole file.
        constexpr qsizetype piece = 1 << 18;
        while (maker.next(text)) {
            ++rows;
            if (text.size() >= piece) {
                copy.put(text.data());
                text.clear();
            }
            // Called after each row with the running count.
            if (rowLoaded)
                rowLoaded(rows);
        }
        // Sends the remainder, possibly empty, before finish ends the COPY.
        copy.put(text.data());
        copy.finish();
    }
    transaction.commit();
    return rows;
}

TCopyRows CopyRowsOf(const TLocalTable &local, const QString &path)
{
    // Builds the whole COPY text in memory, counting rows as it goes.
    CopyRowMaker maker(local, path);
    TCopyRows rows;
    rows.Columns = maker.columns();
    while (maker.next(rows.Text))
        ++rows.Rows;
    return rows;
}

qint64 LoadCopyRows(db::Connection &connection, const QString &table, const TCopyRows &rows)
{
    // The table is looked up again for its catalogue spelling; rows.Columns were fixed when the
    // text was made, so the table must still have those columns.
    const TLocalTable local = LocalTable(connection, table);
    db::LongRunning longRunning(connection);
    db::Transaction transaction(connection);
    {
        db::CopyIn copy(connection, CopyStatement(local.Name, rows.Columns));
        // The prepared text is sent as a single piece.
        copy.put(rows.Text.data());
        copy.finish();
    }
    transaction.commit();
    return rows.Rows;
}

} // namespace packages
