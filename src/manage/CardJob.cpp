/*
 * Saves a registration card from the command line, without the card's window. CheckCardRequest
 * validates the card name and the unit and key combination, and ReadCardValues turns a text file
 * into item values. SaveCard loads the structure, code tables and rule hooks, opens a person card
 * or one of a member's small cards, enters the values and saves through the card, logging under a
 * fixed user. RunCardJob connects to the configured installation and prints the saved key. Bad
 * requests or input throw std::runtime_error, while a refusal by the card gives an empty key and
 * exit code 1.
 */
#include "manage/CardJob.h"

#include "codes/CodeTables.h"
#include "context/Configuration.h"
#include "forms/OperationLog.h"
#include "membership/MemberSetCard.h"
#include "membership/PersonCard.h"
#include "membership/StandardHooks.h"
#include "metadata/OpenStructure.h"
#include "metadata/StructureManager.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "rules/RecordLog.h"
#include "rules/RuleValues.h"

#include <QFile>
#include <QStringDecoder>

#include <optional>
#include <stdexcept>

namespace records {

namespace {

// Because fail never returns, callers such as the catch block in CardFileText need no return after
// it.
[[noreturn]] void fail(const QString &message) { throw std::runtime_error(message.toStdString()); }

// The tool has no login; its changes are logged under the administrator.
const QString kLogUser = QStringLiteral("admin");

// Card names match exactly and are case-sensitive, so "Member" counts as unknown.
std::optional<TPersonCardKind> PersonCardOf(const QString &card)
{
    if (card == QLatin1String("member"))
        return TPersonCardKind::Member;
    if (card == QLatin1String("applicant"))
        return TPersonCardKind::Applicant;
    return std::nullopt;
}

std::optional<TMemberSetKind> MemberSetOf(const QString &card)
{
    if (card == QLatin1String("floating"))
        return TMemberSetKind::Floating;
    if (card == QLatin1String("needy"))
        return TMemberSetKind::Needy;
    if (card == QLatin1String("abroad"))
        return TMemberSetKind::Abroad;
    return std::nullopt;
}

// The values are entered in the map's sorted key order. The first item the card does not list
// throws; items entered before it stay in the row, but the throw leaves SaveCard before Save, so
// nothing is stored.
void EnterValues(TCardRow &row, const QStringList &editable, const QVariantMap &values, const QString &card)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!editable.contains(it.key()))
            fail(QStringLiteral("%1 is not an item of the %2 card").arg(it.key(), card));
        row.SetValue(it.key(), it.value());
    }
}

// A card file is UTF-8 text; one that is not is read as GBK, the code page
// of the files people write on the system's other installations. Bytes
// that are neither are refused rather than stored as something else.
QString CardFileText(const QString &fileName, const QByteArray &bytes)
{
    // Any invalid sequence sets hasError, so pure ASCII is taken as UTF-8, while text in another
    // code page almost always fails here and goes on to GBK.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    try {
        return gbk::decodeStrict(bytes);
    } catch (const gbk::EncodingError &) {
        fail(QStringLiteral("%1 is neither UTF-8 nor GBK text").arg(fileName));
    }
}

} // namespace

void CheckCardRequest(const TCardRequest &request)
{
    const bool person = PersonCardOf(request.Card).has_value();
    if (!person && !MemberSetOf(request.Card))
        fail(QStringLiteral("card needs member, applicant, floating, needy or abroad"));
    // Equal emptiness means both unit and key were given, or neither. Examples: member with only
    // --unit opens a new card; with both, it is refused.
    if (person && request.Unit.isEmpty() == request.Key.isEmpty())
        fail(QStringLiteral("give --unit for a new person or --key for a person's card, not both"));
    // The small cards always edit an existing member: needy with --key alone passes, and needy
    // with --unit throws.
    if (!person && (request.Key.isEmpty() || !request.Unit.isEmpty()))
        fail(QStringLiteral("the %1 card needs --key (and no --unit)").arg(request.Card));
    if (request.Values.isEmpty())
        fail(QStringLiteral("give at least one ITEM=VALUE (or --file)"));
}

void ReadCardValues(const QString &fileName, QVariantMap &values)
{
    QFile file(fileName);
    // Text mode turns CRLF into LF on reading, and trimmed() removes any stray carriage return, so
    // splitting on '\n' yields clean lines.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        fail(QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString()));
    QStringList lines;
    for (const QString &line : CardFileText(fileName, file.readAll()).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('#')))
            lines << trimmed;
    }
    QString bad;
    // ParseAssignments writes the first line that is not an assignment into bad, which names it in
    // the error.
    if (!ParseAssignments(lines, values, &bad))
        fail(QStringLiteral("%1: not ITEM=VALUE: %2").arg(fileName, bad));
}

QString SaveCard(db::Connection &connection, const TCardRequest &request, IUiService &ui, TVersionType kind)
{
    // The check runs again here because SaveCard can be called directly, not only through
    // RunCardJob.
    CheckCardRequest(request);
    meta::TStructureDBManager structureManager(connection);
    // The model is owned here and lives until the method returns; the cards and the log use it by
    // reference.
    const std::unique_ptr<meta::TOpenStructure> model = structureManager.LoadStructure();
    codes::TCodeTables tables(connection);
    TStandardHooks hooks(connection);
    const TRecordHooks recordHooks = hooks.Hooks();
    TOperationLog operationLog(kind, *model, tables);

    if (const auto personKind = PersonCardOf(request.Card)) {
        // The business name picks both the log's business and the card's parameters.
        const QString business =
            *personKind == TPersonCardKind::Member ? QStringLiteral("PartyMember") : QStringLiteral("ApplyPartyMember");
        TOperationRecordLog log(operationLog, business, kLogUser);
        TPersonCard card(*personKind, connection, *model, ui, recordHooks.Rules(), &log);
        TCardParameters parameters;
        parameters.business = business;
        // No key means a new person in request.Unit; a key opens that person's existing card.
        parameters.mode = request.Key.isEmpty() ? TCardMode::New : TCardMode::Existing;
        parameters.unitCode = request.Unit;
        parameters.key = request.Key;
        card.Open(parameters);
        QStringList editable;
        // Only the items the card shows for this kind may be given values; any other item makes
        // EnterValues throw.
        for (const TPersonCardItem &item : TPersonCard::ShownItems(*personKind))
            editable << item.item;
        EnterValues(card.Row(), editable, request.Values, request.Card);
        return card.Save() ? card.Key() : QString();
    }
    // Only small cards reach this point, and CheckCardRequest has ensured MemberSetOf has a value,
    // so the dereference holds.
    const TMemberSetKind setKind = *MemberSetOf(request.Card);
    TOperationRecordLog log(operationLog, QStringLiteral("PartyMember"), kLogUser);
    TMemberSetCard card(setKind, connection, *model, ui, recordHooks.Rules(), &log);
    card.Open(request.Key);
    QStringList editable;
    for (const QString &item : card.EditedItems())
        editable << item.section(QLatin1Char('.'), 1);
    EnterValues(card.Row(), editable, request.Values, request.Card);
    return card.Save() ? card.Key() : QString();
}

int RunCardJob(const TCardRequest &request, IUiService &ui, const std::function<void(const QString &)> &out)
{
    // A bad request fails before the configuration is read or a connection is opened.
    CheckCardRequest(request);
    const TConfiguration configuration =
        TConfiguration::read(InstallationFolder(request.Home), TConfiguration::Program::Main);
    db::Connection connection(configuration.connectionSettings());
    // The installation's version type goes to the operation log through SaveCard.
    const QString key = SaveCard(connection, request, ui, configuration.versionType());
    if (key.isEmpty())
        return 1;
    out(key);
    return 0;
}

} // namespace records
