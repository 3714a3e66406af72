// The save, undo and delete flow of the editing screens, with its questions
// and messages: what the host form and the set window do when the user
// presses "保  存", "撤  销" or "删  除", changes the tab or closes.
#pragma once

#include "forms/PostErrors.h"
#include "forms/RecordHooks.h"

#include <functional>

class IUiService;
namespace meta { class TCustomDBTable; }

namespace records {

class TRecordSet;

class TRecordEditor {
public:
    TRecordEditor(db::Connection &connection, IUiService &ui, TRecordHooks hooks,
                  TPostErrorTexts texts = TPostErrorTexts::Host);

    // The checks before a save, each failure shown and ending the save: an
    // empty list (the host's), then (after the written values are trimmed
    // and the derived items completed) the required/format check, the codes
    // and the save-time rules; then the write. True when the row was stored
    // (or had nothing pending). A failed save keeps the user's input.
    bool Post(TRecordSet &set, const meta::TCustomDBTable &viewTable, bool listHasRows = true);
    // Asks "确定要删除吗？"; deletes the current row and keeps the set's
    // placeholder row. True when the row was deleted.
    bool Delete(TRecordSet &set);
    // Undoes the pending change.
    void Cancel(TRecordSet &set);
    // "是否保存修改？" for a pending change: Yes saves (false when that
    // failed), No leaves the change pending.
    bool AskToSave(TRecordSet &set, const meta::TCustomDBTable &viewTable, bool listHasRows = true);

    // A check made inside the deletion's transaction, before anything is
    // deleted: the refusal shown to the user, or empty to go on.
    using TDeletionGuard = std::function<QString(db::Connection &)>;
    // Deletes everything of a person or unit through Pro_DelInfo after the
    // question naming it; business is the view name. True when deleted.
    bool DeleteAllInformation(const QString &key, const QString &name, const QString &business,
                              const TDeletionGuard &guard = {});

    // Whether the failed step was reported; a failure the editor does not
    // know is passed on.
    void ReportFailure(const std::exception &error);

private:
    // Reads the set again after a save that changed other rows of it too.
    void ReloadKeepingCurrent(TRecordSet &set, const QStringList &changedItems);

    db::Connection &m_connection;
    IUiService &m_ui;
    TRecordHooks m_hooks;
    TPostErrorTexts m_texts;
};

} // namespace records
