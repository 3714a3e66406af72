/*
 * Validates and writes report classes (RPTTEMPLATECLASS) and their sub-tables (RPTTEMPLATE plus
 * RPTTEMPLATE_ATTRIBUTE) through the one db::Connection held by TTemplateStore. Each write opens a
 * db::Transaction, and all but the sub-table deletion first take a SHARE ROW EXCLUSIVE lock on the
 * table they check. Each then runs its count queries and writes before committing. Checks throw
 * TTemplateRefusal naming the dialog field concerned, and the class writes turn a db::Error into a
 * refusal that carries the database message. A sub-table id is its class id followed by a
 * four-digit number. RenumberedColumns and FamilyColumns list the tables holding that id, which a
 * renumbering rewrites and a deletion clears.
 */
#include "reports/TemplateStore.h"

#include "platform/Database.h"

#include <QDate>
#include <QRegularExpression>

namespace reports {

namespace {

// The * lets an empty string match, so callers test emptiness or length separately, as
// ClassNumberLeft and both check functions do.
bool isDigits(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
    return digits.match(text).hasMatch();
}

// The user's message comes first, and the database's own message follows on a second line.
QString failure(const QString &message, const db::Error &error) { return message + u'\n' + error.message(); }

// Every field is trimmed, and the same map serves both the INSERT and the UPDATE, each of which
// uses all ten placeholders.
QVariantMap classValues(const TTemplateClass &c)
{
    return {{QStringLiteral(":CLASSID"), c.ClassId.trimmed()}, {QStringLiteral(":NAME"), c.Name.trimmed()},
        {QStringLiteral(":REMARKS"), c.Remarks.trimmed()}, {QStringLiteral(":MAINTITLE"), c.MainTitle.trimmed()},
        {QStringLiteral(":SUBTITLE"), c.SubTitle.trimmed()}, {QStringLiteral(":MAKERONE"), c.MakerOne.trimmed()},
        {QStringLiteral(":MAKERTWO"), c.MakerTwo.trimmed()}, {QStringLiteral(":MAKETIME"), c.MakeTime.trimmed()},
        {QStringLiteral(":FILLINRANGE"), c.FillInRange.trimmed()},
        {QStringLiteral(":SECRETLEVEL"), c.SecretLevel.trimmed()}};
}

} // namespace

// The index in this list is the stored DATASOURCE value, so the order must stay as it is;
// RunTemplate prints each kind by this index.
QStringList DataSourceKinds()
{
    return {QStringLiteral("党员统计"), QStringLiteral("申请人统计"), QStringLiteral("党组织统计"),
        QStringLiteral("单位统计")};
}

// TempType values other than 0 and 1 all get the third label, including the 2 that SubTables and
// FindSubTable supply when a sub-table has no attribute row.
QString TSubTable::KindText() const
{
    switch (TempType) {
    case 0:
        return QStringLiteral("手添表");
    case 1:
        return QStringLiteral("直统表");
    default:
        return QStringLiteral("其他表");
    }
}

// Each entry is a plain id column that ChangeSubTable sets from the old id to the new one;
// RPTREPORT keeps the id in TEMID rather than RPTID.
const std::vector<TFamilyColumn> &RenumberedColumns()
{
    // Formula elements and cross-table checks name the sub-tables they read;
    // analysis-table elements name the statistics table they take cells from.
    static const std::vector<TFamilyColumn> columns = {
        {"RPTTEMPLATE", "RPTID"},
        {"RPTBLOCK", "RPTID"},
        {"RPTMEASUREBIND", "RPTID"},
        {"RPTDATASOURCE", "RPTID"},
        {"RPTSQL", "RPTID"},
        {"RPTCHECKRULE", "RPTID"},
        {"RPTFORMULA", "RPTID"},
        {"RPTFORMULAELEMENT", "RPTID"},
        {"RPTFORMULAELEMENT", "TABLENAME"},
        {"RPTCHECKRULERELATETABLE", "RPTID"},
        {"RPTCHECKRULERELATETABLE", "TABLENAME"},
        {"RPTVARIABLE", "RPTID"},
        {"RPTCELL", "RPTID"},
        {"RPTREPORT", "TEMID"},
        {"RPTSINGLETMPCONDITION", "RPTID"},
        {"RPTCOMBINEFETCHCONDELEMENTS", "RPTID"},
        {"RPTTEMPLATE_DEFINES", "RPTID"},
        {"RPTTEMPLATE_ATTRIBUTE", "RPTID"},
        {"RPTTEMPLATE_DEFINE", "RPTID"},
        {"RPTALLFETCHCONDELE", "RPTID"},
    };
    return columns;
}

const std::vector<TFamilyColumn> &FamilyColumns()
{
    // Built once from RenumberedColumns. The TABLENAME references are dropped, so a deletion
    // leaves the rows of other sub-tables that name this one, and RPTALLFETCHCONDELE is left out.
    // Two tables reached only through another table's key are then appended.
    static const std::vector<TFamilyColumn> columns = [] {
        std::vector<TFamilyColumn> all;
        for (const TFamilyColumn &c : RenumberedColumns())
            if (QLatin1String(c.Column) != QLatin1String("TABLENAME")
                && QLatin1String(c.Table) != QLatin1String("RPTALLFETCHCONDELE"))
                all.push_back(c);
        // These two keys are not sub-table ids: DeleteSubTable skips them in its loop and clears
        // them first, through RPTMEASUREBIND and RPTREPORT.
        all.push_back({"RPTBINDMEASURE", "BINDID"});
        all.push_back({"RPTREPORTDATA", "REPORTID"});
        return all;
    }();
    return columns;
}

QString ReservedNumberMessage()
{
    return QStringLiteral("报表编号：0000 至 3099 为Corvane使用编号！请使用大于等于 3100 的编号！");
}

// Example: " 0123 " trims to "0123", which is all digits, and 123 < 3100, so it becomes "3100"
// with the reserved-number message. "31a0" or "" comes back trimmed with no message, leaving
// checkClass to refuse it.
TClassNumberLeft ClassNumberLeft(const QString &typed)
{
    const QString number = typed.trimmed();
    if (!number.isEmpty() && isDigits(number) && number.toInt() < kFirstUserClass)
        return {QString::number(kFirstUserClass), ReservedNumberMessage()};
    return {number, {}};
}

// Returns an empty string for blank input, the stored form for the first format that parses, and
// nullopt when none does. Example: "2007/1/5" fails yyyy-M-d, parses as yyyy/M/d and yields
// 2007年01月05日.
std::optional<QString> ClassDate(const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return QString();
    for (const char *format : {"yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyyMMdd", "yyyy年M月d日"}) {
        const QDate date = QDate::fromString(text, QString::fromUtf8(format));
        if (date.isValid())
            return date.toString(QStringLiteral("yyyy年MM月dd日"));
    }
    return std::nullopt;
}

// Only classes with MODIPASSWORD 'user', the value CreateClass stores, are listed, and only their
// number and name are filled.
std::vector<TTemplateClass> TTemplateStore::Classes()
{
    db::Query q(m_connection,
        QStringLiteral("SELECT CLASSID, NAME FROM RPTTEMPLATECLASS WHERE MODIPASSWORD = 'user' "
                       "ORDER BY CLASSID"));
    q.exec();
    std::vector<TTemplateClass> classes;
    while (q.next()) {
        TTemplateClass c;
        c.ClassId = q.text(0);
        c.Name = q.text(1);
        classes.push_back(c);
    }
    return classes;
}

// A missing class and a class not made here give the same refusal; the ten columns fill
// TTemplateClass in member order.
TTemplateClass TTemplateStore::ReadClass(const QString &classId)
{
    db::Query q(m_connection,
        QStringLiteral("SELECT CLASSID, NAME, REMARKS, MAINTITLE, SUBTITLE, MAKERONE, MAKERTWO, "
                       "MAKETIME, FILLINRANGE, SECRETLEVEL FROM RPTTEMPLATECLASS "
                       "WHERE CLASSID = :CLASSID AND MODIPASSWORD = 'user'"));
    q.bind(QStringLiteral(":CLASSID"), classId).exec();
    if (!q.next())
        throw TTemplateRefusal(QStringLiteral("请选择要编辑的套表！"));
    return {
        q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5), q.text(6), q.text(7), q.text(8), q.text(9)};
}

// The number rules apply only to new classes, since EditClass never changes CLASSID. Number and
// name uniqueness are counted over every class, not only those made here, and on an edit CLASSID
// <> :CLASSID leaves the class's own row out of the name count.
void TTemplateStore::checkClass(const TTemplateClass &c, bool isNew)
{
    const QString number = c.ClassId.trimmed();
    if (isNew) {
        if (number.isEmpty())
            throw TTemplateRefusal(QStringLiteral("报表编号不能为空请输入！"), QStringLiteral("number"));
        // Example: "310" fails on length and "31a0" fails on digits, both before the reserved
        // check, so toInt below only ever sees four digits.
        if (number.size() != 4 || !isDigits(number))
            throw TTemplateRefusal(QStringLiteral("报表编号必须为4位数字！请重新输入！"), QStringLiteral("number"));
        if (number.toInt() < kFirstUserClass)
            throw TTemplateRefusal(ReservedNumberMessage(), QStringLiteral("number"));
    }
    if (c.Name.trimmed().isEmpty())
        throw TTemplateRefusal(QStringLiteral("报表名称不能为空，表输入！"), QStringLiteral("name"));
    if (c.MainTitle.trimmed().isEmpty())
        throw TTemplateRefusal(QStringLiteral("标题一不能为空！请输入！"), QStringLiteral("title"));
    // A blank date is accepted; any other text must parse in one of ClassDate's formats.
    if (!c.MakeTime.trimmed().isEmpty() && !ClassDate(c.MakeTime))
        throw TTemplateRefusal(QStringLiteral("制表时间格式错误！正确的格式如：<2007-01-01> "), QStringLiteral("date"));
    const QVariantMap key = {{QStringLiteral(":CLASSID"), number}, {QStringLiteral(":NAME"), c.Name.trimmed()}};
    if (isNew
        && m_connection
               .scalar(QStringLiteral("SELECT COUNT(CLASSID) FROM RPTTEMPLATECLASS WHERE CLASSID = :CLASSID"), key)
               .toInt())
        throw TTemplateRefusal(QStringLiteral("已经存在编号为：[%1] 的报表！报表编号重复！请重新输入！").arg(number),
            QStringLiteral("number"));
    if (m_connection
            .scalar(
                QStringLiteral("SELECT COUNT(NAME) FROM RPTTEMPLATECLASS WHERE NAME = :NAME AND CLASSID <> :CLASSID"),
                key)
            .toInt())
        throw TTemplateRefusal(isNew
                ? QStringLiteral("报表名称为：[ %1 ]的报表已经存在！请重新输入报表名称！").arg(c.Name.trimmed())
                : QStringLiteral("报表名称：[ %1 ]已经存在！请重新输入！").arg(c.Name.trimmed()),
            QStringLiteral("name"));
}

QString TTemplateStore::CreateClass(const TTemplateClass &templateClass)
{
    TTemplateClass c = templateClass;
    // A parseable date is stored in its normalised form; otherwise the typed text is kept, and
    // checkClass refuses it with the date message.
    c.MakeTime = ClassDate(c.MakeTime).value_or(c.MakeTime);
    try {
        db::Transaction transaction(m_connection);
        // The lock is taken before checkClass, so no other writer holding this mode can add a
        // class with the same number or name between the count queries and the INSERT.
        m_connection.exec(QStringLiteral("LOCK TABLE RPTTEMPLATECLASS IN SHARE ROW EXCLUSIVE MODE"));
        checkClass(c, true);
        // New classes get PARENT '0', the 'user' marker that Classes and ReadClass filter on,
        // paper size A4 and TYPE '2'.
        db::Query(m_connection,
            QStringLiteral("INSERT INTO RPTTEMPLATECLASS (CLASSID,NAME,PARENT,REMARKS,MODIFIABLE,MODIPASSWORD,"
                           "MAINTITLE,SUBTITLE,MAKERONE,MAKERTWO,MAKETIME,FILLINRANGE,SECRETLEVEL,PAPERSIZE,TYPE) "
                           "VALUES (:CLASSID,:NAME,'0',:REMARKS,'1','user',:MAINTITLE,:SUBTITLE,:MAKERONE,"
                           ":MAKERTWO,:MAKETIME,:FILLINRANGE,:SECRETLEVEL,'A4','2')"))
            .bind(classValues(c))
            .exec();
        transaction.commit();
    } catch (const db::Error &error) {
        throw TTemplateRefusal(
            failure(QStringLiteral("报表：[ %1 ] 保存失败！请检查数据库连接情况！").arg(c.Name.trimmed()), error));
    }
    return QStringLiteral("报表：[ %1 ] 保存成功！").arg(c.Name.trimmed());
}

QString TTemplateStore::EditClass(const TTemplateClass &templateClass)
{
    TTemplateClass c = templateClass;
    // Called only for its refusal: an edit of a class that is missing, or not made here, stops
    // before the transaction starts.
    ReadClass(c.ClassId);
    c.MakeTime = ClassDate(c.MakeTime).value_or(c.MakeTime);
    try {
        db::Transaction transaction(m_connection);
        m_connection.exec(QStringLiteral("LOCK TABLE RPTTEMPLATECLASS IN SHARE ROW EXCLUSIVE MODE"));
        checkClass(c, false);
        db::Query(m_connection,
            QStringLiteral("UPDATE RPTTEMPLATECLASS SET NAME=:NAME, REMARKS=:REMARKS, MAINTITLE=:MAINTITLE, "
                           "SUBTITLE=:SUBTITLE, MAKERONE=:MAKERONE, MAKERTWO=:MAKERTWO, MAKETIME=:MAKETIME, "
                           "FILLINRANGE=:FILLINRANGE, SECRETLEVEL=:SECRETLEVEL WHERE CLASSID=:CLASSID "
                           "AND MODIPASSWORD='user'"))
            .bind(classValues(c))
            .exec();
        transaction.commit();
    } catch (const db::Error &error) {
        throw TTemplateRefusal(
            failure(QStringLiteral("报表：[ %1 ]修改失败！请检查数据库连接情况！").arg(c.Name.trimmed()), error));
    }
    return QStringLiteral("报表: [ %1 ]修改成功！").arg(c.Name.trimmed());
}

QString TTemplateStore::DeleteClass(const QString &classId)
{
    // ReadClass supplies the name used in the messages and refuses a class not made here.
    const TTemplateClass c = ReadClass(classId);
    try {
        db::Transaction transaction(m_connection);
        // Sub-tables point to their class through RPTTEMPLATE.TYPE, so locking RPTTEMPLATE keeps a
        // sub-table from being added between the count and the delete.
        m_connection.exec(QStringLiteral("LOCK TABLE RPTTEMPLATE IN SHARE ROW EXCLUSIVE MODE"));
        if (m_connection
                .scalar(QStringLiteral("SELECT COUNT(*) FROM RPTTEMPLATE WHERE TYPE = :CLASSID"),
                    {{QStringLiteral(":CLASSID"), classId}})
                .toInt())
            throw TTemplateRefusal(QStringLiteral("套表：[ %1 ]下有子表存在！请先删除其子表！").arg(c.Name));
        db::Query(
            m_connection, QStringLiteral("DELETE FROM RPTTEMPLATECLASS WHERE CLASSID=:CLASSID AND MODIPASSWORD='user'"))
            .bind(QStringLiteral(":CLASSID"), classId)
            .exec();
        transaction.commit();
    } catch (const db::Error &error) {
        throw TTemplateRefusal(
            failure(QStringLiteral("套表：[ %1 ]删除失败！请检查数据库连接情况！").arg(c.Name), error));
    }
    return QStringLiteral("套表：[ %1 ]已被成功删除！").arg(c.Name);
}

std::vector<TSubTable> TTemplateStore::SubTables(const QString &classId)
{
    // The LEFT JOIN keeps sub-tables that have no attribute row, giving them TempType 2 and
    // DataSource 0, and only version '1' rows are read. Columns map to TSubTable as RPTID, TYPE as
    // the class id, characters 5 to 8 of RPTID as the number, then name, temp type and data
    // source. Example: "31000100" gives the number "0100".
    db::Query q(m_connection,
        QStringLiteral("SELECT A.RPTID, A.NAME, A.TYPE, COALESCE(B.TEMPTYPE,'2'), COALESCE(B.DATASOURCE,0) "
                       "FROM RPTTEMPLATE A LEFT JOIN RPTTEMPLATE_ATTRIBUTE B ON A.RPTID = B.RPTID "
                       "AND A.VERSION = B.VERSION WHERE A.TYPE = :TYPE AND A.VERSION = '1' ORDER BY A.RPTID"));
    q.bind(QStringLiteral(":TYPE"), classId).exec();
    std::vector<TSubTable> tables;
    while (q.next())
        tables.push_back(
            {q.text(0), q.text(2), q.text(0).mid(4, 4), q.value(1).toString(), q.value(3).toInt(), q.value(4).toInt()});
    return tables;
}

// Uses the same columns and mapping as SubTables, for one id; returns nullopt when no version '1'
// row exists.
std::optional<TSubTable> TTemplateStore::FindSubTable(const QString &rptId)
{
    db::Query q(m_connection,
        QStringLiteral("SELECT A.RPTID, A.NAME, A.TYPE, COALESCE(B.TEMPTYPE,'2'), COALESCE(B.DATASOURCE,0) "
                       "FROM RPTTEMPLATE A LEFT JOIN RPTTEMPLATE_ATTRIBUTE B ON A.RPTID = B.RPTID "
                       "AND A.VERSION = B.VERSION WHERE A.RPTID = :RPTID AND A.VERSION = '1'"));
    q.bind(QStringLiteral(":RPTID"), rptId).exec();
    if (!q.next())
        return std::nullopt;
    return TSubTable{
        q.text(0), q.text(2), q.text(0).mid(4, 4), q.value(1).toString(), q.value(3).toInt(), q.value(4).toInt()};
}

// ownRptId is the id left out of the duplicate counts: empty on create, and the current id on
// change, so an unchanged number or name does not count against itself. The id must be unique over
// all sub-tables, while the name only has to be unique within the class (TYPE).
void TTemplateStore::checkSubTable(
    const QString &classId, const QString &number, const QString &name, const QString &ownRptId)
{
    if (name.trimmed().isEmpty())
        throw TTemplateRefusal(QStringLiteral("请填写子表名称"), QStringLiteral("name"));
    if (name.trimmed().size() > 160)
        throw TTemplateRefusal(QStringLiteral("子表名称不能超过160个字符"), QStringLiteral("name"));
    // Length is checked before digits, so "12a" gets the length message and "12a4" the digit
    // message; an empty number fails here.
    if (number.size() != 4)
        throw TTemplateRefusal(QStringLiteral("子表编号长度不够"), QStringLiteral("number"));
    if (!isDigits(number))
        throw TTemplateRefusal(QStringLiteral("含有非数字字符，请重新填写"), QStringLiteral("number"));
    const QVariantMap values = {{QStringLiteral(":TYPE"), classId}, {QStringLiteral(":RPTID"), classId + number},
        {QStringLiteral(":OWN"), ownRptId}, {QStringLiteral(":NAME"), name.trimmed()}};
    if (m_connection
            .scalar(QStringLiteral("SELECT COUNT(*) FROM RPTTEMPLATE WHERE RPTID = :RPTID AND RPTID <> :OWN"), values)
            .toInt())
        throw TTemplateRefusal(QStringLiteral("已经存在此子表编号，请更换"), QStringLiteral("number"));
    if (m_connection
            .scalar(QStringLiteral("SELECT COUNT(RPTID) FROM RPTTEMPLATE WHERE TYPE = :TYPE AND NAME = :NAME "
                                   "AND RPTID <> :OWN"),
                values)
            .toInt())
        throw TTemplateRefusal(
            QStringLiteral("子表名称为：[%1] 的子表已经存在！请重新输入子表名称！").arg(name.trimmed()),
            QStringLiteral("name"));
}

void TTemplateStore::CreateSubTable(const QString &classId, const QString &number, const QString &name, int dataSource)
{
    // This class check runs before the transaction and lock, and accepts any existing class,
    // including classes not made here.
    if (classId.isEmpty()
        || !m_connection
                .scalar(QStringLiteral("SELECT COUNT(*) FROM RPTTEMPLATECLASS WHERE CLASSID = :CLASSID"),
                    {{QStringLiteral(":CLASSID"), classId}})
                .toInt())
        throw TTemplateRefusal(QStringLiteral("请选择新增的子表所在的套表！"));
    const QString id = classId + number;
    db::Transaction transaction(m_connection);
    m_connection.exec(QStringLiteral("LOCK TABLE RPTTEMPLATE IN SHARE ROW EXCLUSIVE MODE"));
    checkSubTable(classId, number, name, QStringLiteral(""));
    db::Query(m_connection,
        QStringLiteral("INSERT INTO RPTTEMPLATE(RPTID, VERSION, NAME, TYPE) "
                       "VALUES (:RPTID, '1', :NAME, :TYPE)"))
        .bind({{QStringLiteral(":RPTID"), id}, {QStringLiteral(":NAME"), name.trimmed()},
            {QStringLiteral(":TYPE"), classId}})
        .exec();
    // The attribute row marks the sub-table as drawn here (TEMPTYPE '0'), with fixed layout
    // values, its name as the title and the chosen data source.
    db::Query(m_connection,
        QStringLiteral("INSERT INTO RPTTEMPLATE_ATTRIBUTE(RPTID, VERSION, TEMPTYPE, TITLESIZE, "
                       "CONTENTSIZE, BINBIGSIZE, ZHUBIGSIZE, ZHUSMALLSIZE, SORTWIDTH, TITLE, "
                       "SORTNAME, DATASOURCE) VALUES (:RPTID, '1', '0', 16, 12, 250, 200, 60, 80, "
                       ":TITLE, '第表', :DATASOURCE)"))
        .bind({{QStringLiteral(":RPTID"), id}, {QStringLiteral(":TITLE"), name.trimmed()},
            {QStringLiteral(":DATASOURCE"), dataSource}})
        .exec();
    transaction.commit();
}

QString TTemplateStore::ChangeSubTable(const QString &rptId, const QString &number, const QString &name, int dataSource)
{
    const std::optional<TSubTable> old = FindSubTable(rptId);
    if (!old)
        throw TTemplateRefusal(QStringLiteral("请选择要修改的子表！"));
    db::Transaction transaction(m_connection);
    m_connection.exec(QStringLiteral("LOCK TABLE RPTTEMPLATE IN SHARE ROW EXCLUSIVE MODE"));
    checkSubTable(old->ClassId, number, name, rptId);
    // A number ending in "00" marks a statistics table, the same test TSubTable::IsStatistics
    // uses. A change may keep the kind but never switch it: 0100 to 0200 is allowed, while 0100 to
    // 0101 is refused.
    const bool toStatistics = number.endsWith(QLatin1String("00"));
    if (old->IsStatistics() && !toStatistics)
        throw TTemplateRefusal(QStringLiteral("子表原为主表，不可改为名册"), QStringLiteral("number"));
    if (!old->IsStatistics() && toStatistics)
        throw TTemplateRefusal(QStringLiteral("子表原为名册，不可改为主表"), QStringLiteral("number"));
    // The class stays the old one and only the four-digit number can move. Example: 31000100 with
    // number 0200 becomes 31000200.
    const QString newId = old->ClassId + number;
    // Every family column is rewritten from the old id to the new one, including TABLENAME
    // references from other sub-tables. RPTTEMPLATE is itself in the list, so the name and
    // data-source updates below address the new id.
    if (newId != rptId) {
        for (const TFamilyColumn &c : RenumberedColumns())
            db::Query(m_connection,
                QStringLiteral("UPDATE %1 SET %2 = :NEW WHERE %2 = :OLD")
                    .arg(QLatin1String(c.Table), QLatin1String(c.Column)))
                .bind({{QStringLiteral(":NEW"), newId}, {QStringLiteral(":OLD"), rptId}})
                .exec();
    }
    db::Query(m_connection, QStringLiteral("UPDATE RPTTEMPLATE SET NAME = :NAME WHERE RPTID = :RPTID"))
        .bind({{QStringLiteral(":NAME"), name.trimmed()}, {QStringLiteral(":RPTID"), newId}})
        .exec();
    db::Query(
        m_connection, QStringLiteral("UPDATE RPTTEMPLATE_ATTRIBUTE SET DATASOURCE = :DATASOURCE WHERE RPTID = :RPTID"))
        .bind({{QStringLiteral(":DATASOURCE"), dataSource}, {QStringLiteral(":RPTID"), newId}})
        .exec();
    transaction.commit();
    // The note is returned after the commit, and only when the data source changed on a sub-table
    // whose TempType is not 2.
    if (dataSource != old->DataSource && old->TempType != 2)
        return QStringLiteral(
            "您修改了次子表的数据源 ，此时并不能立即反应在取数条件中，重新打开此子表，保存一遍即可。");
    return {};
}

void TTemplateStore::DeleteSubTable(const QString &rptId)
{
    // Existence is checked before the transaction, and this deletion takes no table lock.
    if (!FindSubTable(rptId))
        throw TTemplateRefusal(QStringLiteral("请选择要删除的子表！"));
    const QVariantMap id = {{QStringLiteral(":RPTID"), rptId}};
    db::Transaction transaction(m_connection);
    // Rows reached through the bindings and the filled reports go first.
    db::Query(m_connection,
        QStringLiteral("DELETE FROM RPTBINDMEASURE WHERE BINDID IN "
                       "(SELECT BINDID FROM RPTMEASUREBIND WHERE RPTID = :RPTID)"))
        .bind(id)
        .exec();
    // These rows are selected through RPTREPORT, which the loop below deletes, so this step, like
    // the one above it, has to run before the loop.
    db::Query(m_connection,
        QStringLiteral("DELETE FROM RPTREPORTDATA WHERE REPORTID IN "
                       "(SELECT REPORTID FROM RPTREPORT WHERE TEMID = :RPTID)"))
        .bind(id)
        .exec();
    // RPTTEMPLATE is part of the family, so this loop also removes the sub-table's own row.
    for (const TFamilyColumn &c : FamilyColumns()) {
        // The two appended keys hold binding and report ids rather than the sub-table id, so they
        // were cleared above instead.
        if (QLatin1String(c.Table) == QLatin1String("RPTBINDMEASURE")
            || QLatin1String(c.Table) == QLatin1String("RPTREPORTDATA"))
            continue;
        db::Query(m_connection,
            QStringLiteral("DELETE FROM %1 WHERE %2 = :RPTID").arg(QLatin1String(c.Table), QLatin1String(c.Column)))
            .bind(id)
            .exec();
    }
    transaction.commit();
}

} // namespace reports
