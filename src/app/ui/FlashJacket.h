// The main shell: the installation kind's shell page, whose links send the
// commands "1" to "7".
#pragma once

#include "app/Shell.h"

#include <QMainWindow>

class QTextBrowser;
class TDMComPty;

class TfrmFlashJacket : public QMainWindow, public IShellHost {
    Q_OBJECT
public:
    TfrmFlashJacket(TDMComPty &dataModule, IUiService &ui, const TSystemInfo &info, QWidget *parent = nullptr);

    // Caption and page of the kind; false (and the message shown) when the
    // page is missing.
    bool open(TVersionType kind);

    void openScreen(const TShellScreen &screen) override;
    void closeShell() override;

private:
    IUiService &m_ui;
    QString m_folder;
    TShell m_shell;
    QTextBrowser *m_page;
};
