// The report designer hub ("报表设计"): its menu opens the measure manager
// in both modes and the template editor; entries whose windows come later
// say so.
#pragma once

#include <QMainWindow>

class IUiService;
class QAction;
namespace db {
class Connection;
}
namespace meta {
class TCustomStructure;
}

namespace reports {

class TFrmRptDesign : public QMainWindow {
    Q_OBJECT
public:
    // programFolder: where help.chm lies.
    TFrmRptDesign(db::Connection &connection, IUiService &ui, meta::TCustomStructure &views,
        const QString &programFolder, QWidget *parent = nullptr);

    // The menu entry of that caption, or null.
    QAction *entry(const QString &caption) const;

    void openMeasures(bool fixed);
    void openTemplateEditor();
    void showHelp();
    void notYet(const QString &caption);

private:
    db::Connection &m_connection;
    IUiService &m_ui;
    meta::TCustomStructure &m_views;
    QString m_folder;
};

} // namespace reports
