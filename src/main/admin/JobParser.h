// What every job's command line shares: the parser that refuses unknown
// options and stray arguments, the usage error, and the --home option.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace admin {

// Arguments the tool cannot take; the message says which.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const QString &message);

// The installation folder, which almost every job takes.
const QCommandLineOption &HomeOption();

// The parser of one job over its arguments; unknown options and more
// positional arguments than maxPositional (-1: any number) are errors. A
// job that takes --home works with its temporary files in that
// installation's work folder (platform/WorkFolder.h).
class JobParser {
public:
    JobParser(const QString &job, const QList<QCommandLineOption> &options, int maxPositional);
    const QCommandLineParser &parse(const QStringList &args);

private:
    QCommandLineParser m_parser;
    QString m_job;
    int m_maxPositional = 0;
    bool m_takesHome = false;
};

// The option's value as a whole number of at least 0, or fallback when absent.
qint64 number(const QCommandLineParser &parser, const QCommandLineOption &option, qint64 fallback);

// The option's yes or no, or nothing when absent.
std::optional<bool> yesNo(const QCommandLineParser &parser, const QCommandLineOption &option);

} // namespace admin
