// The update window: what the package is and which folder it upgrades
// ("Prepare"), then the run's progress and log ("Update"). The run goes on
// a worker thread; the window stays responsive and cannot be closed until
// the worker has finished.
#pragma once

#include "updater/UpdaterStart.h"

#include <QDialog>

class IUiService;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace updater {

class TThreadUpdate;

class TfmUpdate : public QDialog {
    Q_OBJECT
public:
    // connected: the connection to the installation's database opened.
    TfmUpdate(const TUpdaterStart &start, bool connected, IUiService &ui, QWidget *parent = nullptr);
    ~TfmUpdate() override;

    bool running() const { return m_running; }
    // Items that failed in the finished run; -1 before a run.
    int failures() const { return m_failures; }

    static QString connectedNote() { return QStringLiteral("提示：数据库链接成功！"); }
    static QString incompleteNote()
    {
        return QStringLiteral("提示：您的软件安装信息不完整或未安装，升级程序无法找到正确路径，您可以手动设置路径。");
    }
    static QString notConnectedNote() { return QStringLiteral("提示：未连接到数据库。"); }
    static QString runningMessage() { return QStringLiteral("程序正在运行中，暂时无法关闭！"); }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildPrepare(QWidget *page);
    void buildUpdate(QWidget *page);
    void chooseFolder();
    void setConnected(bool connected, const QString &note);
    void upgradeOrClose();
    void startUpdate();
    void log(const QString &text, bool replaceLast);
    bool refuseWhileRunning();

    TUpdaterStart m_start;
    IUiService &m_ui;
    bool m_running = false;
    int m_failures = -1;
    TThreadUpdate *m_worker = nullptr;

    QStackedWidget *m_pages = nullptr;
    QLabel *m_connect = nullptr;
    QLineEdit *m_dir = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_info = nullptr;
    QPlainTextEdit *m_log = nullptr;
    QWidget *m_shadow = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_upgrade = nullptr;
};

} // namespace updater
