/*
 * Carries out the transfer register screen's commands. Each command checks that rows were ticked,
 * asks through the UI service, makes one register call per row and collects the outcome in a
 * TCommandResult: keys of rows that leave the list, and names of rows found already moved on.
 * Those names are told once, through reportChanged, after the last row. AcceptIn adds a placement
 * step after accepting, and Remind asks at most one question when the member screen becomes
 * active.
 */
#include "membership/TransferCommands.h"

#include "platform/UiService.h"

namespace workflows {

namespace {

// A row the command moved leaves the list; one it found moved on is reported.
void note(TCommandResult &result, const TTransferRow &row, bool done)
{
    // changedSomething is set only here, so a command whose every row was found moved on reports
    // no change.
    if (done) {
        result.removed << row.key;
        result.changedSomething = true;
    } else {
        result.changed << row.name;
    }
}

} // namespace

TTransferCommands::TTransferCommands(
    db::Connection &connection, IUiService &ui, TTransferUser user, TPlacement placement)
    : m_ui(ui), m_user(std::move(user)), m_placement(std::move(placement)), m_register(connection)
{ }

QString TTransferCommands::ChangedMessage(const QStringList &names)
{
    // All names go into one message, joined with the Chinese enumeration comma.
    return QStringLiteral("以下人员的转接信息已被其他用户改变，未作处理，请刷新后再办理：\n%1").arg(names.join(u'、'));
}

void TTransferCommands::reportChanged(const TCommandResult &result)
{
    if (!result.changed.isEmpty())
        m_ui.information(ChangedMessage(result.changed));
}

TCommandResult TTransferCommands::ApproveOut(const std::vector<TTransferRow> &ticked)
{
    TCommandResult result;
    // An empty selection only shows a message: no question is asked and the result is empty.
    if (ticked.empty()) {
        m_ui.information(QStringLiteral("请先选中要转出人员！"));
        return result;
    }
    for (const TTransferRow &row : ticked) {
        // Each row is asked about on its own; a No skips only that row and the loop goes on.
        if (!m_ui.askYesNo(QStringLiteral("是否同意将%1的组织关系，由%2转到%3")
                               .arg(row.name, row.SendingText(), row.ReceivingText())))
            continue;
        // row.flag, the flag the list showed, goes along with the new flag; a false return is
        // treated as the row having moved on.
        note(result, row, m_register.SetFlag(row.key, TransferFlag::Approved, row.flag));
    }
    reportChanged(result);
    return result;
}

TCommandResult TTransferCommands::AcceptIn(const std::vector<TTransferRow> &ticked)
{
    TCommandResult result;
    if (ticked.empty()) {
        m_ui.information(QStringLiteral("请先选中要转入党员！"));
        return result;
    }
    QStringList accepted;
    for (const TTransferRow &row : ticked) {
        if (!m_ui.askYesNo(QStringLiteral("是否同意将%1的组织关系，由%2转往%3")
                               .arg(row.name, row.SendingText(), row.ReceivingText())))
            continue;
        // A row the register will not accept is reported by name and takes no part in the
        // placement below.
        if (m_register.Accept(row.key))
            accepted << row.key;
        else
            result.changed << row.name;
    }
    if (!accepted.isEmpty()) {
        // Without a placement window the accepted rows wait in state "3" for
        // the receiving side's placement list.
        if (m_placement && !m_placement()) {
            // A cancelled placement takes back every accepted row through UndoAccept, so nothing
            // is removed and no change is reported, though rows found moved on are still told.
            for (const QString &key : accepted)
                m_register.UndoAccept(key);
        } else {
            result.removed = accepted;
            result.changedSomething = true;
        }
    }
    reportChanged(result);
    return result;
}

TCommandResult TTransferCommands::RefuseIn(const std::vector<TTransferRow> &ticked)
{
    TCommandResult result;
    if (ticked.empty()) {
        m_ui.information(QStringLiteral("请先选中要拒绝党员！"));
        return result;
    }
    // Unlike ApproveOut and AcceptIn, one confirmation covers every ticked row.
    if (!m_ui.askOkCancel(QStringLiteral("确定拒绝以上选中党员？")))
        return result;
    for (const TTransferRow &row : ticked)
        note(result, row, m_register.SetFlag(row.key, TransferFlag::Refused, row.flag));
    reportChanged(result);
    return result;
}

TCommandResult TTransferCommands::Dismiss(
    TTransferTab tab, TDismissCommand command, const std::vector<TTransferRow> &rows)
{
    TCommandResult result;
    if (rows.empty()) {
        // DeleteAll on an empty list stays silent, since there is nothing to delete.
        if (command != TDismissCommand::DeleteAll)
            m_ui.information(QStringLiteral("请先选中要拒绝人员"));
        return result;
    }
    // RefuseOut always asks about refusing; on the refused tab a non-system user is asked about
    // putting rows back; every other case asks about deleting.
    const QString question = command == TDismissCommand::RefuseOut ? QStringLiteral("确定拒绝以上选中人员？")
        : tab == TTransferTab::Refused && !m_user.isSystem ? QStringLiteral("确定将以上选中人员放回原支部？")
                                                           : QStringLiteral("确定将以上选中人员删除？");
    if (!m_ui.askOkCancel(question))
        return result;
    for (const TTransferRow &row : rows)
        note(result, row, m_register.Dismiss(tab, row.key, m_user) != TTransferOutcome::Changed);
    reportChanged(result);
    return result;
}

bool TTransferCommands::Remind()
{
    // Users whose unit is not a managing unit get no reminder at all.
    if (!m_register.IsManagingUnit(m_user.unit))
        return false;
    if (!m_user.isSystem) {
        const std::vector<TTransferRow> expired = m_register.ExpiredRows(m_user);
        if (!expired.empty()) {
            // Only the first expired row's name is asked about, but a Yes revokes every expired
            // row; either answer returns false, so the pending question waits for a later call.
            if (m_ui.askYesNo(ExpiryQuestion(expired.front().name))) {
                for (const TTransferRow &row : expired)
                    m_register.Revoke(row.key, m_user);
            }
            return false;
        }
    }
    const QString question = PendingQuestion(m_register.PendingBits(m_user.unit), m_user.isSystem);
    // An empty question means nothing is pending: no question, and false.
    return !question.isEmpty() && m_ui.askYesNo(question);
}

} // namespace workflows
