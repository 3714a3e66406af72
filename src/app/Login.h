// The login's core: the daily backup offer, the user check, the refusal of
// users whose organisation is gone, and on success the current user, the
// login name remembered in statistics.ini and the metadata of the run.
#pragma once

#include "rights/RunStructure.h"
#include "context/SystemInfo.h"

#include <QDate>
#include <QString>

class IUiService;
class TDMComPty;

class TLogin {
public:
    enum class Outcome { LoggedIn, NoLoginName, WrongCredentials, NoOrganisation, Failed };

    TLogin(TDMComPty &dataModule, IUiService &ui, TSystemInfo &info, TRunStructure &structure = RunStructure(),
           const QDate &today = QDate::currentDate());

    TVersionType kind() const { return m_info.VersionType; }
    // A stand-alone installation types only the password; the name stays "admin".
    bool asksLoginName() const { return kind() != TVersionType::vtSingle; }
    QString programFolder() const;

    // When the window opens: makes the working folders and returns the login
    // name to start with ("admin", or on a network server the last one used).
    QString prepare();
    // Backup offer (every kind but the network client, before the check),
    // user check, organisation check; the outcome tells the window which
    // edits to clear. A database error is shown and ends in Failed.
    Outcome login(const QString &userLog, const QString &password);

private:
    void offerBackup();
    void rememberLoginName(const QString &userLog);

    TDMComPty &m_dataModule;
    IUiService &m_ui;
    TSystemInfo &m_info;
    TRunStructure &m_structure;
    QDate m_today;
};
