/*
 * Runs a command-line search of one business view and writes the result as CSV. RunSearchJob
 * checks the request, connects using the installation's configuration and calls RunSearch.
 * RunSearch loads the model and views, builds the columns with SearchColumns and the conditions
 * with ComposeSearch, then prints the statement or streams the rows through WriteCsv or
 * WriteCsvFile. Conditions come from a saved search found by caption or from typed "ITEM OPERATOR
 * VALUE" texts; they form one bracketed group, ANDed with the person views' A0159 filter and an
 * optional unit subtree.
 */
#include "query/SearchJob.h"

#include "context/Configuration.h"
#include "metadata/CustomStructure.h"
#include "metadata/OpenStructure.h"
#include "metadata/PartyCodes.h"
#include "metadata/StructureManager.h"
#include "platform/Database.h"
#include "platform/CopyOut.h"
#include "query/SQLManager.h"
#include "query/UnitScope.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <stdexcept>
#include <sys/stat.h>

namespace query {

namespace {

// Request errors are thrown as std::runtime_error, carrying the message as a std::string.
[[noreturn]] void fail(const QString &message) { throw std::runtime_error(message.toStdString()); }

// The only views a request may name; CheckSearchRequest rejects any other.
const QStringList kViews = {QStringLiteral("PartyMember"), QStringLiteral("ApplyPartyMember"),
                            QStringLiteral("PartyOrg")};

// An item of the view, as A0101 (the first set of the view that has it) or
// A01.A0101. Only items the view shows can be searched or listed.
meta::TDBField *viewItem(const meta::TCustomBusiness &view, const QString &reference)
{
    // With no dot the whole text is the field (mid(0)) and every table of the view is tried; with
    // a dot, as in "A01.A0101", only tables whose name matches "A01" by sameName are searched.
    const qsizetype dot = reference.indexOf(u'.');
    const QString table = dot < 0 ? QString() : reference.left(dot);
    const QString field = reference.mid(dot + 1);
    for (int i = 0; i < view.TableCount(); ++i) {
        const meta::TCustomDBTable *viewTable = view.Table(i);
        if (!table.isEmpty() && !meta::sameName(viewTable->Table->Name, table))
            continue;
        if (const meta::TCustomDBField *item = viewTable->FindField(field))
            return item->Field;
    }
    // Reached only when no table yields the item; fail never returns, which satisfies the return
    // type.
    fail(QStringLiteral("%1 is not an item of %2").arg(reference, view.BusinessType));
}

// "ITEM OPERATOR VALUE" taken apart; the value as typed after the blank
// that ends the operator.
struct TTypedCondition {
    QString item;
    TConditionOperator op = coEqual;
    QString value;
};

TTypedCondition parseCondition(const QString &text)
{
    // Group 1 is the item, 2 the operator, and 3 everything after the single blank that follows
    // the operator, so inner and trailing blanks of a value are kept: "A0101 coContain  ab " gives
    // the value " ab ".
    static const QRegularExpression form(QStringLiteral(R"(^\s*(\S+)\s+(\S+)(?:\s(.*))?$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        fail(QStringLiteral("--where needs \"ITEM OPERATOR VALUE\": %1").arg(text));
    const auto op = operatorFromName(match.captured(2));
    if (!op)
        fail(QStringLiteral("unknown operator %1 (coEqual, coNotEqual, coGreater, coGreaterEqual, coLesser, "
                            "coLesserEqual, coLeftContain, coRightContain, coContain, coNull, coNotNull, coIn, "
                            "coNotIn)")
                 .arg(match.captured(2)));
    const QString value = match.captured(3);
    // Null tests take no value and every other operator needs one; blanks alone count as no value.
    if (isNullTest(*op) && !value.trimmed().isEmpty())
        fail(QStringLiteral("the condition \"%1\" takes no value after %2").arg(text, match.captured(2)));
    if (!isNullTest(*op) && value.trimmed().isEmpty())
        fail(QStringLiteral("the condition \"%1\" needs a value").arg(text));
    return {match.captured(1), *op, value};
}

// The typed value becomes both the bound value and the readable text; a null test leaves both at
// the condition's defaults.
std::shared_ptr<TSQLCondition> typedCondition(const meta::TCustomBusiness &view, const QString &text)
{
    const TTypedCondition typed = parseCondition(text);
    auto condition = std::make_shared<TSQLCondition>(viewItem(view, typed.item));
    condition->Operator = typed.op;
    if (!isNullTest(typed.op)) {
        condition->Value = typed.value;
        condition->DisplayValue = typed.value;
    }
    return condition;
}

// Finds an item the search needs whatever the request asks, in the whole model, and fails when the
// structure lacks it.
meta::TDBField *modelItem(const meta::TCustomStructure &views, const char *table, const char *field)
{
    meta::TDBField *item = views.Structure->FindField(QString::fromLatin1(table), QString::fromLatin1(field));
    if (!item)
        fail(QStringLiteral("the structure lacks %1.%2").arg(QLatin1String(table), QLatin1String(field)));
    return item;
}

// RFC 4180: a field holding a quote, a comma or a line break is quoted,
// its quotes doubled.
void appendCsvField(QString &line, const QString &value)
{
    const bool special = std::ranges::any_of(value, [](QChar c) {
        return c == u'"' || c == u',' || c == u'\r' || c == u'\n';
    });
    if (!special) {
        line += value;
        return;
    }
    line += u'"';
    line += QString(value).replace(u'"', QStringLiteral("\"\""));
    line += u'"';
}

// Fields are joined by commas and every row ends in CRLF; the CSV heading is built this way.
void appendCsvRow(QString &text, const QStringList &fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            text += u',';
        appendCsvField(text, fields[i]);
    }
    text += QStringLiteral("\r\n");
}

} // namespace

// Validates the request before any connection is made; parsing each typed condition reports a
// malformed one early, while item names are checked only later against the view.
void CheckSearchRequest(const TSearchRequest &request)
{
    if (!kViews.contains(request.Business))
        fail(QStringLiteral("--business needs PartyMember, ApplyPartyMember or PartyOrg"));
    if (!request.Saved.isEmpty() && !request.Where.isEmpty())
        fail(QStringLiteral("--saved and --where cannot be combined"));
    for (const QString &text : request.Where)
        parseCondition(text);
    // An absent Unit means no unit filter; a given but blank unit is an error.
    if (request.Unit && request.Unit->trimmed().isEmpty())
        fail(QStringLiteral("--unit needs a unit code"));
    if (std::ranges::any_of(request.Columns, [](const QString &item) { return item.trimmed().isEmpty(); }))
        fail(QStringLiteral("--columns needs items separated by commas, none of them empty: %1")
                 .arg(request.Columns.join(u',')));
}

// Starts from the view's stored list columns; a non-empty Columns replaces them all, in the order
// given, each resolved by viewItem.
TSQLBuilder SearchColumns(ISQLManager &manager, const meta::TCustomStructure &views, const TSearchRequest &request)
{
    const meta::TCustomBusiness *view = views.FindBusiness(request.Business);
    if (!view)
        fail(QStringLiteral("the business view %1 does not exist").arg(request.Business));
    TSQLBuilder builder = manager.GetListBuilder(request.Business);
    if (!request.Columns.isEmpty()) {
        // Deleting index 0 repeatedly empties the builder whatever its field count.
        while (builder.FieldCount() > 0)
            builder.DeleteSQLField(0);
        for (const QString &column : request.Columns)
            builder.AddField(viewItem(*view, column.trimmed()));
    }
    return builder;
}

TSQLBuilder ComposeSearch(const TSQLBuilder &columns, ISQLManager &manager, const meta::TCustomStructure &views,
                          const TSearchRequest &request, const TReport &report)
{
    const meta::TCustomBusiness *view = views.FindBusiness(request.Business);
    if (!view)
        fail(QStringLiteral("the business view %1 does not exist").arg(request.Business));
    // A clone, so the caller's column builder stays unchanged.
    TSQLBuilder builder = columns.Clone();
    builder.SetDistinct(true);

    std::vector<std::shared_ptr<TSQLCondition>> group;
    if (!request.Saved.isEmpty()) {
        const auto searches = manager.SavedSearches(request.Business);
        // Matches the caption exactly; when several searches share a caption, the one with the
        // lowest ID is used, since SavedSearches sorts by ID.
        const auto saved = std::ranges::find(searches, request.Saved, &TSavedSearch::Caption);
        if (saved == searches.end())
            fail(QStringLiteral("no saved search \"%1\" for %2").arg(request.Saved, request.Business));
        TLoadedConditions loaded = manager.LoadConditions(saved->RelationId, kSearchFlag);
        for (const QString &skipped : loaded.Skipped)
            report(QStringLiteral("a condition on %1 was skipped: the item or operator no longer exists").arg(skipped));
        group = std::move(loaded.Conditions);
    } else {
        for (const QString &text : request.Where) {
            group.push_back(typedCondition(*view, text));
            // Typed conditions link to the next by OR when AnyCondition is set, otherwise by AND;
            // the last link is overwritten below.
            group.back()->Link = request.AnyCondition ? clOr : clAnd;
        }
    }
    // The user's conditions form one bracketed group, as in the search window.
    if (!group.empty()) {
        // Brackets are appended to the ones the conditions already have, so a saved search's own
        // brackets stay nested inside the group. The group's last link becomes AND, so the filters
        // added after it narrow the whole group.
        group.front()->LeftBracket.append(u'(');
        group.back()->RightBracket.append(u')');
        group.back()->Link = clAnd;
    }
    for (auto &condition : group) {
        condition->ReverseCompare = true;
        builder.AddCondition(condition);
    }

    // Organisation searches get no A0159 filter; the person views keep only rows whose A0159 is in
    // the list given by meta::MemberStatuses or meta::ApplicantStatuses.
    const bool persons = request.Business != QLatin1String("PartyOrg");
    if (persons)
        builder.AddCondition(BracketedCondition(modelItem(views, "A01", "A0159"), coIn,
                                            request.Business == QLatin1String("PartyMember")
                                                    ? meta::MemberStatuses().join(u',')
                                                    : meta::ApplicantStatuses().join(u',')));
    // Adds a SubtreeCondition on D0107 for the given code; RunSearch has already passed the code
    // to ExistingUnitCode.
    if (request.Unit)
        builder.AddCondition(SubtreeCondition(modelItem(views, "D01", "D0107"), *request.Unit));

    // Sorted as the management lists are, by those of their sort items that
    // are selected as they are (DISTINCT sorts only by selected columns).
    const QStringList sortItems = persons ? QStringList{QStringLiteral("A0160"), QStringLiteral("SORTID"),
                                                        QStringLiteral("A0101")}
                                          : QStringList{QStringLiteral("D0107")};
    // With CodeTexts, a lookup item is selected as its text rather than its code, so it is left
    // out of the sort.
    for (const QString &name : sortItems) {
        const TSQLField *field = builder.FindField(name);
        if (field && !(request.CodeTexts && field->Field()->LookupInfo))
            builder.AddSort(std::make_shared<TSQLSort>(field->Field()));
    }
    return builder;
}

// Captions in the builder's field order, used as the CSV heading.
QStringList FieldCaptions(const TSQLBuilder &builder)
{
    QStringList captions;
    for (int i = 0; i < builder.FieldCount(); ++i)
        captions.append(builder.Field(i)->DisplayCaption());
    return captions;
}


namespace {

// The same quoting on the server's UTF-8 bytes: the characters that decide
// it are ASCII, which never occur inside a multi-byte character.
void appendCsvBytes(QByteArray &line, QByteArrayView value)
{
    const bool special = std::ranges::any_of(value, [](char c) {
        return c == '"' || c == ',' || c == '\r' || c == '\n';
    });
    if (!special) {
        line += value;
        return;
    }
    line += '"';
    for (const char c : value) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

// A short write counts as a failure and is raised as a file error carrying the device's message.
void writeAll(QIODevice &out, const QByteArray &bytes)
{
    if (out.write(bytes) != bytes.size())
        throw svc::TAppError(svc::TErrorKind::File, QStringLiteral("结果写入失败：%1").arg(out.errorString()));
}

} // namespace

// Streams the statement's rows through db::CopyOut after a UTF-8 heading. A NULL becomes an empty
// field, a boolean column's "t" becomes true and any other value false, and the remaining values
// are quoted by appendCsvBytes.
qint64 WriteCsv(db::Connection &connection, const QString &statement, const QStringList &captions, QIODevice &out,
    const TRowsWritten &written)
{
    db::CopyOut cursor(connection, statement);
    QString heading;
    appendCsvRow(heading, captions);
    QByteArray text = heading.toUtf8();
    const int columns = cursor.columnCount();
    // std::max keeps a negative column count from turning into a huge size.
    std::vector<bool> boolean(size_t(std::max(columns, 0)));
    for (int i = 0; i < columns; ++i)
        boolean[size_t(i)] = cursor.isBoolean(i);
    qint64 rows = 0;
    while (cursor.next()) {
        for (int i = 0; i < columns; ++i) {
            if (i > 0)
                text += ',';
            if (cursor.isNull(i))
                continue;
            if (boolean[size_t(i)])
                text += cursor.text(i) == "t" ? QByteArrayView("true") : QByteArrayView("false");
            else
                appendCsvBytes(text, cursor.text(i));
        }
        text += "\r\n";
        ++rows;
        // Written as the rows come, so memory stays the same for any count.
        if (text.size() > 1 << 16) {
            writeAll(out, text);
            text.clear();
            if (written && !written(rows))
                throw svc::TAppError(svc::TErrorKind::Cancelled, QStringLiteral("导出已取消"));
        }
    }
    // The remainder is written and the callback gets the final count once more, so it can still
    // cancel after every row is out.
    writeAll(out, text);
    if (written && !written(rows))
        throw svc::TAppError(svc::TErrorKind::Cancelled, QStringLiteral("导出已取消"));
    return rows;
}

qint64 WriteCsvFile(db::Connection &connection, const QString &statement, const QStringList &captions,
    const QString &fileName, const TRowsWritten &written)
{
    // Written beside the target and renamed over it when complete: a
    // failure leaves no half file, nor spoils one that was there.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw svc::TAppError(
            svc::TErrorKind::File, QStringLiteral("无法写入文件%1：%2").arg(fileName, file.errorString()));
    // Member data: for the owner only.
    ::fchmod(file.handle(), S_IRUSR | S_IWUSR);
    // An exception from WriteCsv, cancellation included, skips the commit.
    const qint64 rows = WriteCsv(connection, statement, captions, file, written);
    if (!file.commit())
        throw svc::TAppError(
            svc::TErrorKind::File, QStringLiteral("无法写入文件%1：%2").arg(fileName, file.errorString()));
    return rows;
}

void RunSearch(db::Connection &connection, const TSearchRequest &request, QIODevice &out, const TReport &report)
{
    meta::TStructureDBManager structureManager(connection);
    const std::unique_ptr<meta::TOpenStructure> model = structureManager.LoadStructure();
    const std::unique_ptr<meta::TCustomStructure> views = meta::LoadCustomStructure(connection, *model);
    TSQLDBManager manager(connection, views.get());
    if (request.Unit)
        ExistingUnitCode(connection, *request.Unit);
    TSQLBuilder builder = ComposeSearch(SearchColumns(manager, *views, request), manager, *views, request, report);
    const QString statement = builder.GetSQL(request.CodeTexts, true, true);
    // With PrintSQL only the statement and a newline are written, and no row is read.
    if (request.PrintSQL) {
        out.write((statement + u'\n').toUtf8());
        return;
    }
    // Both guards live until RunSearch returns, so they cover the whole export.
    db::LongRunning longRunning(connection);
    // The statement holds saved conditions of users.
    db::ReadOnlyTransaction readOnly(connection);
    if (request.Output.isEmpty())
        WriteCsv(connection, statement, FieldCaptions(builder), out);
    else
        WriteCsvFile(connection, statement, FieldCaptions(builder), request.Output);
}

void RunSearchJob(const TSearchRequest &request, QIODevice &out, const TReport &report)
{
    // Validation comes before the connection, so a malformed request fails without touching the
    // database.
    CheckSearchRequest(request);
    db::Connection connection(
        TConfiguration::read(InstallationFolder(request.Home), TConfiguration::Program::Main).connectionSettings());
    RunSearch(connection, request, out, report);
}

} // namespace query
