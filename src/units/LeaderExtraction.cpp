/*
 * Lists the leader candidates of a unit from the posts its members hold and copies the ticked ones
 * into the unit's D30 list. ReadLeaderCandidates joins A01 and A02 with KZ27 and ZB09 for the
 * short names. It keeps the posts whose code starts with H0, whose A0265 is null or blank, and
 * whose person meets IsMemberCondition. AddLeaders writes each ticked candidate not yet listed,
 * all inside one transaction, after locking the unit's D01 row.
 */
#include "units/LeaderExtraction.h"

#include "metadata/PartyCodes.h"
#include "platform/Database.h"

namespace records {

std::vector<TLeaderCandidate> ReadLeaderCandidates(db::Connection &connection, const QString &unit)
{
    // Every column the D30 row takes is read here, not only those shown.
    db::Query query(connection,
                    QStringLiteral("SELECT A02.A0000,A0101,a02.a0215,a02.a0243,kz27.code_abr2 as kz27abr2,"
                                   "zb09.code_abr2 as zb09abr2,a02.a0217,a02.a0221,a02.a0265 "
                                   " FROM A01 INNER JOIN A02 ON A01.A0000 = A02.A0000 "
                                   "LEFT JOIN KZ27 ON a02.a0215 = kz27.code  LEFT JOIN ZB09 ON a02.a0221 = zb09.code "
                                   " WHERE A02.A0203 = :UNIT and a0215 like 'H0%'  AND (A0265 IS NULL OR TRIM(A0265) = '') "
                                   " AND ") +
                        meta::IsMemberCondition() + QStringLiteral(" ORDER BY A0101"));
    query.bind(QStringLiteral(":UNIT"), unit).exec();
    std::vector<TLeaderCandidate> candidates;
    // The SELECT's column order is not the field order: column 6 (a0217) goes to postTitle, 7
    // (a0221) to rank, 3 (a0243) to appointed, 8 (a0265) to dismissed, and 4 and 5 to the short
    // names.
    while (query.next())
        candidates.push_back({query.text(0), query.text(1), query.text(2), query.text(6), query.text(7), query.text(3),
                              query.text(8), query.text(4), query.text(5)});
    return candidates;
}

TExtractionResult AddLeaders(db::Connection &connection, const QString &unit,
                             const std::vector<TLeaderCandidate> &ticked)
{
    TExtractionResult result;
    // With nothing ticked, the result has zero counts and no messages, and no transaction is
    // opened.
    if (ticked.empty())
        return result;
    db::Transaction transaction(connection);
    // The unit's row is locked so two extractions do not take the same SORTID.
    db::Query(connection, QStringLiteral("SELECT 1 FROM D01 WHERE D0107 = :UNIT FOR UPDATE"))
        .bind(QStringLiteral(":UNIT"), unit)
        .exec();
    // Read after the lock. Numbering continues after the unit's highest SORTID; with no D30 rows
    // COALESCE gives 0, so the first added row gets 1.
    qlonglong sort = connection
                         .scalar(QStringLiteral("SELECT COALESCE(MAX(SORTID), 0) FROM D30 WHERE D0107 = :UNIT"),
                                 {{QStringLiteral(":UNIT"), unit}})
                         .toLongLong();
    for (const TLeaderCandidate &leader : ticked) {
        // A candidate is present when the unit has a D30 row with the same trimmed name and post,
        // where a NULL D3007 counts as an empty post. A row inserted earlier in this loop is
        // visible in the same transaction, so a candidate ticked twice is added once.
        const bool present = connection
                                 .scalar(QStringLiteral("SELECT 1 FROM D30 WHERE D0107 = :UNIT AND TRIM(D3004) = :NAME "
                                                        "AND TRIM(COALESCE(D3007, '')) = :POST LIMIT 1"),
                                         {{QStringLiteral(":UNIT"), unit},
                                          {QStringLiteral(":NAME"), leader.name},
                                          {QStringLiteral(":POST"), leader.post}})
                                 .isValid();
        if (present) {
            ++result.present;
            continue;
        }
        // ++sort numbers only the inserted rows, so skipped candidates leave no gaps.
        db::Query(connection, QStringLiteral("insert into D30(D0107,D3004,D3011,D3014,D3017,D3021,D3007,SORTID) "
                                             "values (:D0107,:D3004,:D3011,:D3014,:D3017,:D3021,:D3007,:SORTID)"))
            .bind({{QStringLiteral(":D0107"), unit},
                   {QStringLiteral(":D3004"), leader.name},
                   {QStringLiteral(":D3011"), leader.postTitle},
                   {QStringLiteral(":D3014"), leader.rank},
                   {QStringLiteral(":D3017"), leader.appointed},
                   {QStringLiteral(":D3021"), leader.dismissed},
                   {QStringLiteral(":D3007"), leader.post},
                   {QStringLiteral(":SORTID"), ++sort}})
            .exec();
        ++result.added;
    }
    // Committed only after every row. A db::Error from any statement leaves before this line, so
    // none of the rows are committed.
    transaction.commit();
    if (result.added > 0)
        result.messages << QStringLiteral("信息添加成功!");
    if (result.present > 0)
        result.messages << QStringLiteral("信息已经存在,请勿重复添加!");
    return result;
}

} // namespace records
