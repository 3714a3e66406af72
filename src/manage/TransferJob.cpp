/*
 * Drives the transfer register for one user the way the register screen does. TransferUserOf maps
 * a login to the unit it acts for, the system user taking the top unit. RunTransferJob refuses
 * users whose unit is not a managing unit, then either lists the four tabs, or changes one
 * person's row only when that person is listed on the tab the command belongs to, or revokes
 * expired rows. State changes pass the flag just read, and a false result is reported as a
 * concurrent change.
 */
#include "manage/TransferJob.h"

#include "context/Configuration.h"
#include "platform/Database.h"
#include "rights/RightManager.h"
#include "membership/TransferRegister.h"

#include <stdexcept>

namespace records {

using namespace workflows;

namespace {

// The tab a row in the state is dismissed from.
std::optional<TTransferTab> dismissalTab(const QString &flag)
{
    // Each dismissable state belongs to exactly one tab; any other state gives no tab, and the row
    // cannot be dismissed.
    if (flag == TransferFlag::Requested)
        return TTransferTab::Out;
    if (QStringList{TransferFlag::Refused, TransferFlag::RefusedSystemDone, TransferFlag::RefusedUnitDone}.contains(
            flag))
        return TTransferTab::Refused;
    if (QStringList{
            TransferFlag::Accepted, TransferFlag::Placed, TransferFlag::DoneUnitDone, TransferFlag::DoneSystemDone}
            .contains(flag))
        return TTransferTab::Completed;
    return std::nullopt;
}

QString line(const TTransferRow &row)
{
    // Fields in the order the header documents, tab-separated, one line per row.
    return QStringList{
        row.key, row.name, row.flag, row.sendingUnit, row.receivingUnit, row.outDate, row.receiveDate, row.usableDate}
        .join(u'\t');
}

// The row of the person on the user's tab, as the screen would list it.
std::optional<TTransferRow> listed(
    TDataManager &manager, TTransferTab tab, const TTransferUser &user, const QString &key)
{
    // Scans the whole tab as the screen reads it, so a person counts only when this user would see
    // them there.
    for (const TTransferRow &row : manager.ReadTab(tab, user))
        if (row.key == key)
            return row;
    return std::nullopt;
}

} // namespace

// The register user of a login: the system user answers for the top unit.
TTransferUser TransferUserOf(db::Connection &connection, const QString &login)
{
    const std::optional<TUser> user = TRightDBManager(connection).GetUserByLogin(login);
    if (!user)
        throw std::runtime_error(QStringLiteral("no user \"%1\"").arg(login).toStdString());
    // The top unit is the first unit by code whose parent is null or empty, trimmed.
    if (!user->isSystemUser())
        return {user->PartyOrgID, false};
    const QString top =
        connection.scalar(QStringLiteral("SELECT d0107 from d01 where COALESCE(d0127,'')='' ORDER BY d0107"))
            .toString()
            .trimmed();
    return {top, true};
}

int RunTransferJob(
    db::Connection &connection, const TTransferJobRequest &request, const TJobOutput &out, const TJobOutput &err)
{
    const TTransferUser user = TransferUserOf(connection, request.User);
    TDataManager manager(connection);
    // Checked before every action, listing included.
    if (!manager.IsManagingUnit(user.unit)) {
        err(QStringLiteral("没有权限使用此项功能！"));
        return 1;
    }
    const auto notListed = [&](const QString &tab) {
        err(QStringLiteral("%1 is not on the tab \"%2\" of user %3").arg(request.Key, tab, request.User));
        return 1;
    };
    const auto moved = [&] {
        err(QStringLiteral("%1: the row was changed by another user; nothing done").arg(request.Key));
        return 1;
    };

    switch (request.Action) {
    case TTransferAction::List: {
        // Tabs are printed in this order; a non-empty State keeps only rows whose flag equals it
        // exactly.
        for (const TTransferTab tab :
            {TTransferTab::Out, TTransferTab::In, TTransferTab::Refused, TTransferTab::Completed}) {
            for (const TTransferRow &row : manager.ReadTab(tab, user))
                if (request.State.isEmpty() || row.flag == request.State)
                    out(line(row));
        }
        return 0;
    }
    case TTransferAction::Approve:
    case TTransferAction::Accept:
    case TTransferAction::Refuse: {
        // Approve acts on the outgoing tab, accept and refuse on the incoming one.
        const TTransferTab tab = request.Action == TTransferAction::Approve ? TTransferTab::Out : TTransferTab::In;
        const std::optional<TTransferRow> row = listed(manager, tab, user, request.Key);
        if (!row)
            return notListed(TabCaption(tab));
        // Approve and refuse pass the flag read from the tab, so a row moved on meanwhile is not
        // changed and yields false.
        const bool done = request.Action == TTransferAction::Approve
            ? manager.SetFlag(row->key, TransferFlag::Approved, row->flag)
            : request.Action == TTransferAction::Accept ? manager.Accept(row->key)
                                                        : manager.SetFlag(row->key, TransferFlag::Refused, row->flag);
        if (!done)
            return moved();
        // The printed state is read back after the change, not assumed.
        out(QStringLiteral("%1\t%2").arg(row->key, manager.ReadRow(row->key).flag));
        return 0;
    }
    case TTransferAction::Dismiss: {
        const TTransferRow row = manager.ReadRow(request.Key);
        const std::optional<TTransferTab> tab = dismissalTab(row.flag);
        // An empty key from ReadRow counts as no row; "-" names the tab when the state has none.
        if (row.key.isEmpty() || !tab || !listed(manager, *tab, user, request.Key))
            return notListed(tab ? TabCaption(*tab) : QStringLiteral("-"));
        // Dismiss either deletes the row, marks it, or reports that another client changed it
        // first.
        switch (manager.Dismiss(*tab, request.Key, user)) {
        case TTransferOutcome::Changed:
            return moved();
        case TTransferOutcome::Deleted:
            out(QStringLiteral("%1\tdeleted").arg(request.Key));
            return 0;
        case TTransferOutcome::Marked:
            break;
        }
        out(QStringLiteral("%1\t%2").arg(request.Key, manager.ReadRow(request.Key).flag));
        return 0;
    }
    case TTransferAction::Expire:
        // Expire falls through the switch to the revocation below.
        break;
    }
    int revoked = 0;
    // Only rows that Revoke accepts are counted and printed; the total is printed even when it is
    // 0.
    for (const TTransferRow &row : manager.ExpiredRows(user)) {
        if (manager.Revoke(row.key, user)) {
            ++revoked;
            out(QStringLiteral("%1\trevoked\t%2").arg(row.key, row.name));
        }
    }
    out(QStringLiteral("%1 expired transfers revoked").arg(revoked));
    return 0;
}

int RunTransferJob(const TTransferJobRequest &request, const TJobOutput &out, const TJobOutput &err)
{
    const TConfiguration configuration =
        TConfiguration::read(InstallationFolder(request.Home), TConfiguration::Program::Main);
    db::Connection connection(configuration.connectionSettings());
    return RunTransferJob(connection, request, out, err);
}

} // namespace records
