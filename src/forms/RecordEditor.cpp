/*
 * Drives a screen's save, delete, cancel and whole-record deletion for a record set, and shows
 * failures to the user instead of throwing them. A save runs in a fixed order: trim and derive
 * values, the local check, the code check, the hooks' own check, then TRecordWriter. After a save
 * that changes other items, the set is read again and the saved row is found again. ReportFailure
 * turns each caught exception into a message.
 */
#include "forms/RecordEditor.h"

#include "metadata/CustomStructure.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "forms/ProcedureCall.h"
#include "forms/PersonPostValues.h"
#include "forms/RecordCheck.h"
#include "forms/RecordSet.h"
#include "forms/RecordWriter.h"

namespace records {

TRecordEditor::TRecordEditor(db::Connection &connection, IUiService &ui, TRecordHooks hooks, TPostErrorTexts texts)
    : m_connection(connection), m_ui(ui), m_hooks(hooks), m_texts(texts)
{
}

void TRecordEditor::ReportFailure(const std::exception &error)
{
    // The row-changed case is tested first; a db::Error gets the screen's wording for its
    // SQLSTATE, or the database's own message when there is none.
    if (dynamic_cast<const TRowChangedError *>(&error)) {
        m_ui.warning(RowChangedMessage());
    } else if (const auto *dbError = dynamic_cast<const db::Error *>(&error)) {
        const QString text = PostErrorMessage(dbError->sqlState(), m_texts);
        m_ui.warning(text.isEmpty() ? dbError->message() : text);
    } else {
        svc::ShowError(m_ui, error);
    }
}

bool TRecordEditor::Post(TRecordSet &set, const meta::TCustomDBTable &viewTable, bool listHasRows)
{
    // A set with no changes counts as saved.
    if (!set.IsModified())
        return true;
    if (!listHasRows) {
        m_ui.information(QStringLiteral("列表没有信息,不能保存修改!"));
        return false;
    }
    // Trimmed and derived items first: the checks see the values as they
    // will be stored.
    TrimWrittenValues(set);
    CompleteDerivedItems(set);
    if (const TCheckFailure failure = CheckRecord(set, viewTable, m_hooks.Rules())) {
        m_ui.information(failure.message);
        return false;
    }
    try {
        // The code check reads the code tables and may throw, so it runs under its own catch.
        if (const TCheckFailure failure = CheckCodes(m_connection, set, viewTable, m_hooks.Rules())) {
            m_ui.information(failure.message);
            return false;
        }
    } catch (const std::exception &error) {
        ReportFailure(error);
        return false;
    }
    // A message of blanks only counts as no objection.
    if (const QString message = m_hooks.Rules().CheckBeforePost(set, set.TableName()); !message.trimmed().isEmpty()) {
        m_ui.information(message);
        return false;
    }
    try {
        TRecordWriter(m_connection, m_hooks).Post(set);
    } catch (const std::exception &error) {
        ReportFailure(error);
        return false;
    }
    // For A98 the save can rewrite A9804 in other rows, so the set is read again.
    if (const QStringList changed = ItemsChangedAfterPost(set.TableName()); !changed.isEmpty())
        ReloadKeepingCurrent(set, changed);
    return true;
}

void TRecordEditor::ReloadKeepingCurrent(TRecordSet &set, const QStringList &changedItems)
{
    // The saved values are copied before Open replaces the rows.
    const std::vector<QVariant> posted = set.RowAt(set.CurrentRow()).values;
    try {
        set.Open(m_connection, set.Key());
    } catch (const svc::TAppError &error) {
        svc::ShowError(m_ui, error);
        return;
    }
    // The saved row is the one holding what was saved, apart from the items
    // changed after the save.
    for (int r = 0; r < set.RowCount(); ++r) {
        bool same = true;
        for (int c = 0; c < set.Columns().size() && same; ++c)
            same = changedItems.contains(set.Columns()[c]) || SameValue(set.ValueAt(r, c), posted[size_t(c)]);
        if (same) {
            set.SetCurrentRow(r);
            return;
        }
    }
}

bool TRecordEditor::Delete(TRecordSet &set)
{
    // With no current row, or when the question is cancelled, nothing is deleted.
    if (set.CurrentRow() < 0 || !m_ui.askOkCancel(QStringLiteral("确定要删除吗？")))
        return false;
    try {
        TRecordWriter(m_connection, m_hooks).Delete(set);
        return true;
    } catch (const std::exception &error) {
        ReportFailure(error);
        return false;
    }
}

void TRecordEditor::Cancel(TRecordSet &set)
{
    set.Cancel();
}

bool TRecordEditor::AskToSave(TRecordSet &set, const meta::TCustomDBTable &viewTable, bool listHasRows)
{
    // No changes, or the answer No, lets the caller go on without saving; Yes returns the save's
    // result.
    if (!set.IsModified() || !m_ui.askYesNo(QStringLiteral("是否保存修改？")))
        return true;
    return Post(set, viewTable, listHasRows);
}

bool TRecordEditor::DeleteAllInformation(const QString &key, const QString &name, const QString &business,
                                         const TDeletionGuard &guard)
{
    if (!m_ui.askOkCancel(QStringLiteral("确定要删除 “%1” 的所有信息吗？").arg(name)))
        return false;
    try {
        TRecordChange change;
        change.kind = TRecordChange::Delete;
        // An organisation is keyed by D0107, a member or applicant by A0000.
        change.keyField = business == QLatin1String("PartyOrg") ? QStringLiteral("D0107") : QStringLiteral("A0000");
        change.key = key;
        // The log entry is prepared before the transaction opens and written after the procedure,
        // before the commit.
        m_hooks.Log().Prepare(m_connection, change);
        db::Transaction transaction(m_connection);
        // The guard, when given, runs inside the transaction; a non-empty refusal returns without
        // calling the procedure or committing.
        if (const QString refusal = guard ? guard(m_connection) : QString(); !refusal.isEmpty()) {
            m_ui.information(refusal);
            return false;
        }
        // The business name is passed upper-cased, after the key.
        CallProcedure(m_connection, QStringLiteral("Pro_DelInfo"), {key, business.toUpper()});
        m_hooks.Log().Write(m_connection);
        transaction.commit();
    } catch (const std::exception &error) {
        // The fixed text, and the server's reason under it.
        m_ui.warning(QStringLiteral("删除信息出错，请检查数据是否正确！\n") + svc::ErrorText(error));
        return false;
    }
    m_ui.information(QStringLiteral("信息删除成功！"));
    return true;
}

} // namespace records
