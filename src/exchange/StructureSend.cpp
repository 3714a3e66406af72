/*
 * Builds a structure package from sets this unit defined. OwnSets lists the candidate sets from
 * the custom views, and StructureBaseName names the file. TStructureSend::Run checks each chosen
 * set, finds the KZ code tables its lookups use, and writes the metadata rows and those code
 * tables into one package. It also stores a LookupString of text conditions in the descriptor.
 * Queries against this database bind every value; only the descriptor conditions hold names as
 * text, and those names are checked first.
 */
#include "exchange/StructureSend.h"

#include "exchange/ExchangeError.h"
#include "exchange/StructureNames.h"
#include "metadata/CustomStructure.h"
#include "metadata/DBTable.h"
#include "packages/Package.h"
#include "packages/RecordSetFile.h"
#include "platform/Database.h"
#include "platform/SqlName.h"

namespace exchange {

namespace {

// Conditions as text for the descriptor's LookupString: what the receiver
// of another make deletes before loading. Only plain names go into them.
QString Joined(const QStringList &parts, const QString &separator)
{
    // An empty list becomes a condition that is always false, so the receiver deletes nothing for
    // that part.
    return parts.isEmpty() ? QStringLiteral("(1 = 0)") : parts.join(separator);
}

// Runs a bound query and collects one column of every row as text.
QStringList Column(db::Connection &connection, const QString &sql, const QVariantMap &params, int column)
{
    QStringList values;
    db::Query query(connection, sql);
    query.bind(params).exec();
    while (query.next())
        values << query.text(column);
    return values;
}

// Any name that will appear as text in a condition must be a plain name; otherwise the send stops.
void CheckName(const QString &name, const QString &what)
{
    if (!db::IsPlainName(name))
        throw TExchangeError(QStringLiteral("%1“%2”无效").arg(what, name));
}

} // namespace

QString StructureKindText() { return QStringLiteral("信息体系结构"); }

QList<TOwnBusiness> OwnSets(const meta::TCustomStructure &views)
{
    QList<TOwnBusiness> result;
    // Positions are visited in the order 2, 0, 1, and positions beyond the view's business count
    // are skipped.
    for (int position : {2, 0, 1}) {
        if (position >= views.BusinessCount())
            continue;
        const meta::TCustomBusiness *view = views.Business(position);
        TOwnBusiness business{view->BusinessType, view->Caption, {}};
        for (int t = 0; t < view->TableCount(); ++t) {
            const meta::TDBTable *table = view->Table(t)->Table;
            // Only tables owned by this unit (otSelf) are offered; entries without a table are
            // skipped.
            if (table && table->OwnerType == meta::otSelf)
                business.Sets.append({view->BusinessType, table->Name, table->Caption});
        }
        // A business with none of its own sets is left out of the list.
        if (!business.Sets.isEmpty())
            result.append(business);
    }
    return result;
}

QString StructureBaseName(const QString &orgName, const QString &orgCode, const QDate &date)
{
    // For example, org code "1234567" contributes "567", followed by the kind text and the date as
    // "yyyy.MM.dd".
    return orgName + QLatin1Char('_') + orgCode.right(3) + QLatin1Char('_') + StructureKindText() + QLatin1Char('_')
        + date.toString(QStringLiteral("yyyy.MM.dd"));
}

TStructureSend::TStructureSend(db::Connection &connection) : m_connection(connection) { }

TStructureSendResult TStructureSend::Run(const QString &orgCode, const QString &orgName, const QList<TOwnSet> &sets,
    const QString &packagePath, const Progress &progress)
{
    if (sets.isEmpty())
        throw TExchangeError(QStringLiteral("请先选择要下放信息集！"));

    // The chosen pairs, bound; each must be a set this database defined.
    QVariantMap params;
    QStringList pairs, tableConditions, setNames;
    // Each chosen pair must be a plain name and a set this database defined as otSelf.
    for (int i = 0; i < sets.size(); ++i) {
        const TOwnSet &set = sets.at(i);
        CheckName(set.Business, QStringLiteral("业务名称"));
        CheckName(set.Table, QStringLiteral("信息集名称"));
        const QString owner =
            m_connection
                .scalar(QStringLiteral("SELECT OWNERTYPE FROM OS_TABLE WHERE upper(NAME) = upper(:T)"),
                    {{QStringLiteral(":T"), set.Table}})
                .toString()
                .trimmed();
        if (owner.compare(QLatin1String("otSelf"), Qt::CaseInsensitive) != 0)
            throw TExchangeError(QStringLiteral("信息集%1不是本单位自定义的信息集，不能下发").arg(set.Table));
        // Markers are numbered per pair, e.g. :B0/:T0 and :B1/:T1, so all pairs share one
        // parameter map.
        const QString b = QStringLiteral(":B%1").arg(i), t = QStringLiteral(":T%1").arg(i);
        params.insert(b, set.Business);
        params.insert(t, set.Table);
        pairs << QStringLiteral("(BUSINESSTYPE = %1 AND upper(TABLENAME) = upper(%2))").arg(b, t);
        // The same pair is written as text for the descriptor; CheckName above limits it to plain
        // names.
        tableConditions
            << QStringLiteral("((BUSINESSTYPE = '%1') AND (TABLENAME = '%2'))").arg(set.Business, set.Table);
        // Set names are kept upper case and without duplicates, since several businesses may
        // choose the same table.
        if (!setNames.contains(set.Table.toUpper()))
            setNames << set.Table.toUpper();
    }
    // For example, two pairs give "((... :B0 ... :T0) OR (... :B1 ... :T1))".
    const QString chosen = QLatin1Char('(') + pairs.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    // Selects the lookups whose source field is a custom field of a chosen pair.
    const QString lookups = QStringLiteral("FROM OS_LOOKUP l WHERE EXISTS (SELECT 1 FROM OS_CUSTOM_FIELD WHERE ")
        + chosen
        + QStringLiteral(" AND upper(TABLENAME) = upper(l.SOURCETABLE) AND upper(FIELDNAME) = upper(l.SOURCEFIELD))");

    // The code tables of the users' own code sets that the lookups use.
    QStringList names = setNames, codeTables;
    for (const QString &codeTable : Column(m_connection,
             QStringLiteral("SELECT DISTINCT upper(btrim(l.FROMTABLE)) ") + lookups
                 + QStringLiteral(" AND upper(btrim(l.FROMTABLE)) LIKE 'KZ%' ORDER BY 1"),
             params, 0)) {
        CheckName(codeTable, QStringLiteral("代码表名称"));
        // Only code tables that exist here are packed, each once, and none that is already one of
        // the chosen sets.
        if (m_connection.tableExists(codeTable) && !names.contains(codeTable)) {
            codeTables << codeTable;
            names << codeTable;
        }
    }

    packages::TPackageWriter writer;
    // The five metadata tables plus one step per code table.
    const int total = 5 + int(codeTables.size());
    int done = 0;
    const auto step = [&](const QString &table) {
        if (progress)
            progress(QStringLiteral("正在压缩的文件是: ") + table + QStringLiteral("..."), ++done, total);
    };
    step(QStringLiteral("OS_CUSTOM_TABLE"));
    writer.AddStatement(m_connection, QStringLiteral("OS_CUSTOM_TABLE"),
        QStringLiteral("SELECT * FROM OS_CUSTOM_TABLE WHERE ") + chosen, params);
    step(QStringLiteral("OS_CUSTOM_FIELD"));
    writer.AddStatement(m_connection, QStringLiteral("OS_CUSTOM_FIELD"),
        QStringLiteral("SELECT * FROM OS_CUSTOM_FIELD WHERE ") + chosen, params);

    // The item conditions for the descriptor: one text condition per custom field of the chosen
    // pairs.
    QStringList fieldConditions;
    for (const QStringList &row : db::rowsAsText(m_connection,
             QStringLiteral("SELECT TABLENAME, FIELDNAME FROM OS_CUSTOM_FIELD WHERE ") + chosen
                 + QStringLiteral(" ORDER BY 1, 2"),
             params)) {
        CheckName(row.at(1).trimmed(), QStringLiteral("信息项名称"));
        fieldConditions << QStringLiteral("((SOURCETABLE='%1') AND(SOURCEFIELD='%2'))")
                               .arg(row.at(0).trimmed(), row.at(1).trimmed());
    }
    step(QStringLiteral("OS_LOOKUP"));
    writer.AddStatement(m_connection, QStringLiteral("OS_LOOKUP"), QStringLiteral("SELECT l.* ") + lookups, params);

    for (const QString &codeTable : codeTables) {
        step(codeTable);
        writer.AddTable(m_connection, codeTable);
    }
    // Name conditions cover the sets and the code tables, since both have OS_TABLE and OS_FIELD
    // rows.
    QStringList nameConditions, tableNameConditions;
    for (const QString &name : names) {
        nameConditions << QStringLiteral("(NAME='%1')").arg(name);
        tableNameConditions << QStringLiteral("(TABLENAME='%1')").arg(name);
    }
    step(QStringLiteral("OS_TABLE"));
    writer.AddStatement(m_connection, QStringLiteral("OS_TABLE"),
        QStringLiteral("SELECT * FROM OS_TABLE WHERE ") + InNames(QStringLiteral("upper(NAME)"), names, "N", params),
        params);
    step(QStringLiteral("OS_FIELD"));
    writer.AddStatement(m_connection, QStringLiteral("OS_FIELD"),
        QStringLiteral("SELECT * FROM OS_FIELD WHERE ")
            + InNames(QStringLiteral("upper(TABLENAME)"), names, "N", params),
        params);

    TStructureSendResult result;
    const QString tableCondition = Joined(tableConditions, QStringLiteral(" OR "));
    // Five parts, each ended by '|': the table condition twice, then the item, NAME and TABLENAME
    // conditions.
    result.LookupString = tableCondition + QLatin1Char('|') + tableCondition + QLatin1Char('|')
        + Joined(fieldConditions, QStringLiteral(" OR ")) + QLatin1Char('|')
        + Joined(nameConditions, QStringLiteral(" OR ")) + QLatin1Char('|')
        + Joined(tableNameConditions, QStringLiteral(" OR ")) + QLatin1Char('|');
    result.Tables = writer.Tables();

    packages::TPackageInfo info;
    info.SetValue(packages::TPackageValue::OrgName, orgName);
    info.SetValue(packages::TPackageValue::OrgCode, orgCode);
    info.SetValue(packages::TPackageValue::DataType, StructureKindText());
    info.SetValue(packages::TPackageValue::SendDate, QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")));
    info.SetValue(packages::TPackageValue::LookupString, result.LookupString);
    // The descriptor records org, kind, today's date and LookupString; the receiver checks the
    // kind against StructureKindText.
    writer.Save(info, packagePath);
    if (progress)
        progress(QStringLiteral("文件包已保存"), total, total);
    return result;
}

} // namespace exchange
