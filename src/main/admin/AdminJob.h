// The jobs of tessaly-admin. Each job's command line lives in a file of its
// own under commands/ and registers itself here, so adding a job touches no
// shared table.
#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <map>

namespace admin {

struct AdminJob {
    QString name;
    QString usage; // its lines of --help, indented as the others
    std::function<int(const QStringList &args)> run; // args after the name; the exit code
    bool paints = false; // draws text (PDF): runs in a GUI application, offscreen without a display
};

// One static object per job file.
class JobRegistration {
public:
    explicit JobRegistration(AdminJob job);
};

const std::map<QString, AdminJob> &Jobs();

// Every job with its options, for --help.
QString UsageText();

// What jobs print, a line at a time.
void PrintLine(const QString &line);
void PrintError(const QString &line);
// The line a job's failure prints: the message of the program's own errors
// (a database error's with its statement, for the administrator), what()
// of any other.
QString ErrorLine(const std::exception &error);

} // namespace admin
