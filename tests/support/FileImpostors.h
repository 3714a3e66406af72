// What may stand where a regular file of the folder's owner is expected: a
// pipe (reading it hangs), links (to a file elsewhere, to none), a folder
// and, when the tests run as root, another user's file.
#pragma once

#include <QString>
#include <functional>
#include <vector>

struct FileImpostor {
    const char *what;
    // Makes the impostor at path; false when it could not be made.
    std::function<bool(const QString &path)> make;
};

// The links point at elsewhere, a regular file that must exist; the other
// user's file is a copy of it.
std::vector<FileImpostor> fileImpostors(const QString &elsewhere);
