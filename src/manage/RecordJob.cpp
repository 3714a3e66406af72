/*
 * Saves one row of one information set through the same editor path an information sheet uses,
 * driven from a request instead of a form. CheckRecordRequest rejects malformed requests;
 * SaveRecord loads the structure and business views, opens the set for the key, picks or inserts
 * the row, writes the values and posts through TRecordEditor with the standard hooks and an
 * operation log. RunRecordJob runs the check, reads the installation's configuration, connects,
 * saves and prints the key. Calling SaveRecord on its own skips the check.
 */
#include "manage/RecordJob.h"

#include "context/Configuration.h"
#include "codes/CodeTables.h"
#include "metadata/CustomStructure.h"
#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "metadata/OpenStructure.h"
#include "metadata/StructureManager.h"
#include "platform/Database.h"
#include "platform/RecordKey.h"
#include "forms/RecordCheck.h"
#include "forms/RecordEditor.h"
#include "rules/RecordLog.h"
#include "forms/RecordSet.h"
#include "rules/RuleValues.h"
#include "membership/StandardHooks.h"

#include <stdexcept>

namespace records {

namespace {

[[noreturn]] void fail(const QString &message) { throw std::runtime_error(message.toStdString()); }

// The tool has no login; its changes are logged under the administrator.
const QString kLogUser = QStringLiteral("admin");

const QStringList kViews = {QStringLiteral("PartyMember"), QStringLiteral("ApplyPartyMember"),
                            QStringLiteral("PartyOrg")};

// The row the request names; a set without rows gets its first on the first value.
void chooseRow(TRecordSet &set, const TRecordRequest &request)
{
    // A new row in the main set means a new record, so existing rows there are an error; other
    // sets just get one more row.
    if (request.New) {
        if (set.Table().IsMainTable && set.RowCount() > 0)
            fail(QStringLiteral("the record %1 exists already").arg(request.Key));
        set.Insert();
        return;
    }
    if (request.Row > 0) {
        if (request.Row > set.RowCount())
            fail(QStringLiteral("%1 has %2 row(s) for %3").arg(request.Set).arg(set.RowCount()).arg(request.Key));
        // The request counts rows from 1, the set from 0.
        set.SetCurrentRow(request.Row - 1);
        return;
    }
    // Without --row or --new, the target must be unambiguous: several rows fail, and an empty main
    // set means the record does not exist.
    if (set.RowCount() > 1)
        fail(QStringLiteral("%1 has %2 rows for %3: name one with --row N, or add one with --new")
                 .arg(request.Set)
                 .arg(set.RowCount())
                 .arg(request.Key));
    if (set.Table().IsMainTable && set.RowCount() == 0)
        fail(QStringLiteral("no record %1; create it with --new").arg(request.Key));
}

} // namespace

void CheckRecordRequest(const TRecordRequest &request)
{
    if (!kViews.contains(request.Business))
        fail(QStringLiteral("--business needs PartyMember, ApplyPartyMember or PartyOrg"));
    if (request.Set.isEmpty())
        fail(QStringLiteral("--set needs an information set"));
    if (request.Row < 0)
        fail(QStringLiteral("--row needs a row number from 1"));
    if (request.New && request.Row > 0)
        fail(QStringLiteral("--new and --row cannot be combined"));
    // A key may be left out only for a new person; a unit always needs its D0107 given.
    if (request.Key.isEmpty() && !(request.New && request.Business != QLatin1String("PartyOrg")))
        fail(QStringLiteral("--key is needed (only a new person gets a key of its own)"));
    if (request.Values.isEmpty())
        fail(QStringLiteral("give at least one ITEM=VALUE"));
}

QString SaveRecord(db::Connection &connection, const TRecordRequest &given, IUiService &ui, TVersionType kind)
{
    TRecordRequest request = given;
    // Only a new person gets here with no key (if the request was checked), and receives a fresh
    // one.
    if (request.Key.isEmpty())
        request.Key = svc::NewRecordKey();
    meta::TStructureDBManager structureManager(connection);
    const std::unique_ptr<meta::TOpenStructure> model = structureManager.LoadStructure();
    const std::unique_ptr<meta::TCustomStructure> views = meta::LoadCustomStructure(connection, *model);
    const meta::TCustomBusiness *view = views->FindBusiness(request.Business);
    const meta::TCustomDBTable *viewTable = view ? view->FindTable(request.Set) : nullptr;
    if (!viewTable)
        fail(QStringLiteral("%1 is not an information set of %2").arg(request.Set, request.Business));

    // Units are keyed by D0107, persons by A0000.
    const QString keyField = request.Business == QLatin1String("PartyOrg") ? QStringLiteral("D0107")
                                                                          : QStringLiteral("A0000");
    TRecordSet set(*viewTable->Table, keyField);
    set.Open(connection, request.Key);
    chooseRow(set, request);
    // Values equal to the stored ones still make a save, logged without values.
    set.Edit();
    for (auto it = request.Values.begin(); it != request.Values.end(); ++it) {
        const meta::TCustomDBField *item = viewTable->FindField(it.key());
        // An item must exist in the view's set, not be system-managed and be a column of the
        // opened set. A failure throws before Post, so earlier values of the request are never
        // saved.
        if (!item || item->Field->IsSystemManaged || set.ColumnIndex(it.key()) < 0)
            fail(QStringLiteral("%1 is not an item of %2 that can be edited").arg(it.key(), request.Set));
        set.SetValue(it.key(), it.value());
    }
    codes::TCodeTables tables(connection);
    // Name initials are recomputed only when the name itself is set, using the code dictionary.
    if (request.Values.contains(QStringLiteral("A0101")))
        UpdateNameInitials(set, tables.Dictionary());

    TStandardHooks hooks(connection);
    TOperationLog operationLog(kind, *model, tables);
    TOperationRecordLog log(operationLog, request.Business, kLogUser);
    // Post decides the outcome: the key on a stored save, an empty string when it was refused.
    return TRecordEditor(connection, ui, hooks.Hooks(&log)).Post(set, *viewTable) ? request.Key : QString();
}

int RunRecordJob(const TRecordRequest &request, IUiService &ui, const std::function<void(const QString &)> &out)
{
    CheckRecordRequest(request);
    const TConfiguration configuration =
        TConfiguration::read(InstallationFolder(request.Home), TConfiguration::Program::Main);
    db::Connection connection(configuration.connectionSettings());
    const QString key = SaveRecord(connection, request, ui, configuration.versionType());
    // A refused save is exit code 1, with nothing printed on out.
    if (key.isEmpty())
        return 1;
    out(key);
    return 0;
}

} // namespace records
