/*
 * Moves one person out of or into the installation. transferOut reads the person and sends them by
 * network or writes transfer packages to a folder; transferIn opens a package and receives the
 * person into a unit. RunTransferMoveJob loads the run structure for the business views,
 * dispatches on the action and turns a refused TAppError into a message and exit code 1,
 * rethrowing other kinds.
 */
#include "manage/TransferMoveJob.h"

#include "context/Configuration.h"
#include "membership/TransferIn.h"
#include "membership/TransferOut.h"
#include "platform/AppError.h"
#include "platform/Database.h"
#include "rights/RunStructure.h"

#include <QDate>
#include <QDir>

namespace records {

using namespace workflows;

namespace {

int transferOut(db::Connection &connection, const meta::TCustomStructure &views, const TTransferMoveRequest &request,
    const TJobOutput &out)
{
    TComeOut comeOut(connection, views);
    const std::optional<TTransferPerson> person = comeOut.ReadPerson(request.Key);
    // An unknown person is a refusal, reported through err with exit code 1 by the caller.
    if (!person)
        throw svc::TAppError(svc::TErrorKind::Refused, QStringLiteral("没有人员%1").arg(request.Key));
    TTransferOutInput input{request.Reason, request.Date, request.NewUnit, request.To, request.Days};
    if (request.Network) {
        // The receiving unit's name is looked up by its code (the To field) from the local D01.
        input.newUnitName = connection
                                .scalar(QStringLiteral("SELECT D0101 FROM D01 WHERE D0107 = :CODE"),
                                    {{QStringLiteral("CODE"), request.To}})
                                .toString()
                                .trimmed();
        comeOut.TransferByNetwork(
            request.Installation, {*person}, input, TransferUserOf(connection, request.User).unit);
        out(TComeOut::DoneMessage({*person}, input, TTransferWay::Network));
        return 0;
    }
    // Without a given folder, packages go to a fixed subfolder of the installation folder.
    const QString folder = request.Folder.isEmpty()
        ? QDir(InstallationFolder(request.Home)).filePath(QStringLiteral("信息输出/人员转出"))
        : request.Folder;
    // Each package's path is printed, then the completion message.
    for (const TTransferPackage &package : comeOut.TransferByFile({*person}, input, folder))
        out(package.path);
    out(TComeOut::DoneMessage({*person}, input, TTransferWay::File));
    return 0;
}

int transferIn(db::Connection &connection, const meta::TCustomStructure &views, const TTransferMoveRequest &request,
    const TJobOutput &out)
{
    TReceivePartyMember receive(connection, views);
    receive.Open(request.Package, request.Applicant);
    // A missing entry date defaults to today, formatted yyyyMMdd.
    const QString date =
        request.EntryDate.isEmpty() ? QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) : request.EntryDate;
    receive.Receive({request.Unit, request.EntryType, date});
    // Prints the received person's id and name from the package, tab-separated.
    out(receive.Info().Value(packages::TPackageValue::PartyMemberId) + u'\t'
        + receive.Info().Value(packages::TPackageValue::PartyMemberName));
    out(QStringLiteral("人员信息已经成功接收!"));
    return 0;
}

} // namespace

int RunTransferMoveJob(
    db::Connection &connection, const TTransferMoveRequest &request, const TJobOutput &out, const TJobOutput &err)
{
    TRunStructure run;
    run.load(connection);
    try {
        return request.Action == TTransferMoveAction::Out ? transferOut(connection, *run.Views(), request, out)
                                                          : transferIn(connection, *run.Views(), request, out);
    } catch (const svc::TAppError &error) {
        // Only refusals become exit code 1; database and other errors leave the job.
        if (error.kind() != svc::TErrorKind::Refused)
            throw;
        err(error.message());
        return 1;
    }
}

int RunTransferMoveJob(const TTransferMoveRequest &request, const TJobOutput &out, const TJobOutput &err)
{
    const TConfiguration configuration =
        TConfiguration::read(InstallationFolder(request.Home), TConfiguration::Program::Main);
    db::Connection connection(configuration.connectionSettings());
    // A copy, so the caller's request is untouched; the configured installation kind replaces
    // whatever Installation the caller set.
    TTransferMoveRequest withKind = request;
    withKind.Installation = configuration.versionType();
    return RunTransferMoveJob(connection, withKind, out, err);
}

} // namespace records
