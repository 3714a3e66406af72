/*
 * Runs one template-administration request against a TTemplateStore and reports back through the
 * caller's line writer, one output line per call. RunTemplateJob opens a connection from the main
 * program's configuration for the request's home folder and hands it to RunTemplate. RunTemplate
 * dispatches on the request's action, and refusals and database errors propagate to the caller
 * unchanged.
 */
#include "reports/TemplateJob.h"

#include "context/Configuration.h"
#include "platform/Database.h"

namespace reports {

void RunTemplate(db::Connection &connection, const TTemplateRequest &request, const TLineWriter &out)
{
    TTemplateStore store(connection);
    switch (request.Job) {
    case TTemplateRequest::Action::ClassList:
        // Listings start with a tab-separated header row whose columns match the fields written
        // below it.
        out(QStringLiteral("CLASSID\tNAME"));
        for (const TTemplateClass &c : store.Classes())
            out(c.ClassId + u'\t' + c.Name);
        return;
    case TTemplateRequest::Action::ClassCreate:
        out(store.CreateClass(request.Class));
        return;
    case TTemplateRequest::Action::ClassDelete:
        out(store.DeleteClass(request.Class.ClassId));
        return;
    case TTemplateRequest::Action::SubTableList:
        // The returned class is discarded: the call only makes a missing class, or one not made
        // here, throw its refusal before anything is listed.
        store.ReadClass(request.Class.ClassId);
        out(QStringLiteral("RPTID\tNAME\tKIND\tDATASOURCE"));
        for (const TSubTable &t : store.SubTables(request.Class.ClassId))
            out(QStringList{t.RptId, t.Name, t.KindText(), DataSourceKinds().value(t.DataSource)}.join(u'\t'));
        return;
    case TTemplateRequest::Action::SubTableCreate:
        // A negative DataSource, including the request's default of -1, is stored as kind 0.
        store.CreateSubTable(request.Class.ClassId, request.Number, request.Name, qMax(0, request.DataSource));
        out(QStringLiteral("created ") + request.Class.ClassId + request.Number);
        return;
    case TTemplateRequest::Action::SubTableChange: {
        const auto old = store.FindSubTable(request.RptId);
        if (!old)
            throw TTemplateRefusal(QStringLiteral("子表%1不存在！").arg(request.RptId));
        // An empty number or name and a negative data source each keep the stored value, so a
        // change request needs only the fields it alters.
        const QString note = store.ChangeSubTable(request.RptId,
            request.Number.isEmpty() ? old->Number : request.Number, request.Name.isEmpty() ? old->Name : request.Name,
            request.DataSource < 0 ? old->DataSource : request.DataSource);
        // The new id is built the same way ChangeSubTable builds it: the old class id followed by
        // the effective number.
        out(QStringLiteral("changed %1 to %2")
                .arg(request.RptId, old->ClassId + (request.Number.isEmpty() ? old->Number : request.Number)));
        if (!note.isEmpty())
            out(note);
        return;
    }
    case TTemplateRequest::Action::SubTableDelete:
        store.DeleteSubTable(request.RptId);
        out(QStringLiteral("deleted ") + request.RptId);
        return;
    }
}

void RunTemplateJob(const TTemplateRequest &request, const TLineWriter &out)
{
    db::Connection connection(
        TConfiguration::read(InstallationFolder(request.Home), TConfiguration::Program::Main).connectionSettings());
    RunTemplate(connection, request, out);
}

} // namespace reports
