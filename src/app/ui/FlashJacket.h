// The main shell: the installation kind's shell page, whose links send the
// commands "1" to "7".
#pragma once

#include "app/Shell.h"

#include "manage/ManageLists.h"

#include <QMainWindow>
#include <memory>
#include <optional>

class QTextBrowser;
class TDMComPty;
class TManageModule;
namespace db { class Connection; }

class TfrmFlashJacket : public QMainWindow, public IShellHost {
    Q_OBJECT
public:
    // info's current user follows a restore or an initialisation in system
    // maintenance.
    TfrmFlashJacket(TDMComPty &dataModule, IUiService &ui, TSystemInfo &info, QWidget *parent = nullptr);
    ~TfrmFlashJacket() override;

    // Caption and page of the kind; false (and the message shown) when the
    // page is missing.
    bool open(TVersionType kind);

    void openScreen(const TShellScreen &screen) override;
    void closeShell() override;

private:
    // The management screen a shell command names, if it is one.
    static std::optional<records::TManageKind> manageKind(const QString &className);
    // The management module of the run, made at its first use; false (and
    // the reason shown) when the run's model cannot be read.
    bool manageModule();
    // The report designer, shown until the user closes it.
    void openReportDesigner();

    // System maintenance, modal; the management screens start afresh after
    // it, as it may have replaced the data.
    void openSysAdmin();

    TDMComPty &m_dataModule;
    IUiService &m_ui;
    TSystemInfo &m_info;
    db::Connection &m_connection;
    QString m_folder;
    TShell m_shell;
    QTextBrowser *m_page;
    // Made at the first management screen, kept for the run.
    std::unique_ptr<TManageModule> m_manage;
};
