/*
 * Builds named makers, each of which puts something other than a regular file of the current user
 * at a given path and reports whether that worked. Links point at or beside elsewhere.
 */
#include "support/FileImpostors.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

std::vector<FileImpostor> fileImpostors(const QString &elsewhere)
{
    std::vector<FileImpostor> impostors = {
        {"a pipe", [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"a link to another file", [elsewhere](const QString &path) { return QFile::link(elsewhere, path); }},
        {"a link to no file",
            [elsewhere](const QString &path) { return QFile::link(elsewhere + QStringLiteral(".gone"), path); }},
        {"a folder", [](const QString &path) { return QDir().mkdir(path); }},
    };
    // Only root may give a file to another owner, so the chown case is added just when the
    // effective user id is 0.
    if (::geteuid() == 0)
        impostors.push_back({"another user's file", [elsewhere](const QString &path) {
                                 return QFile::copy(elsewhere, path)
                                     && ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
                             }});
    return impostors;
}
