// The export window: report up ("信息上报"), return ("信息返还"), whole-unit
// transfer out ("整建制转出") or, on a network client, backup ("信息备份") of
// a unit and its subtree, written through the exchange core. Choosers,
// messages and progress go through the UI service.
#pragma once

#include "exchange/UnitExport.h"

#include <QDialog>

class IUiService;
class QLabel;
class QLineEdit;
class TSystemInfo;
namespace db {
class Connection;
}
namespace meta {
class TCustomStructure;
}

class TfmExportInfo : public QDialog {
    Q_OBJECT
public:
    TfmExportInfo(db::Connection &connection, IUiService &ui, const TSystemInfo &info,
        const meta::TCustomStructure &views, QString programFolder, QWidget *parent = nullptr);

    // kind: 1 return, 2 whole-unit transfer out, any other report up (a
    // backup on a network client). Chooses the unit (return and transfer
    // out) and shows the window; true after a completed export.
    bool Execute(int kind);

    // "浏  览": the save dialog; its folder and name become the package's.
    void SelectPath();
    // "确  定": writes the package (and for a transfer out removes the unit).
    void Export();

    exchange::TExportKind Kind() const { return m_kind; }
    QString PackagePath() const;

private:
    void setUnit(const QString &code, const QString &name);

    db::Connection &m_connection;
    IUiService &m_ui;
    const TSystemInfo &m_info;
    const meta::TCustomStructure &m_views;
    QString m_programFolder;
    exchange::TExportKind m_kind = exchange::TExportKind::ReportUp;
    QString m_defaultFolder;
    QString m_folder;
    QString m_base;
    QString m_code;
    QString m_name;
    bool m_done = false;

    QLabel *m_label;
    QLineEdit *m_orgName;
    QLineEdit *m_path;
};
