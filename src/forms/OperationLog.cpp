/*
 * Builds operation log entries for record changes, card changes, whole deletions, status changes
 * and batch work, and writes them to LOGINFO. Each Prepare call does nothing unless Records()
 * holds. Otherwise it replaces the single pending entry and marks it unwritten. AddPieces and
 * AddBatchValue then append "[caption:value]" pieces to that entry. Write needs the caller's
 * transaction to be open, stores each prepared entry at most once, and retries with later times
 * while the time and user key is taken. Times come from NextTime, which strictly increases within
 * one log object.
 */
#include "forms/OperationLog.h"

#include "metadata/NameKey.h"
#include "metadata/OpenStructure.h"
#include "platform/Database.h"

#include <QRegularExpression>
#include <stdexcept>

namespace {

const QString PartyOrg = QStringLiteral("PARTYORG");

bool IsOrganisation(const QString &business)
{
    // Names are compared after upperName, so "PartyOrg" in any case selects units.
    return meta::upperName(business) == PartyOrg;
}

QString Module(const QString &business)
{
    const QString name = meta::upperName(business);
    if (name == PartyOrg)
        return QStringLiteral("组织管理");
    if (name == QLatin1String("PARTYMEMBER"))
        return QStringLiteral("党员管理");
    // Any view other than the two named ones counts as the applicant module.
    return QStringLiteral("申请人管理");
}

QString Action(TRecordState state)
{
    switch (state) {
    case TRecordState::Insert:
        return QStringLiteral("添加记录");
    case TRecordState::Delete:
        return QStringLiteral("删除记录");
    case TRecordState::Edit:
        break;
    }
    // Edit, and any state value not listed, is logged as a modification.
    return QStringLiteral("修改记录");
}

QString Piece(const QString &caption, const QString &value)
{
    return QLatin1Char('[') + caption + QLatin1Char(':') + value + QLatin1Char(']');
}

bool Skipped(const meta::TDBField &field)
{
    // System-managed items, and items whose name contains "lookup" in any case, stay out of the
    // log.
    return field.IsSystemManaged || field.FieldName.toLower().contains(QLatin1String("lookup"));
}

QString Text(const QVariant &value)
{
    // Null and empty both read as empty, so an edit from null to empty is not logged.
    return value.isNull() ? QString() : value.toString();
}

QVariantMap UpperKeys(const QVariantMap &values)
{
    QVariantMap upper;
    // Upper-casing lets AddPieces find an item whatever case the caller used; keys differing only
    // in case collapse, and the last in key order wins.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        upper.insert(meta::upperName(it.key()), it.value());
    return upper;
}

} // namespace

// A record's values before and after, keyed by upper-case item name.
struct TOperationLog::Values {
    Values(const QVariantMap &oldValues, const QVariantMap &newValues)
        : Old(UpperKeys(oldValues)), New(UpperKeys(newValues))
    {
    }
    QVariantMap Old;
    QVariantMap New;
};

TOperationLog::TOperationLog(TVersionType kind, const meta::TOpenStructure &structure, codes::TCodeTables &codes)
    : m_kind(kind), m_structure(structure), m_text(codes)
{
}

// Preparation times identify entries together with the user, so two
// entries prepared within one millisecond still get different times.
QString TOperationLog::NextTime()
{
    // Two calls in the millisecond 10:00:00.500 yield .500 and then .501.
    QDateTime now = QDateTime::currentDateTime();
    if (m_lastTime.isValid() && now <= m_lastTime)
        now = m_lastTime.addMSecs(1);
    m_lastTime = now;
    return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

TLogEntry &TOperationLog::Prepare(const QString &business, const QString &action, const QString &target,
                                  const QString &table, const QString &caption)
{
    TLogEntry entry;
    entry.LogTime = NextTime();
    entry.LogOperate = Module(business);
    entry.LogAction = action;
    entry.LogTarget = target;
    entry.LogTable = table;
    entry.LogTableCaption = caption;
    m_written = false;
    // emplace replaces any earlier pending entry, written or not.
    return m_pending.emplace(std::move(entry));
}

const meta::TDBTable &TOperationLog::Table(const QString &tableName) const
{
    const meta::TDBTable *table = m_structure.FindTable(tableName);
    // PrepareRecordChange calls this before Prepare, so an unknown table throws and the previous
    // pending entry stays untouched.
    if (!table)
        throw std::invalid_argument("no information set " + tableName.toStdString());
    return *table;
}

QString TOperationLog::Target(const QString &business, const QString &recordKey)
{
    return IsOrganisation(business) ? m_text.Organisation(recordKey) : m_text.Person(recordKey);
}

void TOperationLog::AddPieces(const meta::TDBTable &table, const QString &fieldName, TRecordState state,
                              const Values &values)
{
    const meta::TDBField *field = table.FindField(fieldName);
    if (!field || Skipped(*field))
        return;
    const QString key = meta::upperName(field->FieldName);
    const QVariant oldValue = values.Old.value(key);
    const QVariant newValue = values.New.value(key);
    bool logOld = false;
    bool logNew = false;
    switch (state) {
    case TRecordState::Edit:
        // An edit logs both old and new values, and only when their texts differ.
        logOld = logNew = Text(oldValue) != Text(newValue);
        break;
    case TRecordState::Insert:
        // An insert logs only non-empty new values, and a delete only non-empty old ones.
        logNew = !Text(newValue).isEmpty();
        break;
    case TRecordState::Delete:
        logOld = !Text(oldValue).isEmpty();
        break;
    }
    if (logOld)
        m_pending->LogOldValue += Piece(field->Caption, m_text.Display(*field, oldValue));
    if (logNew)
        m_pending->LogNewValue += Piece(field->Caption, m_text.Display(*field, newValue));
}

void TOperationLog::PrepareRecordChange(const QString &business, const QString &tableName, TRecordState state,
                                        const QString &recordKey, const QVariantMap &oldValues,
                                        const QVariantMap &newValues)
{
    if (!Records())
        return;
    const meta::TDBTable &table = Table(tableName);
    Prepare(business, Action(state), Target(business, recordKey), table.Name, table.Caption);
    const Values values(oldValues, newValues);
    // Every field of the table is considered, in the table's own order.
    for (const auto &field : table.Fields())
        AddPieces(table, field->FieldName, state, values);
}

void TOperationLog::PrepareCardChange(const QString &business, TRecordState state, const QString &cardSql,
                                      const QVariantMap &oldValues, const QVariantMap &newValues)
{
    if (!Records())
        return;
    const Values values(oldValues, newValues);
    // The target is read from the new values under upper-case names, which UpperKeys already
    // produced; a missing item reads as empty, leaving "()" parts.
    const auto value = [&values](const char *item) { return Text(values.New.value(QLatin1String(item))); };
    const QString target = IsOrganisation(business)
        ? value("D0101") + QLatin1Char('(') + value("D0107") + QLatin1Char(')')
        : QLatin1Char('(') + value("A0160") + QLatin1Char(')') + value("A0101");
    Prepare(business, Action(state), target, QStringLiteral("Card"), QStringLiteral("登记表"));

    // Finds "TABLE.FIELD" names in the card SQL; "A01.A0101 = :X" yields table A01 and item A0101.
    static const QRegularExpression qualified(
        QStringLiteral("\\b([A-Za-z][A-Za-z0-9_]*)\\.([A-Za-z][A-Za-z0-9_]*)\\b"));
    meta::NameSet seen;
    for (const QRegularExpressionMatch &match : qualified.globalMatch(cardSql)) {
        const QString item = meta::upperName(match.captured(2));
        // Items the caller supplied in neither map are skipped.
        if (!values.Old.contains(item) && !values.New.contains(item))
            continue;
        const meta::TDBTable *table = m_structure.FindTable(match.captured(1));
        // seen stops an item from being logged again when the SQL names it a second time, whatever
        // table prefix it carries.
        if (table && table->FindField(item) && seen.insert(item))
            AddPieces(*table, item, state, values);
    }
}

void TOperationLog::PrepareRecordDeletion(const QString &business, const QString &recordKey)
{
    if (Records())
        Prepare(business, Action(TRecordState::Delete), Target(business, recordKey), QStringLiteral("All"),
                QStringLiteral("所有信息"));
}

void TOperationLog::PrepareStatusChange(TStatusChange change, const QString &personKey)
{
    if (!Records())
        return;
    const QString member = QStringLiteral("PartyMember");
    // The person is looked up once, before the case is chosen.
    const QString target = m_text.Person(personKey);
    switch (change) {
    case TStatusChange::LeaveParty:
        Prepare(member, QStringLiteral("出党操作"), target, QStringLiteral("A14/C02/C03"),
                QStringLiteral("与出党相关表：奖惩信息、党籍信息、组织关系信息"));
        return;
    case TStatusChange::Death:
        Prepare(member, QStringLiteral("死亡操作"), target, QStringLiteral("C02/C03"),
                QStringLiteral("与死亡相关表：党籍信息、组织关系信息"));
        return;
    case TStatusChange::StopMembership:
        Prepare(member, QStringLiteral("停止党籍操作"), target, QStringLiteral("C02/C03"),
                QStringLiteral("与停止党籍相关表：党籍信息、组织关系信息"));
        return;
    }
}

void TOperationLog::PrepareBatchModification(const QString &business, const QString &tableName, int count)
{
    if (!Records())
        return;
    const meta::TDBTable &table = Table(tableName);
    // Only the count is recorded; values come from later AddBatchValue calls.
    Prepare(business, QStringLiteral("批量修改"), QStringLiteral("被修改%1记录").arg(count), table.Name, table.Caption);
}

void TOperationLog::PrepareBatchAddition(const QString &business, const QString &tableName, int count)
{
    if (!Records())
        return;
    const meta::TDBTable &table = Table(tableName);
    Prepare(business, QStringLiteral("批量增加"), QStringLiteral("增加了%1条记录").arg(count), table.Name, table.Caption);
}

void TOperationLog::AddBatchValue(const QString &itemName, const QVariant &value)
{
    // Values given with no pending entry are dropped.
    if (!Records() || !m_pending)
        return;
    // The item is found by its name across the whole structure, not within one table.
    const meta::TDBField *field = m_structure.FindField(itemName);
    if (!field || Skipped(*field))
        return;
    const QString display = m_text.Display(*field, value);
    // Items whose display text is empty are left out.
    if (!display.isEmpty())
        m_pending->LogNewValue += Piece(field->Caption, display);
}

bool TOperationLog::Write(db::Connection &connection, const QString &loginName)
{
    if (!Records() || !m_pending)
        return false;
    // The throw happens before anything is stored, so the entry stays pending and unwritten.
    if (connection.transactionDepth() == 0)
        throw std::logic_error("the operation log is written inside the transaction of the change it records");
    // A second Write of the same entry returns false without inserting; the next Prepare clears
    // the flag.
    if (m_written)
        return false;
    TLogEntry &entry = *m_pending;
    entry.LogUser = loginName;
    entry.LogStatus = 0;
    entry.LogErrorInfo.clear();
    // Time and user are the key. Another program of the same user may have
    // taken this millisecond (or hold it in an open transaction, which the
    // insert waits for): the entry then moves on by a millisecond until it
    // is stored, so none is dropped.
    db::Query insert(connection, QStringLiteral(" INSERT INTO LOGINFO VALUES( :LOGTIME, :LOGUSER, :LOGOPERATE, :LOGACTION, "
                                                ":LOGTARGET, :LOGTABLE,  :LOGTABLECAPTION, :LOGOLDVALUE, :LOGNEWVALUE, "
                                                ":LOGSTATUS, :LOGERRORINFO) ON CONFLICT (LOGTIME, LOGUSER) DO NOTHING"));
    while (true) {
        insert
            .bind({{QStringLiteral(":LOGTIME"), entry.LogTime},
                   {QStringLiteral(":LOGUSER"), entry.LogUser},
                   {QStringLiteral(":LOGOPERATE"), entry.LogOperate},
                   {QStringLiteral(":LOGACTION"), entry.LogAction},
                   {QStringLiteral(":LOGTARGET"), entry.LogTarget},
                   {QStringLiteral(":LOGTABLE"), entry.LogTable},
                   {QStringLiteral(":LOGTABLECAPTION"), entry.LogTableCaption},
                   {QStringLiteral(":LOGOLDVALUE"), entry.LogOldValue},
                   {QStringLiteral(":LOGNEWVALUE"), entry.LogNewValue},
                   {QStringLiteral(":LOGSTATUS"), entry.LogStatus},
                   {QStringLiteral(":LOGERRORINFO"), entry.LogErrorInfo}})
            .exec();
        if (insert.rowsAffected() > 0)
            break;
        // Setting m_lastTime back to the entry's own time makes NextTime give exactly one
        // millisecond later; if .500 is taken, .501 is tried.
        m_lastTime = QDateTime::fromString(entry.LogTime, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        entry.LogTime = NextTime();
    }
    m_written = true;
    return true;
}
