/*
 * Runs one roster template action for the administration job, on the same store the template
 * window uses. RunRosterTemplateJob opens a connection from the installation's main configuration
 * and passes it to RunRosterTemplate. That function checks the kind, looks up the named template
 * when the action needs one, and prints each result line through the print callback.
 * ParseRosterColumn turns columns given as text into the store's column form, and columnText does
 * the reverse.
 */
#include "rosters/RosterTemplateJob.h"

#include "context/Configuration.h"
#include "platform/Database.h"
#include "rosters/RosterKind.h"
#include "rosters/RosterStatements.h"

#include <QRegularExpression>

namespace rosters {

namespace {

TRosterTemplate existing(TRosterTemplateStore &store, const QString &kind, const QString &name)
{
    // FindByName signals absence with an empty Id; here that becomes a refusal naming the
    // template.
    const TRosterTemplate found = store.FindByName(kind, name);
    if (found.Id.isEmpty())
        throw TRosterRefused(QStringLiteral("没有名为“%1”的名册模板").arg(name));
    return found;
}

QString columnText(const TRosterColumn &column)
{
    // Gives the text form ParseRosterColumn reads: a column {"Name", "A01", "A0101", true} prints
    // as "Name=A01.A0101*".
    return QStringLiteral("%1=%2.%3%4")
        .arg(column.Caption, column.Table, column.Field, column.SortFirst ? QStringLiteral("*") : QString());
}

} // namespace

TRosterColumn ParseRosterColumn(const QString &text)
{
    // The caption is anything without "="; the set and item each start with a letter.
    // "Name=a01.a0101*" parses to {"Name", "A01", "A0101", true}. A blank after "=" or around the
    // "." fails the match.
    static const QRegularExpression form(QStringLiteral("^([^=]+)=([A-Za-z][A-Za-z0-9_]*)\\.([A-Za-z][A-Za-z0-9_]*)(\\*?)$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        throw TRosterRefused(QStringLiteral("不是“标题=信息集.信息项”形式的列：%1").arg(text));
    return {match.captured(1).trimmed(), match.captured(2).toUpper(), match.captured(3).toUpper(),
        !match.captured(4).isEmpty()};
}

void RunRosterTemplate(db::Connection &connection, const TRosterTemplateRequest &request,
    const std::function<void(const QString &)> &print)
{
    // The kind is checked before the store is touched, so an unknown kind writes nothing.
    if (!FindRosterKind(request.Kind))
        throw TRosterRefused(QStringLiteral("没有这种名册：%1").arg(request.Kind));
    TRosterTemplateStore store(connection);
    switch (request.Action) {
    case TRosterTemplateAction::List:
        // One line per template: its name, its column count (one query per template) and its
        // paging.
        for (const TRosterTemplate &listed : store.List(request.Kind))
            print(QStringLiteral("%1\t%2列\t%3").arg(listed.Name).arg(store.Columns(listed.Id).size())
                      .arg(listed.OneSheet ? QStringLiteral("按支部分页") : QStringLiteral("一页")));
        return;
    case TRosterTemplateAction::Show: {
        const TRosterTemplate shown = existing(store, request.Kind, request.Name);
        print(QStringLiteral("名称\t%1").arg(shown.Name));
        print(QStringLiteral("按支部分页\t%1").arg(shown.OneSheet ? QStringLiteral("是") : QStringLiteral("否")));
        print(QStringLiteral("排序\t%1").arg(shown.Descending ? QStringLiteral("降序") : QStringLiteral("升序")));
        for (const TRosterColumn &column : store.Columns(shown.Id))
            print(columnText(column));
        return;
    }
    case TRosterTemplateAction::Add:
        // Prints the generated "新模板" name.
        print(store.Add(request.Kind).Name);
        return;
    case TRosterTemplateAction::Rename:
        store.Rename(existing(store, request.Kind, request.Name).Id, request.NewName);
        // Prints the trimmed name, since the store saves the name trimmed.
        print(request.NewName.trimmed());
        return;
    case TRosterTemplateAction::Save: {
        TRosterTemplate saved = existing(store, request.Kind, request.Name);
        std::vector<TRosterColumn> columns;
        for (const QString &text : request.Columns)
            columns.push_back(ParseRosterColumn(text));
        // When no columns are given, the stored ones are written back, so the flags can change on
        // their own.
        if (columns.empty())
            columns = store.Columns(saved.Id);
        // Save checks and writes Title as the name, so copying Name here keeps the template's
        // current name.
        saved.Title = saved.Name; // the store writes the name as the title
        // A flag that was not given keeps its stored value.
        saved.OneSheet = request.OneSheet.value_or(saved.OneSheet);
        saved.Descending = request.Descending.value_or(saved.Descending);
        // False means the row vanished between the lookup and the update.
        if (!store.Save(saved, columns))
            throw TRosterRefused(QStringLiteral("名册模板“%1”已被删除").arg(request.Name));
        print(saved.Name);
        return;
    }
    case TRosterTemplateAction::Delete:
        store.Delete(existing(store, request.Kind, request.Name).Id);
        print(request.Name);
        return;
    }
}

void RunRosterTemplateJob(const TRosterTemplateRequest &request, const std::function<void(const QString &)> &print)
{
    // The connection settings come from the main program's configuration in the installation
    // folder of request.Home.
    db::Connection connection(
        TConfiguration::read(InstallationFolder(request.Home), TConfiguration::Program::Main).connectionSettings());
    RunRosterTemplate(connection, request, print);
}

} // namespace rosters
