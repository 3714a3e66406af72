/*
 * Keeps the transfer register, the sys_partymember_transfer rows that track each person between
 * the sending and the receiving unit. AddTransfer opens a row, resolving both sides to their
 * managing units by walking the D01 parent links. ReadTab, ExpiredRows and ReadRow read rows,
 * using the user's scope for the unit columns. SetFlag, Accept and UndoAccept move a row's flag
 * only from the value expected. Dismiss and Revoke lock the row in a transaction, call PutBack
 * while the row still holds the saved departure and status, and then delete or re-flag it.
 */
#include "membership/TransferRegister.h"

#include "platform/Database.h"
#include "query/UnitScope.h"

#include <QSet>

namespace workflows {

namespace {

// Thirteen columns, read in this order by rowOf; the D01 joins give empty names for unknown units.
const QString kColumns = QStringLiteral(
    "t.partymemberid,t.partymembername,t.personstatus,t.comeoutorgname,coalesce(s.d0101,''),t.comeoutorgcaption,"
    "t.receiveorgname,coalesce(r.d0101,''),t.receiveorgcaption,t.outdate,t.receivedate,t.usabledate,t.flag");
const QString kFrom = QStringLiteral(" from sys_partymember_transfer t "
                                     "left join d01 s on s.d0107 = t.comeoutorgname "
                                     "left join d01 r on r.d0107 = t.receiveorgname ");

TTransferRow rowOf(const db::Query &query)
{
    return {query.text(0), query.text(1), query.text(2), query.text(3), query.text(4), query.text(5), query.text(6),
        query.text(7), query.text(8), query.text(9), query.text(10), query.text(11), query.text(12)};
}

// The rows of a column the user answers for: the system user every code
// starting with the unit's, a unit user the unit's own.
QString scope(const QString &column, const TTransferUser &user)
{
    // Both forms use the ":UNIT" placeholder, which scopeValues binds.
    return user.isSystem ? query::InSubtree(QStringLiteral("t.") + column, QStringLiteral(":UNIT"))
                         : QStringLiteral("t.%1 = :UNIT").arg(column);
}

QVariantMap scopeValues(const TTransferUser &user) { return {{QStringLiteral("UNIT"), user.unit}}; }

// The tab's flags as a list of literals; they are this file's own constants.
QString flagList(const QStringList &flags)
{
    // Each flag is wrapped in single quotes as it stands, with no escaping.
    QStringList quoted;
    for (const QString &flag : flags)
        quoted << u'\'' + flag + u'\'';
    return quoted.join(u',');
}

[[noreturn]] void refuse(const QString &message) { throw svc::TAppError(svc::TErrorKind::Refused, message); }

} // namespace

QString TDataManager::UnitType(const QString &code) const
{
    db::Query unit(m_connection, QStringLiteral("select d0121 from d01 where d0107 = :CODE"));
    unit.bind(QStringLiteral("CODE"), code).exec();
    // An unknown code gives an empty type.
    return unit.next() ? unit.text(0) : QString();
}

QString TDataManager::ManagingUnitOf(const QString &code) const
{
    QSet<QString> passed;
    QString current = code.trimmed();
    // Walks up through d0127 until it reaches a unit that is not grassroots, and returns that
    // unit's code. With branch B under C, both grassroots, and C under D, which is not, the result
    // is D.
    for (;;) {
        db::Query unit(m_connection, QStringLiteral("select d0127,d0121,d0107,d0101 from d01 where d0107 = :CODE"));
        unit.bind(QStringLiteral("CODE"), current).exec();
        // An empty current code means the walk went past the top, so the refusal names the
        // starting code instead.
        if (!unit.next())
            refuse(current.isEmpty() ? QStringLiteral("“%1”以上没有管理党组织，无法办理组织关系转接！").arg(code)
                                     : QStringLiteral("党组织“%1”不存在，无法确定其管理党组织！").arg(current));
        if (!IsGrassRootsType(unit.text(1)))
            return unit.text(2);
        passed.insert(current);
        current = unit.text(0);
        // A parent already passed means the links loop, and the walk stops rather than running
        // forever.
        if (passed.contains(current))
            refuse(QStringLiteral("党组织“%1”的上级关系形成循环，无法确定其管理党组织！").arg(code));
    }
}

bool TDataManager::IsManagingUnit(const QString &code) const
{
    const QString type = UnitType(code);
    // An unknown code has an empty type and counts as not managing.
    return !type.isEmpty() && !IsGrassRootsType(type);
}

void TDataManager::AddTransfer(const TTransferRecord &record, const QString &userUnit)
{
    db::Query unit(m_connection, QStringLiteral("select d0121,d0127 from d01 where d0107 = :CODE"));
    unit.bind(QStringLiteral("CODE"), userUnit).exec();
    if (!unit.next())
        refuse(QStringLiteral("党组织“%1”不存在，无法办理组织关系转接！").arg(userUnit));
    // A grassroots user gives state Requested and starts the sending side from its parent unit.
    // Any other user gives Approved and starts from its own unit.
    const bool grassRoots = IsGrassRootsType(unit.text(0));
    const QString state = grassRoots ? TransferFlag::Requested : TransferFlag::Approved;
    const QString sending = ManagingUnitOf(grassRoots ? unit.text(1) : userUnit);
    const QString receiving = ManagingUnitOf(record.receivingUnit);
    try {
        db::Query(m_connection,
            QStringLiteral(
                "insert into SYS_PARTYMEMBER_TRANSFER(PARTYMEMBERID,PARTYMEMBERNAME,COMEOUTORGNAME,"
                "COMEOUTORGCAPTION,RECEIVEORGNAME,RECEIVEORGCAPTION,FILENAME,USABLEDATE,personstatus,OUTDATE,"
                "PARTYTYPE,FLAG,OLDOUTDATE,OLDOUTTYPE )values (:PARTYMEMBERID,:PARTYMEMBERNAME,:COMEOUTORGNAME,"
                ":COMEOUTORGCAPTION,:RECEIVEORGNAME,:RECEIVEORGCAPTION,:FILENAME,:USABLEDATE,:personstatus,"
                ":OUTDATE,:PARTYTYPE,:FLAG,:OLDOUTDATE,:OLDOUTTYPE)"))
            .bind({{"PARTYMEMBERID", record.personKey}, {"PARTYMEMBERNAME", record.personName},
                {"COMEOUTORGNAME", sending}, {"COMEOUTORGCAPTION", record.sendingCaption},
                {"RECEIVEORGNAME", receiving}, {"RECEIVEORGCAPTION", record.receivingCaption},
                {"FILENAME", record.fileName}, {"USABLEDATE", record.usableDate}, {"personstatus", record.personStatus},
                {"OUTDATE", record.outDate}, {"PARTYTYPE", state}, {"FLAG", state}, {"OLDOUTDATE", record.oldOutDate},
                {"OLDOUTTYPE", record.oldOutType}})
            .exec();
    } catch (const db::Error &error) {
        // SQL state 23505 is a unique violation, turned into a Conflict naming the person; every
        // other database error is rethrown unchanged.
        if (error.sqlState() == QLatin1String("23505"))
            throw svc::TAppError(svc::TErrorKind::Conflict,
                QStringLiteral("“%1”已在组织关系转接中，不能再次转出！").arg(record.personName), error.sqlState());
        throw;
    }
}

bool TDataManager::SetFlag(const QString &personKey, const QString &flag, const QString &shownFlag)
{
    db::Query update(m_connection,
        QStringLiteral("update SYS_PARTYMEMBER_TRANSFER set FLAG = :FLAG "
                       "WHERE partymemberid = :KEY and FLAG = :SHOWN"));
    update.bind({{"FLAG", flag}, {"KEY", personKey}, {"SHOWN", shownFlag}}).exec();
    // True only if the flag was still the one shown; a row changed in the meantime, or a missing
    // row, gives false.
    return update.rowsAffected() == 1;
}

std::vector<TTransferRow> TDataManager::ReadTab(TTransferTab tab, const TTransferUser &user)
{
    const QString column = TabUnitColumn(tab);
    // Before reading, rows for the user's own unit with partytype '1' and flag '0' become flag
    // '1'. This uses plain equality even for a system user.
    db::Query(m_connection,
        QStringLiteral("update sys_partymember_transfer set flag = '1' "
                       "where %1 = :UNIT and partytype = '1' and flag = '0'")
            .arg(column))
        .bind(QStringLiteral("UNIT"), user.unit)
        .exec();
    db::Query rows(m_connection,
        QStringLiteral("select %1 %2 where %3 and t.flag in (%4) "
                       "order by t.partymembername, t.partymemberid")
            .arg(kColumns, kFrom, scope(column, user), flagList(TabFlags(tab, user.isSystem))));
    rows.bind(scopeValues(user)).exec();
    std::vector<TTransferRow> result;
    while (rows.next())
        result.push_back(rowOf(rows));
    return result;
}

TTransferRow TDataManager::ReadRow(const QString &personKey)
{
    db::Query row(m_connection, QStringLiteral("select %1 %2 where t.partymemberid = :KEY").arg(kColumns, kFrom));
    row.bind(QStringLiteral("KEY"), personKey).exec();
    // An unknown key gives a default-constructed row.
    return row.next() ? rowOf(row) : TTransferRow{};
}

bool TDataManager::Accept(const QString &personKey)
{
    // Moves only from flag '1' to '3' and stamps receivedate as YYYYMMDD.
    db::Query update(m_connection,
        QStringLiteral("update sys_partymember_transfer set flag = '3', "
                       "receivedate = to_char(current_date,'YYYYMMDD') "
                       "where partymemberid = :KEY and flag = '1'"));
    update.bind(QStringLiteral("KEY"), personKey).exec();
    return update.rowsAffected() == 1;
}

bool TDataManager::UndoAccept(const QString &personKey)
{
    // The reverse of Accept: only flag '3' goes back to '1', and receivedate is cleared.
    db::Query update(m_connection,
        QStringLiteral("update sys_partymember_transfer set flag = '1', receivedate = '' "
                       "where partymemberid = :KEY and flag = '3'"));
    update.bind(QStringLiteral("KEY"), personKey).exec();
    return update.rowsAffected() == 1;
}

void TDataManager::PutBack(const QString &personKey)
{
    // The departure goes back to what it was before the transfer (usually
    // nothing), and the status to the one the person had then.
    db::Query(m_connection,
        QStringLiteral("UPDATE C03 SET C0317 = coalesce(t.oldoutdate,''), "
                       "C0321 = coalesce(t.oldouttype,''), C0327 = null "
                       "FROM sys_partymember_transfer t "
                       "WHERE t.partymemberid = :KEY AND C03.A0000 = :KEY"))
        .bind(QStringLiteral("KEY"), personKey)
        .exec();
    // The status is restored only when the register row saved a non-empty one.
    db::Query(m_connection,
        QStringLiteral("UPDATE A01 SET A0159 = t.personstatus FROM sys_partymember_transfer t "
                       "WHERE t.partymemberid = :KEY AND A01.A0000 = :KEY "
                       "AND coalesce(t.personstatus,'') <> ''"))
        .bind(QStringLiteral("KEY"), personKey)
        .exec();
}

TTransferOutcome TDataManager::Dismiss(TTransferTab tab, const QString &personKey, const TTransferUser &user)
{
    db::Transaction transaction(m_connection);
    // The row is locked and must lie in the user's scope for the tab's unit column.
    db::Query current(m_connection,
        QStringLiteral("select t.flag from sys_partymember_transfer t "
                       "where t.partymemberid = :KEY and %1 for update")
            .arg(scope(TabUnitColumn(tab), user)));
    current.bind(scopeValues(user)).bind(QStringLiteral("KEY"), personKey).exec();
    const std::optional<TDismissal> dismissal =
        current.next() ? Dismissal(tab, user.isSystem, current.text(0)) : std::nullopt;
    // No row in scope, or no dismissal for its current flag, gives Changed and writes nothing.
    if (!dismissal)
        return TTransferOutcome::Changed;
    // PutBack reads the register row, so it has to run before the row is deleted.
    if (dismissal->putBack)
        PutBack(personKey);
    db::Query row(m_connection,
        dismissal->deleteRow ? QStringLiteral(" delete from sys_partymember_transfer  WHERE (partymemberid = :KEY) ")
                             : QStringLiteral("update SYS_PARTYMEMBER_TRANSFER set FLAG = :FLAG "
                                              "WHERE partymemberid = :KEY"));
    row.bind(QStringLiteral("KEY"), personKey);
    if (!dismissal->deleteRow)
        row.bind(QStringLiteral("FLAG"), dismissal->newFlag);
    row.exec();
    transaction.commit();
    return dismissal->deleteRow ? TTransferOutcome::Deleted : TTransferOutcome::Marked;
}

namespace {

// Both sides are fixed-width "YYYY-MM-DD" text, so the string comparison follows date order. An
// empty usabledate never expires.
const QString kExpired = QStringLiteral("coalesce(t.usabledate,'') <> '' "
                                        "and t.usabledate < to_char(current_date,'YYYY-MM-DD')");

} // namespace

std::vector<TTransferRow> TDataManager::ExpiredRows(const TTransferUser &user)
{
    // The user may stand on either side of the transfer, and the oldest expiry comes first.
    db::Query rows(m_connection,
        QStringLiteral("select %1 %2 where %3 and (%4 or %5) "
                       "order by t.usabledate, t.partymembername, t.partymemberid")
            .arg(kColumns, kFrom, kExpired, scope(QStringLiteral("comeoutorgname"), user),
                scope(QStringLiteral("receiveorgname"), user)));
    rows.bind(scopeValues(user)).exec();
    std::vector<TTransferRow> result;
    while (rows.next())
        result.push_back(rowOf(rows));
    return result;
}

bool TDataManager::Revoke(const QString &personKey, const TTransferUser &user)
{
    db::Transaction transaction(m_connection);
    db::Query current(m_connection,
        QStringLiteral("select t.flag from sys_partymember_transfer t "
                       "where t.partymemberid = :KEY and %1 and (%2 or %3) for update")
            .arg(kExpired, scope(QStringLiteral("comeoutorgname"), user),
                scope(QStringLiteral("receiveorgname"), user)));
    current.bind(scopeValues(user)).bind(QStringLiteral("KEY"), personKey).exec();
    if (!current.next())
        return false;
    // Rows with a completed flag keep the person's current state, and every other row puts the
    // departure back first.
    if (!IsCompletedFlag(current.text(0)))
        PutBack(personKey);
    db::Query(m_connection, QStringLiteral(" delete from sys_partymember_transfer  WHERE (partymemberid = :KEY) "))
        .bind(QStringLiteral("KEY"), personKey)
        .exec();
    transaction.commit();
    return true;
}

int TDataManager::PendingBits(const QString &unit)
{
    // The unit is matched exactly as sender or receiver, and group by gives each flag once before
    // its bit is ORed in.
    db::Query flags(m_connection,
        QStringLiteral("select flag from sys_partymember_transfer where ((COMEOUTORGNAME = :UNIT and "
                       "(flag='0' or flag='2' or flag='3' or flag='4' or flag='6' or flag='9')) or "
                       "(RECEIVEORGNAME = :UNIT and flag='1')) group by flag order by flag "));
    flags.bind(QStringLiteral("UNIT"), unit).exec();
    int bits = 0;
    while (flags.next())
        bits |= PendingBitOf(flags.text(0));
    return bits;
}

} // namespace workflows
