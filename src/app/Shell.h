// The main shell's core: its caption and page for each installation kind,
// and the commands "1" to "7" its page sends.
#pragma once

#include "context/SystemInfo.h"

#include <QString>
#include <QUrl>

class IUiService;
namespace db { class Connection; }

// A screen a command opens.
struct TShellScreen {
    QString className;
    QString caption;
    QString business; // view business of a management screen, or empty
    QString mainSet;  // its main information set, or empty
    bool modal = false;
};

// The shell window: opens screens and closes.
class IShellHost {
public:
    virtual ~IShellHost() = default;
    virtual void openScreen(const TShellScreen &screen) = 0;
    virtual void closeShell() = 0;
};

class TShell {
public:
    TShell(db::Connection &connection, const QString &programFolder, IUiService &ui, const TSystemInfo &info,
           IShellHost &host);

    static QString caption(TVersionType kind);
    // FlashForm/Jacket/<kind name>.html in the installation folder.
    static QString pagePath(const QString &programFolder, TVersionType kind);
    // The screens commands "1" to "6" open.
    static TShellScreen screen(const QString &className);

    // Only arguments "show" do anything; unknown commands do nothing.
    void command(const QString &command, const QString &args);
    // A link of the shell page: "fscommand:<command>?<args>".
    void followLink(const QUrl &link);

private:
    // False (and the message shown) when D01 holds no organisation.
    bool hasOrganisations();

    db::Connection &m_connection;
    QString m_folder;
    IUiService &m_ui;
    const TSystemInfo &m_info;
    IShellHost &m_host;
};
