/*
 * Gives each job's command line a shared parser, plus helpers that read a whole number or a yes/no
 * from an option. A JobParser holds one QCommandLineParser set up with the job's options; parse()
 * checks the arguments and, for jobs that declare --home, switches the work folder before
 * returning the parser. Every problem becomes a UsageError through fail().
 */
#include "main/admin/JobParser.h"

#include "context/Configuration.h"
#include "platform/WorkFolder.h"

namespace admin {

void fail(const QString &message) { throw UsageError(message.toStdString()); }

const QCommandLineOption &HomeOption()
{
    static const QCommandLineOption home(
        QStringLiteral("home"), QStringLiteral("installation folder"), QStringLiteral("DIR"));
    return home;
}

JobParser::JobParser(const QString &job, const QList<QCommandLineOption> &options, int maxPositional)
    : m_job(job), m_maxPositional(maxPositional)
{
    // Without this, a single-dash word such as -home would be read as the letters -h -o -m -e.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addOptions(options);
    for (const QCommandLineOption &option : options)
        m_takesHome = m_takesHome || option.names() == HomeOption().names();
}

const QCommandLineParser &JobParser::parse(const QStringList &args)
{
    // QCommandLineParser::parse treats the first element as the program name, so one is prepended;
    // otherwise the job's first argument would be dropped.
    if (!m_parser.parse(QStringList{QStringLiteral("tessaly-admin")} + args))
        fail(QStringLiteral("%1: %2").arg(m_job, m_parser.errorText()));
    // value(m_maxPositional) is the first surplus argument: with a limit of 1 and the arguments "a
    // b", the message names "b".
    if (m_maxPositional >= 0 && m_parser.positionalArguments().size() > m_maxPositional)
        fail(QStringLiteral("%1: unexpected argument %2")
                 .arg(m_job, m_parser.positionalArguments().value(m_maxPositional)));
    // Runs on every parse of a job that declares --home, whether or not it was given, with an
    // empty value when it is absent.
    if (m_takesHome)
        svc::UseWorkFolder(InstallationFolder(m_parser.value(HomeOption())));
    return m_parser;
}

qint64 number(const QCommandLineParser &parser, const QCommandLineOption &option, qint64 fallback)
{
    if (!parser.isSet(option))
        return fallback;
    bool ok = false;
    const qint64 value = parser.value(option).toLongLong(&ok);
    // toLongLong fails on text and on overflow, and negatives are refused, so "-3" fails while
    // "12" gives 12.
    if (!ok || value < 0)
        fail(QStringLiteral("--%1 needs a whole number").arg(option.names().constFirst()));
    return value;
}

std::optional<bool> yesNo(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    if (!parser.isSet(option))
        return std::nullopt;
    const QString value = parser.value(option);
    // The match is exact and case-sensitive, so "Yes" is refused.
    if (value != QLatin1String("yes") && value != QLatin1String("no"))
        fail(QStringLiteral("--%1 is yes or no").arg(option.names().constFirst()));
    return value == QLatin1String("yes");
}

} // namespace admin
