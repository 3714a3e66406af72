// The server address dialog's core for network installations: the address
// stored as ServerName in statistics.ini, and confirming a corrected one.
#pragma once

#include <QString>

class IUiService;

class TServerAddress {
public:
    TServerAddress(const QString &programFolder, IUiService &ui) : m_folder(programFolder), m_ui(ui) {}

    // The stored address, "0" when none is stored.
    QString stored() const;
    // Writes a non-empty address; an empty one is refused with a message and
    // the dialog stays open. False also when the file cannot be written.
    bool confirm(const QString &address);

private:
    QString m_folder;
    IUiService &m_ui;
};
