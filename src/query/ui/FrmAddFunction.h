// The function picker: the dictionary's groups and functions as a tree; a
// double-click on a function writes its call over the item into the
// expression, and "确定" returns the expression once every parameter is
// filled.
#pragma once

#include "query/FunctionDictionary.h"

#include <QDialog>

class IUiService;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace query {

class TFrmAddFunction : public QDialog {
    Q_OBJECT
public:
    TFrmAddFunction(const TFunctionDictionary &dictionary, IUiService &ui, QWidget *parent = nullptr);

    // itemReference: "A01.A0107"; expression: one applied before. Returns
    // true with Expression() set when the user confirmed.
    bool Execute(const QString &itemReference, const QString &expression = {});
    QString Expression() const;

    QTreeWidget *Tree() const { return m_tree; }
    // A double-click on a tree item.
    void chooseItem(QTreeWidgetItem *item);
    // "确定".
    void confirm();

private:
    const TFunctionDictionary &m_dictionary;
    IUiService &m_ui;
    QString m_item;
    QTreeWidget *m_tree;
    QLineEdit *m_expression;
};

} // namespace query
