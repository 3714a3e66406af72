/*
 * Edits the D16 unit rows of one organisation: TUnitInformation holds them in a TRecordSet keyed
 * by D0107, and Add, Update, Remove and Move each check, write inside a transaction and, on
 * success, read the set again. Open sets the organisation every statement and log entry uses; Add
 * refuses until one is set. Free functions give the rules: which items are enabled, how values are
 * stored and the checks before a save. Refusals and database errors are shown through ui and
 * reported as false or -1 rather than thrown.
 */
#include "units/UnitInformation.h"

#include "forms/CardRow.h"
#include "forms/PostErrors.h"
#include "forms/RecordCheck.h"
#include "forms/RecordStatements.h"
#include "forms/RecordWriter.h"
#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "metadata/OpenStructure.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "rules/RuleValues.h"
#include "units/RowOrder.h"

namespace records {

namespace {

const QString unitSet = QStringLiteral("D16");
const QString nameItem = QStringLiteral("D1601A");

const QStringList enterpriseItems = {"D1660", "D1664", "D1661"};
const QStringList legalPersonItems = {"D1671", "D1674", "D1677", "D1681", "D1689"};

// A count as a number; an empty count is none (only digits can be typed).
std::optional<qint64> Count(const IRuleValues &values, const char *item)
{
    // Text that is not a whole number, empty included, gives no count, and the checks on that
    // count are skipped.
    bool ok = false;
    const qint64 n = values.Text(QLatin1String(item)).toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QVariant Storable(const QString &item, const QVariant &value)
{
    const QString text = value.toString().trimmed();
    // Count items are stored as integers, or NULL when blank; every other item as trimmed text.
    if (IsCountItem(item))
        return text.isEmpty() ? QVariant() : QVariant(text.toLongLong());
    return text;
}

} // namespace

const QStringList &UnitItems()
{
    // This order is the column order of Add's INSERT; Update and ValuesOf walk the same list.
    static const QStringList items = {"D1601A", "D1624", "D1631", "D1634", "D1660", "D1664", "D1661", "D1699", "D1671",
        "D1674", "D1677", "D1681", "D1689", "D1691", "D1692", "D1694", "D1697"};
    return items;
}

bool IsCountItem(const QString &item)
{
    static const QStringList counts = {"D1691", "D1692", "D1694", "D1697"};
    return counts.contains(item.toUpper());
}

std::vector<TItemState> UnitItemStates(const IRuleValues &values)
{
    std::vector<TItemState> states;
    const auto add = [&states](const QStringList &items, bool enabled) {
        for (const QString &item : items)
            states.push_back({item, enabled, enabled ? TItemColour::Normal : TItemColour::Disabled});
    };
    const QString nature = values.Text(QStringLiteral("D1631"));
    // Enterprise items are enabled unless D1631 is one of the three listed values; legal-person
    // items only when D1699 is "1". Each item's colour follows its state.
    add(enterpriseItems, !QStringList({"11", "21", "41"}).contains(nature));
    add(legalPersonItems, values.Text(QStringLiteral("D1699")) == QLatin1String("1"));
    return states;
}

std::vector<TItemState> ApplyUnitDependencies(QVariantMap &values)
{
    // Disabled items are blanked in the map itself, so their old values are not saved; the states
    // go back to the caller.
    const auto states = UnitItemStates(TRuleValueMap(values));
    for (const TItemState &state : states)
        if (!state.enabled)
            values.insert(state.item, QString());
    return states;
}

QString CheckUnit(const IRuleValues &values)
{
    const auto empty = [&values](const char *item) { return values.Text(QLatin1String(item)).isEmpty(); };
    if (empty("D1601A"))
        return QStringLiteral("单位名称不能为空!");
    // D1624 is required only when D1631 is "31"; the checks run in this order and only the first
    // failing one is reported.
    if (empty("D1624") && values.Text(QStringLiteral("D1631")) == QLatin1String("31"))
        return QStringLiteral("单位隶属关系不能为空!");
    if (empty("D1631"))
        return QStringLiteral("单位性质类别不能为空!");
    if (empty("D1634"))
        return QStringLiteral("单位所属行业不能为空!");
    const auto staff = Count(values, "D1691");
    // Without a staff count the sub-counts go unchecked. With staff 10, workers 6 and technical 5,
    // each is within 10 but their sum 11 is not, so the last message is shown.
    if (!staff)
        return {};
    const auto young = Count(values, "D1692"), workers = Count(values, "D1694"), technical = Count(values, "D1697");
    if (young && *young > *staff)
        return QStringLiteral("35岁以下在岗职工数应该小于等于在岗职工数!");
    if (workers && *workers > *staff)
        return QStringLiteral("在岗职工中的工人数应该小于等于在岗职工数!");
    if (technical && *technical > *staff)
        return QStringLiteral("在岗专业技术人员数应该小于等于在岗职工数!");
    if (workers && technical && *workers + *technical > *staff)
        return QStringLiteral("在岗专业技术人员数和在岗职工中的工人数之和应该小于等于在岗职工数!");
    return {};
}

TUnitInformation::TUnitInformation(
    db::Connection &connection, const meta::TOpenStructure &structure, IUiService &ui, IRecordLog *log)
    : m_connection(connection), m_ui(ui), m_log(log), m_units(*structure.FindTable(unitSet), QStringLiteral("D0107"))
{ }

void TUnitInformation::Open(const QString &organisation)
{
    // Trimmed, since this code binds every statement, every log entry and the set's key.
    m_organisation = organisation.trimmed();
    m_units.Open(m_connection, m_organisation);
}

void TUnitInformation::prepareLog(TRecordChange::Kind kind, const QVariantMap &oldValues, const QVariantMap &newValues)
{
    // Without a log both steps do nothing. Prepare runs before the transaction, Write inside it
    // before commit, so the entry is written with the change.
    if (m_log)
        m_log->Prepare(m_connection, {kind, unitSet, QStringLiteral("D0107"), m_organisation, oldValues, newValues});
}

void TUnitInformation::writeLog()
{
    if (m_log)
        m_log->Write(m_connection);
}

void TUnitInformation::reopen()
{
    // A failed reread is shown rather than thrown, so a write that already committed still reports
    // success.
    try {
        m_units.Open(m_connection, m_organisation);
    } catch (const db::Error &e) {
        m_ui.information(e.message());
    }
}

QVariantMap TUnitInformation::ValuesOf(int row) const
{
    QVariantMap values;
    for (const QString &item : UnitItems()) {
        const int column = m_units.ColumnIndex(item);
        // An item with no column in the set reads as a null value.
        values.insert(item, column >= 0 ? m_units.ValueAt(row, column) : QVariant());
    }
    return values;
}

bool TUnitInformation::failed(const std::exception &error)
{
    if (const auto *dbError = dynamic_cast<const db::Error *>(&error))
        m_ui.information(dbError->message());
    else if (dynamic_cast<const TRowChangedError *>(&error))
        m_ui.information(RowChangedMessage());
    else
        m_ui.information(QString::fromStdString(error.what()));
    // The set is read again after any failure so it shows what the database holds; the result is
    // always false, for the caller to return.
    reopen();
    return false;
}

// The checks, then the name: another unit of the organisation with it
// (exceptRow: the unit being edited, -1 for a new one) refuses the save.
bool TUnitInformation::refused(const QVariantMap &values, int exceptRow)
{
    const QString message = CheckUnit(TRuleValueMap(values));
    if (!message.isEmpty()) {
        m_ui.information(message);
        return true;
    }
    // The codes the boxes offer, as on every form: no grouping codes, none
    // out of use. A code kept from before is not checked again.
    const QVariantMap before = exceptRow >= 0 ? ValuesOf(exceptRow) : QVariantMap();
    for (const QString &item : UnitItems()) {
        const meta::TDBField *field = m_units.Table().FindField(item);
        const QString code = values.value(item).toString().trimmed();
        // Fields without lookup, empty codes and codes equal to the row's stored value are
        // skipped; only new or changed codes go to CodeProblem.
        if (!field || !field->LookupInfo || code.isEmpty() || code == before.value(item).toString().trimmed())
            continue;
        if (const QString problem = CodeProblem(m_connection, *field, code, {}); !problem.isEmpty()) {
            m_ui.information(problem);
            return true;
        }
    }
    const QString name = values.value(nameItem).toString().trimmed();
    int same = m_connection
                   .scalar(QStringLiteral("SELECT count(*) FROM D16 WHERE D0107 = :ORG AND btrim(D1601A) = :NAME"),
                       {{QStringLiteral(":ORG"), m_organisation}, {QStringLiteral(":NAME"), name}})
                   .toInt();
    // The edited row's own name is subtracted: row "X" kept as "X" counts 1, then 0, and passes;
    // another row also named "X" leaves 1 and refuses.
    if (exceptRow >= 0 && ValuesOf(exceptRow).value(nameItem).toString().trimmed() == name)
        --same;
    if (same > 0) {
        m_ui.information(QStringLiteral("该单位信息已经存在!"));
        return true;
    }
    return false;
}

bool TUnitInformation::Add(const QVariantMap &values)
{
    // Without an organisation no row can be tied to one, so nothing is written.
    if (m_organisation.isEmpty()) {
        m_ui.information(QStringLiteral("请先填写或保存组织信息！"));
        return false;
    }
    try {
        if (refused(values, -1))
            return false;
        // Column names and ":"-prefixed placeholders are built in step, so the INSERT pairs them
        // by position.
        QStringList names{"D0107", "SORTID"}, params{":D0107", ":SORTID"};
        QVariantMap bound{{":D0107", m_organisation}};
        for (const QString &item : UnitItems()) {
            names << item;
            params << QLatin1Char(':') + item;
            bound.insert(params.last(), Storable(item, values.value(item)));
        }
        prepareLog(TRecordChange::Insert, {}, values);
        db::Transaction transaction(m_connection);
        // The organisation's row is the lock two clerks adding units meet at,
        // so both cannot take the same number.
        db::Query(m_connection, QStringLiteral("SELECT 1 FROM D01 WHERE D0107 = :ORG FOR UPDATE"))
            .bind(QStringLiteral(":ORG"), m_organisation)
            .exec();
        // Counted after the lock, so the number follows the rows already committed: three units
        // give SORTID 4.
        bound.insert(QStringLiteral(":SORTID"),
            m_connection.scalar(QStringLiteral("SELECT count(*) + 1 FROM D16 WHERE D0107 = :ORG"),
                {{QStringLiteral(":ORG"), m_organisation}}));
        db::Query(m_connection,
            QStringLiteral("INSERT INTO D16(%1) VALUES(%2)")
                .arg(names.join(QLatin1Char(',')), params.join(QLatin1Char(','))))
            .bind(bound)
            .exec();
        writeLog();
        transaction.commit();
    } catch (const std::exception &e) {
        return failed(e);
    }
    reopen();
    m_ui.information(QStringLiteral("保存成功!"));
    return true;
}

bool TUnitInformation::Update(int row, const QVariantMap &values)
{
    if (row < 0 || row >= m_units.RowCount())
        return false;
    try {
        if (refused(values, row))
            return false;
        // SetValue and UpdateStatement work on the set's current row, so the row is made current
        // first.
        m_units.SetCurrentRow(row);
        for (const QString &item : UnitItems())
            m_units.SetValue(item, Storable(item, values.value(item)));
        prepareLog(TRecordChange::Update, ValuesOf(row), values);
        writeRow(UpdateStatement(m_units));
    } catch (const std::exception &e) {
        return failed(e);
    }
    reopen();
    m_ui.information(QStringLiteral("修改成功"));
    return true;
}

// The statement on a row as it was read, with its log entry, in one
// transaction; a row another user changed meanwhile is refused.
void TUnitInformation::writeRow(const TRecordStatement &statement)
{
    db::Transaction transaction(m_connection);
    db::Query query(m_connection, statement.sql);
    // No affected row means the row changed or went since it was read; the throw skips the log
    // write and the commit.
    if (query.bind(statement.params).exec().rowsAffected() == 0)
        throw TRowChangedError();
    writeLog();
    transaction.commit();
}

bool TUnitInformation::Remove(int row)
{
    if (row < 0 || row >= m_units.RowCount())
        return false;
    const QString name = ValuesOf(row).value(nameItem).toString().trimmed();
    // Cancelling leaves the set and the database unchanged and returns false.
    if (!m_ui.askOkCancel(QStringLiteral("确定要删除 “%1” 的所有信息吗？").arg(name)))
        return false;
    try {
        m_units.SetCurrentRow(row);
        prepareLog(TRecordChange::Delete, ValuesOf(row), {});
        writeRow(DeleteStatement(m_units));
    } catch (const std::exception &e) {
        return failed(e);
    }
    reopen();
    return true;
}

int TUnitInformation::Move(int row, int step)
{
    // A row the set cannot make current is not moved. MoveRow returns -1 itself when the row
    // cannot move, and on a failure it rereads the set before failed reads it again.
    if (row < 0 || row >= m_units.RowCount() || !m_units.SetCurrentRow(row))
        return -1;
    try {
        return MoveRow(m_connection, m_units, step);
    } catch (const std::exception &e) {
        failed(e);
        return -1;
    }
}

} // namespace records
