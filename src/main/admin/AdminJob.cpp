/*
 * Keeps the jobs registered by JobRegistration objects in one map keyed by name, which Jobs()
 * hands out read-only and UsageText walks to build the help text. PrintLine and PrintError write a
 * line to standard output or standard error, and ErrorLine picks the text a failed job reports.
 */
#include "main/admin/AdminJob.h"

#include "platform/AppError.h"
#include "platform/Database.h"

#include <cstdio>

namespace admin {

namespace {

// Built on first use: registrations run during static initialisation.
std::map<QString, AdminJob> &registry()
{
    static std::map<QString, AdminJob> jobs;
    return jobs;
}

} // namespace

JobRegistration::JobRegistration(AdminJob job)
{
    const QString name = job.name;
    // map::emplace does not replace an existing key, so a second job with the same name leaves the
    // earlier entry in place.
    registry().emplace(name, std::move(job));
}

const std::map<QString, AdminJob> &Jobs() { return registry(); }

QString UsageText()
{
    QString text = QStringLiteral("usage: tessaly-admin <job> [options]\n");
    // The map iterates in name order, so the help lists the jobs alphabetically, not in
    // registration order.
    for (const auto &[name, job] : registry())
        text += job.usage + QLatin1Char('\n');
    text += QStringLiteral("  --help                              this text\n"
                           "DIR defaults to $TESSALY_HOME, then the program's folder.");
    return text;
}

void PrintLine(const QString &line) { std::printf("%s\n", line.toLocal8Bit().constData()); }
void PrintError(const QString &line) { std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData()); }

QString ErrorLine(const std::exception &error)
{
    // A database error keeps its what() text behind a prefix; the program's own errors give
    // message() instead of what().
    if (dynamic_cast<const db::Error *>(&error))
        return QStringLiteral("database error: ") + QString::fromStdString(error.what());
    if (const auto *own = dynamic_cast<const svc::TAppError *>(&error))
        return own->message();
    return QString::fromStdString(error.what());
}

} // namespace admin
