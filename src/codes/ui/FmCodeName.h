// The code tree picker: the codes of a table as a tree with a search box; a
// double-click on a node that may be picked, Enter or "确定" chooses it.
#pragma once

#include "codes/CodePicker.h"

#include <QDialog>

class IUiService;
class QLineEdit;
class TFastTreeView;

class TFmCodeName : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 360;
    static constexpr int DesignHeight = 480;
    static constexpr int MinimumHeight = 220;

    TFmCodeName(codes::TCodeTables &tables, IUiService &ui, QWidget *parent = nullptr);

    // Shows the picker modally through the UI service; true when a code was
    // picked (Code()). A failure to read the codes is shown to the user and
    // returns false.
    // rightEdge: when given, the window's right edge (screen x).
    bool SelectCode(const QString &currentCode, const QString &table, bool allowGrouping, const QString &filter,
                    const QString &caption, const QString &itemName, int rightEdge = -1);
    // Everything SelectCode does before the window is shown.
    bool Prepare(const QString &currentCode, const QString &table, bool allowGrouping, const QString &filter,
                 const QString &caption, const QString &itemName, int rightEdge = -1);

    // Picks the node when it may be picked and closes the window.
    bool Pick(const QModelIndex &node);
    // The search box's work: selects the first code the text fits (code,
    // name or spelling initials); false when none does.
    bool Find(const QString &text);

    bool Picked() const { return m_picked; }
    QString Code() const { return m_code; }
    TFastTreeView *Tree() const { return m_view; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    codes::TCodePicker m_picker;
    IUiService &m_ui;
    TFastTreeView *m_view;
    QLineEdit *m_search;
    QString m_code;
    bool m_picked = false;
    int m_rightEdge = -1;
};
