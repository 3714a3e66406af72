// The commands of the transfer register screen and the reminders of the
// member screen: the checks of the ticked rows, the questions through the
// UI service, and one register operation per row. The screen only shows
// the lists and removes what a command reports as gone.
#pragma once

#include "membership/TransferRegister.h"

#include <functional>

class IUiService;

namespace workflows {

// The placement of accepted rows (the receiving side's dialog); false when
// the user cancelled it.
using TPlacement = std::function<bool()>;

enum class TDismissCommand { RefuseOut, Delete, DeleteAll };

// What a command did to the rows it was given.
struct TCommandResult {
    QStringList removed; // keys that leave the list
    QStringList changed; // names of rows another client moved on meanwhile
    bool changedSomething = false;
};

class TTransferCommands {
public:
    TTransferCommands(db::Connection &connection, IUiService &ui, TTransferUser user, TPlacement placement = {});

    const TTransferUser &User() const { return m_user; }
    TDataManager &Register() { return m_register; }

    // "同意转出" on the requests tab.
    TCommandResult ApproveOut(const std::vector<TTransferRow> &ticked);
    // "同意接收" on the incoming tab: accepted rows go to placement; a
    // cancelled placement takes them back to "1".
    TCommandResult AcceptIn(const std::vector<TTransferRow> &ticked);
    // "拒绝接收" on the incoming tab.
    TCommandResult RefuseIn(const std::vector<TTransferRow> &ticked);
    // "拒绝转出" (requests tab), "删  除" and "全部删除" (refused and completed
    // tabs); rows are the ticked ones, or every row of the list for DeleteAll.
    TCommandResult Dismiss(TTransferTab tab, TDismissCommand command, const std::vector<TTransferRow> &rows);

    // The reminders when the member screen becomes active on a networked
    // installation: at most one question. True when the user asked for the
    // register screen; expired rows are revoked on the spot.
    bool Remind();

    // Told once after a command when rows had been moved on by another client.
    static QString ChangedMessage(const QStringList &names);

private:
    void reportChanged(const TCommandResult &result);

    IUiService &m_ui;
    TTransferUser m_user;
    TPlacement m_placement;
    TDataManager m_register;
};

} // namespace workflows
