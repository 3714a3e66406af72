// The units an organisation belongs to (set D16, "所在单位信息") as the
// organisation card lists them and the unit dialog ("单位信息") edits them:
// the list in its order, the dialog's dependent items and checks, and the
// saves. Every value is bound; a unit is identified by the values it was
// read with (D16 has no key), never by a name pasted into a statement.
#pragma once

#include "forms/RecordHooks.h"
#include "forms/RecordSet.h"
#include "forms/RecordStatements.h"

#include <QVariantMap>
#include <optional>
#include <vector>

class IUiService;
namespace meta {
class TOpenStructure;
}

namespace records {

class IRuleValues;

// The dialog's items in its order.
const QStringList &UnitItems();
// The four staff counts, compared as numbers.
bool IsCountItem(const QString &item);

// Which items the nature (D1631) and the legal-person flag (D1699) leave
// enabled; ApplyUnitDependencies also clears the disabled ones' values.
std::vector<TItemState> UnitItemStates(const IRuleValues &values);
std::vector<TItemState> ApplyUnitDependencies(QVariantMap &values);

// The dialog's checks before a save, first message wins; empty when none.
QString CheckUnit(const IRuleValues &values);

class TUnitInformation {
public:
    // log may be null: nothing is logged.
    TUnitInformation(
        db::Connection &connection, const meta::TOpenStructure &structure, IUiService &ui, IRecordLog *log = nullptr);

    // Reads the organisation's units in their order (SORTID). Throws db::Error.
    void Open(const QString &organisation);
    const QString &Organisation() const { return m_organisation; }
    TRecordSet &Units() { return m_units; }
    // The unit's values of a listed row, by item.
    QVariantMap ValuesOf(int row) const;

    // New mode: checks, refuses a name the organisation has already, inserts
    // with SORTID = the number of its units + 1, "保存成功!". False when
    // refused or failed (the message shown).
    bool Add(const QVariantMap &values);
    // Edit mode of a listed row: the same checks, a name another of the
    // organisation's units has is refused, the row found by its stored
    // values is updated, "修改成功". False when refused or failed.
    bool Update(int row, const QVariantMap &values);
    // Asks "确定要删除 “<name>” 的所有信息吗？" and deletes on OK.
    bool Remove(int row);
    // Moves a listed unit up (-1) or down (+1); its new row, or -1.
    int Move(int row, int step);

private:
    bool refused(const QVariantMap &values, int exceptRow);
    bool failed(const std::exception &error);
    void reopen();

    db::Connection &m_connection;
    IUiService &m_ui;
    void prepareLog(TRecordChange::Kind kind, const QVariantMap &oldValues, const QVariantMap &newValues);
    void writeLog();
    void writeRow(const TRecordStatement &statement);

    IRecordLog *m_log;
    TRecordSet m_units;
    QString m_organisation;
};

} // namespace records
