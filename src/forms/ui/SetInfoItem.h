// The choice and order of the list columns of a business view ("列表设置"):
// the sets and items of the view on the left, the chosen columns on the
// right. The logic is records::TListSettings; this window only shows it.
#pragma once

#include "query/SQLBuilder.h"
#include "forms/ListSettings.h"

#include <QDialog>
#include <optional>

class IUiService;
class QComboBox;
class QListWidget;
class QTreeWidget;
namespace query { class ISQLManager; }

class TfmSetInfoItem : public QDialog {
    Q_OBJECT
public:
    // builder: the list's current columns; business: the view name. "确定"
    // stores the chosen columns through manager.
    TfmSetInfoItem(const query::TSQLBuilder &builder, const QString &business, query::ISQLManager &manager,
                   IUiService &ui, QWidget *parent = nullptr);

    // Shows the window through the UI service; the builder with the chosen
    // list columns when the user confirmed, else nothing.
    std::optional<query::TSQLBuilder> Execute();

    const records::TListSettings &Settings() const { return m_settings; }
    // The chosen set's items are listed.
    void ShowSet(int index);
    // The current item of the item list joins the selection.
    void AddCurrent();
    // The current row of the selection leaves it.
    void RemoveCurrent();
    void MoveUp();
    void MoveDown();
    // Rebuilds the builder, stores it and closes the window.
    void Confirm();

    const std::optional<query::TSQLBuilder> &Result() const { return m_result; }

private:
    void showSelection(int current);

    QString m_business;
    meta::TCustomStructure &m_structure;
    query::ISQLManager &m_manager;
    IUiService &m_ui;
    records::TListSettings m_settings;
    std::optional<query::TSQLBuilder> m_result;
    QComboBox *m_sets;
    QTreeWidget *m_items;
    QListWidget *m_selected;
};
