/*
 * Runs the administration tool's recode and unit-card jobs through the same TOrgCard the window
 * uses, so the card's checks, questions and log apply unchanged. Each job checks its request, then
 * RunOnInstallation reads the installation's configuration, opens a connection and passes it to
 * RecodeUnit or SaveUnitCard. Those build a TJobCard, open the card on an existing unit or as a
 * new one, type the section into its code edit, set any items and save. An empty code from that
 * work means the card refused, and the job exits with 1.
 */
#include "units/OrgCardJobs.h"

#include "codes/CodeTables.h"
#include "context/Configuration.h"
#include "forms/OperationLog.h"
#include "metadata/OpenStructure.h"
#include "metadata/StructureManager.h"
#include "platform/Database.h"
#include "query/UnitScope.h"
#include "rules/RecordLog.h"
#include "units/OrgCard.h"
#include "units/OrgCode.h"

#include <memory>
#include <stdexcept>

namespace records {

namespace {

[[noreturn]] void fail(const QString &message) { throw std::runtime_error(message.toStdString()); }

// The tool has no login; its changes are logged under the administrator.
const QString kLogUser = QStringLiteral("admin");

// The card with what it needs from the database, as the window has it.
class TJobCard {
public:
    // Members are built in declaration order, and each later one takes earlier ones by reference
    // or pointer: structure and code tables feed the operation log, that feeds the record log, and
    // all reach the card. Reordering the fields would hand unbuilt objects on.
    TJobCard(db::Connection &connection, IUiService &ui, TVersionType kind)
        : m_structure(meta::TStructureDBManager(connection).LoadStructure()), m_tables(connection),
          m_operationLog(kind, *m_structure, m_tables),
          m_log(m_operationLog, QStringLiteral("PartyOrg"), kLogUser),
          m_card(connection, *m_structure, ui, &m_log)
    { }

    TOrgCard &Card() { return m_card; }

private:
    std::unique_ptr<meta::TOpenStructure> m_structure;
    codes::TCodeTables m_tables;
    TOperationLog m_operationLog;
    TOperationRecordLog m_log;
    TOrgCard m_card;
};

// Codes are compared with btrim, so a stored code with trailing blanks still counts; true when at
// least one row matches.
bool UnitExists(db::Connection &connection, const QString &code)
{
    return connection
               .scalar(QStringLiteral("SELECT count(*) FROM D01 WHERE btrim(D0107) = :CODE"),
                       {{QStringLiteral(":CODE"), code}})
               .toInt()
        > 0;
}

// Puts the section into the card's code edit; refuses what the masked edit
// would change rather than storing a code nobody typed.
void TypeSection(TOrgCard &card, const QString &section)
{
    // Below a parent, what the edit kept is compared with the trimmed, upper-cased input: "ab"
    // passes as "AB", but if the edit keeps "AB" of "a-b", the comparison with "A-B" fails.
    // Without a parent nothing is compared.
    card.SetCodeText(section);
    if (card.HasParent() && card.CodeText() != section.trimmed().toUpper())
        fail(QStringLiteral("a section is up to three letters or digits, not \"%1\"").arg(section));
}

// The items a request may set: the card's own, apart from the code and the parent.
QStringList EditableItems()
{
    QStringList items;
    // Each name keeps everything after the first "."; D0107 and D0127 are left out, so a request
    // changes the code only through its section and never the parent.
    for (const QString &item : TOrgCard::Items()) {
        const QString name = item.section(u'.', 1);
        if (name != QLatin1String("D0107") && name != QLatin1String("D0127"))
            items << name;
    }
    return items;
}

} // namespace

void CheckRecodeRequest(const TRecodeRequest &request)
{
    // Both codes are compared trimmed, so " 001 " and "001" are the same code and refused as no
    // change.
    if (request.OldCode.trimmed().isEmpty() || request.NewCode.trimmed().isEmpty())
        fail(QStringLiteral("recode needs the unit's code and its new code"));
    if (request.OldCode.trimmed() == request.NewCode.trimmed())
        fail(QStringLiteral("the unit has the code %1 already").arg(request.NewCode.trimmed()));
}

void CheckUnitCardRequest(const TUnitCardRequest &request)
{
    // Exactly one way must be chosen: a code with a parent counts 2 and nothing counts 0, and both
    // are refused. Only a new unit needs a section. Value keys are matched case-sensitively, so
    // "d0101" is refused.
    const int ways = int(!request.Code.isEmpty()) + int(!request.Parent.isEmpty()) + int(request.Top);
    if (ways != 1)
        fail(QStringLiteral("unit-card needs one of --code CODE (edit), --parent CODE (new) or --top (new, no parent)"));
    if (request.Code.isEmpty() && request.Section.trimmed().isEmpty())
        fail(QStringLiteral("a new unit needs --section"));
    const QStringList items = EditableItems();
    for (auto it = request.Values.begin(); it != request.Values.end(); ++it)
        if (!items.contains(it.key()))
            fail(QStringLiteral("%1 is not an item of the unit card (%2)").arg(it.key(), items.join(u',')));
}

QString RecodeUnit(db::Connection &connection, const TRecodeRequest &request, IUiService &ui,
                   const std::function<void(const QString &)> &out, TVersionType kind)
{
    CheckRecodeRequest(request);
    const QString oldCode = request.OldCode.trimmed();
    const QString newCode = request.NewCode.trimmed();
    TJobCard job(connection, ui, kind);
    TOrgCard &card = job.Card();
    TCardParameters parameters;
    parameters.mode = TCardMode::Existing;
    parameters.key = oldCode;
    // Opening on the old code loads the stored unit, so HasParent and Parent below come from the
    // database, not the request.
    card.Open(parameters);
    QString section = newCode;
    if (card.HasParent()) {
        // Only the last section may change: parent "001" with new code "001.005" gives section
        // "005"; "002.005" fails the prefix test and "001.005.006" leaves a "." in the section.
        const QString head = card.Parent() + QLatin1Char('.');
        section = newCode.mid(head.size());
        if (!newCode.startsWith(head) || section.contains(u'.'))
            fail(QStringLiteral("%1 lies below %2: its new code is %2.XXX").arg(oldCode, card.Parent()));
    }
    TypeSection(card, section);

    // The subtree is read before Save, while it still carries the old prefix, so each printed line
    // can pair an old code with its new one.
    const std::vector<QStringList> units = db::rowsAsText(connection,
        QStringLiteral("SELECT btrim(D0107) FROM D01 WHERE ")
            + query::InSubtree(QStringLiteral("btrim(D0107)"), QStringLiteral(":OLD")) + QStringLiteral(" ORDER BY 1"),
        {{QStringLiteral(":OLD"), oldCode}});
    if (!card.Save())
        return {};
    for (const QStringList &unit : units)
        out(QStringLiteral("%1 -> %2").arg(unit.first(), card.Code() + unit.first().mid(oldCode.size())));
    out(QStringLiteral("%1 unit(s) recoded, %2 code value(s) changed").arg(units.size()).arg(card.RecodedValues()));
    return card.Code();
}

QString SaveUnitCard(db::Connection &connection, const TUnitCardRequest &request, IUiService &ui, TVersionType kind)
{
    CheckUnitCardRequest(request);
    TJobCard job(connection, ui, kind);
    TOrgCard &card = job.Card();
    TCardParameters parameters;
    parameters.mode = request.Code.isEmpty() ? TCardMode::New : TCardMode::Existing;
    if (!request.Code.isEmpty()) {
        parameters.key = request.Code.trimmed();
    } else if (request.Top) {
        // The card makes a unit without a parent only as the first of a database.
        if (connection.scalar(QStringLiteral("SELECT count(*) FROM D01")).toInt() > 0)
            fail(QStringLiteral("the database has units already: a new unit needs --parent"));
    } else {
        // The parent is looked up first so a mistyped code gets a refusal naming it before the
        // card opens.
        parameters.unitCode = request.Parent.trimmed();
        if (!UnitExists(connection, parameters.unitCode))
            fail(QStringLiteral("no unit has the code %1").arg(parameters.unitCode));
    }
    card.Open(parameters);
    if (!request.Section.isEmpty())
        TypeSection(card, request.Section);
    for (auto it = request.Values.begin(); it != request.Values.end(); ++it)
        card.Row().SetValue(it.key(), it.value());
    return card.Save() ? card.Code() : QString();
}

namespace {

template <typename Work>
int RunOnInstallation(const QString &home, Work work)
{
    const TConfiguration configuration = TConfiguration::read(InstallationFolder(home), TConfiguration::Program::Main);
    db::Connection connection(configuration.connectionSettings());
    // An empty code from the work gives exit code 1; exceptions pass through to the caller.
    return work(connection, configuration.versionType()).isEmpty() ? 1 : 0;
}

} // namespace

int RunRecodeJob(const TRecodeRequest &request, IUiService &ui, const std::function<void(const QString &)> &out)
{
    // The request is checked before the configuration is read or a connection opened, so a
    // malformed request fails without touching the installation.
    CheckRecodeRequest(request);
    return RunOnInstallation(request.Home, [&](db::Connection &connection, TVersionType kind) {
        return RecodeUnit(connection, request, ui, out, kind);
    });
}

int RunUnitCardJob(const TUnitCardRequest &request, IUiService &ui, const std::function<void(const QString &)> &out)
{
    CheckUnitCardRequest(request);
    return RunOnInstallation(request.Home, [&](db::Connection &connection, TVersionType kind) {
        const QString code = SaveUnitCard(connection, request, ui, kind);
        if (!code.isEmpty())
            out(code);
        return code;
    });
}

} // namespace records
