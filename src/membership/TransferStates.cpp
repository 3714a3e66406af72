/*
 * Pure rules for the transfer register screen: each tab's caption, the register column that ties
 * its rows to the user's unit, and the flags it lists, which differ between the system user and a
 * unit user. Dismissal turns a tab, the user kind and a row's current flag into delete, mark or
 * put-back, or into nothing when that combination is not allowed. PendingBitOf and PendingQuestion
 * turn row flags into the reminder's bit set and then into its text.
 */
#include "membership/TransferStates.h"

namespace workflows {

using namespace TransferFlag;

QString TabCaption(TTransferTab tab)
{
    switch (tab) {
    case TTransferTab::Out:
        return QStringLiteral("要求转出的党员");
    case TTransferTab::In:
        return QStringLiteral("要求转入的党员");
    case TTransferTab::Refused:
        return QStringLiteral("被对方拒绝接收的党员");
    case TTransferTab::Completed:
        break;
    }
    return QStringLiteral("已成功转出的党员");
}

QString TabUnitColumn(TTransferTab tab)
{
    return tab == TTransferTab::In ? QStringLiteral("RECEIVEORGNAME") : QStringLiteral("COMEOUTORGNAME");
}

QStringList TabFlags(TTransferTab tab, bool isSystem)
{
    switch (tab) {
    case TTransferTab::Out:
        return {Requested};
    case TTransferTab::In:
        return {Approved};
    case TTransferTab::Refused:
        // Each side also sees the rows the other side already dismissed: the system user sees "7",
        // a unit user's mark, and a unit user sees "6". The second dismissal can then remove the
        // row.
        return {Refused, isSystem ? RefusedUnitDone : RefusedSystemDone};
    case TTransferTab::Completed:
        break;
    }
    return {Accepted, Placed, isSystem ? DoneUnitDone : DoneSystemDone};
}

bool IsGrassRootsType(const QString &unitType)
{
    static const QStringList types = {QStringLiteral("413"), QStringLiteral("423"), QStringLiteral("631"),
        QStringLiteral("632"), QStringLiteral("711"), QStringLiteral("799")};
    // Trimmed so that a type read with padding still matches.
    return types.contains(unitType.trimmed());
}

bool IsCompletedFlag(const QString &flag) { return flag == Placed || flag == DoneUnitDone || flag == DoneSystemDone; }

std::optional<TDismissal> Dismissal(TTransferTab tab, bool isSystem, const QString &flag)
{
    const TDismissal deleted{true, {}, false};
    const auto marked = [](const QString &next) { return TDismissal{false, next, false}; };
    const auto put = [](TDismissal d) {
        d.putBack = true;
        return d;
    };
    switch (tab) {
    case TTransferTab::Out:
        if (flag != Requested)
            return std::nullopt;
        return isSystem ? marked(RefusedSystemDone) : put(deleted);
    case TTransferTab::Refused:
        if (flag == Refused)
            return isSystem ? marked(RefusedSystemDone) : put(marked(RefusedUnitDone));
        // This is the second dismissal: the flag is the other side's mark, so the row is deleted.
        // Example: a unit user on the Refused tab with flag "6" deletes the row and puts the
        // person back.
        if (flag == (isSystem ? RefusedUnitDone : RefusedSystemDone))
            return isSystem ? deleted : put(deleted);
        return std::nullopt;
    case TTransferTab::Completed:
        // A completed transfer is never put back: both of its branches leave putBack false.
        if (flag == Accepted || flag == Placed)
            return marked(isSystem ? DoneSystemDone : DoneUnitDone);
        if (flag == (isSystem ? DoneUnitDone : DoneSystemDone))
            return deleted;
        return std::nullopt;
    case TTransferTab::In:
        break;
    }
    return std::nullopt;
}

int PendingBitOf(const QString &flag)
{
    if (flag == Requested)
        return PendingBit::Out;
    if (flag == Approved)
        return PendingBit::In;
    if (flag == Refused)
        return PendingBit::Refused;
    if (flag == Accepted || flag == Placed)
        return PendingBit::Completed;
    if (flag == RefusedSystemDone)
        return PendingBit::RefusedDone;
    if (flag == DoneSystemDone)
        return PendingBit::CompletedDone;
    // Flags "5", "7", "8" and any unknown flag add no bit, so those rows raise no reminder.
    return 0;
}

QString PendingQuestion(int bits, bool isSystem)
{
    if (bits == 0)
        return {};
    // Example: bits 1 for a unit user gives the short question; bits 1 for the system user falls
    // through to the one-line list.
    if (bits == PendingBit::Out && !isSystem)
        return QStringLiteral("有党员需要转接组织关系，现在是否办理？");
    QString text;
    if (bits & PendingBit::Out)
        text += QStringLiteral("有党员需要转出组织关系;\r\n");
    if (bits & PendingBit::In)
        text += QStringLiteral("有党员需要转入组织关系;\r\n");
    if (bits & (PendingBit::Refused | PendingBit::RefusedDone))
        text += QStringLiteral("有党员转出被拒绝接收;\r\n");
    if (bits & (PendingBit::Completed | PendingBit::CompletedDone))
        text += QStringLiteral("有党员组织关系被成功转出;\r\n");
    return text + QStringLiteral("现在是否办理？");
}

QString ExpiryQuestion(const QString &personName) { return personName + QStringLiteral("已过有效期,是否处理？"); }

} // namespace workflows
