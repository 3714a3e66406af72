// Chooses where a unit transferred in whole goes ("整建制转入--接收党组织"):
// the receiving unit among all units, and a three-character extension that
// makes the new unit's code "<receiving>.<extension>".
#pragma once

#include <QDialog>
#include <optional>

class IUiService;
class QLabel;
class QLineEdit;
class QPushButton;
class TFastTreeView;
namespace db { class Connection; }

struct TOrgSelection {
    QString receivingCode;
    QString newCode;
};

class TfrmOrgSelect : public QDialog {
    Q_OBJECT
public:
    // scopeCode: the user's unit, selected at first.
    TfrmOrgSelect(db::Connection &connection, IUiService &ui, const QString &scopeCode, QWidget *parent = nullptr);

    // Shows the window through the UI service; the choice after "下一步", or
    // nothing when the user cancelled.
    std::optional<TOrgSelection> Execute();

    // The receiving unit (a click on its tree node).
    void ChooseUnit(const QString &unitCode);
    // "下一步": only enabled for a free new code.
    void Next();

private:
    // Enables "下一步" for a valid extension whose code is not taken yet.
    void checkExtension();

    db::Connection &m_connection;
    IUiService &m_ui;
    TFastTreeView *m_tree;
    QLineEdit *m_chosen;
    QLineEdit *m_extension;
    QLabel *m_duplicate;
    QPushButton *m_next;
    QString m_newCode;
    std::optional<TOrgSelection> m_result;
};
