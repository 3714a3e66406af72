// The measure manager: the category tree ("指标集") and the measures of the
// chosen category with their conditions, in edit mode ("设定指标", the
// users' measures) or view mode ("查看固定指标", the fixed measures,
// read-only).
#pragma once

#include "query/MeasureCatalog.h"

#include <QDialog>

class IUiService;
class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QToolBar;
class QTreeWidget;
namespace meta {
class TCustomStructure;
}

namespace query {

class IOperatorTexts;

class TFrmMainMeasure : public QDialog {
    Q_OBJECT
public:
    TFrmMainMeasure(db::Connection &connection, IUiService &ui, meta::TCustomStructure &views,
        const IOperatorTexts &texts, TMeasureSet set, QWidget *parent = nullptr);

    void Execute();
    void Requery();

    // The selected category and measure ids, or "".
    QString currentCategory() const;
    QString currentMeasure() const;
    void selectCategory(const QString &id);
    void selectMeasure(const QString &id);

    void newCategory();
    void editCategory();
    void deleteCategory();
    void newMeasure();
    void editMeasure();
    void deleteMeasure();

    QTreeWidget *Tree() const { return m_tree; }
    QListWidget *MeasureList() const { return m_measures; }

private:
    void showMeasures();
    void showMeasure();

    db::Connection &m_connection;
    IUiService &m_ui;
    meta::TCustomStructure &m_views;
    const IOperatorTexts &m_texts;
    TMeasureSet m_set;
    TMeasureCatalog m_catalog;
    std::vector<TMeasureRow> m_rows;
    QToolBar *m_toolBar;
    QTreeWidget *m_tree;
    QListWidget *m_measures;
    QLineEdit *m_name;
    QPlainTextEdit *m_remarks;
    QPlainTextEdit *m_condition;
    QPlainTextEdit *m_description;
};

} // namespace query
