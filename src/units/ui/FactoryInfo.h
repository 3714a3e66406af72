// "单位信息": one unit an organisation belongs to (D16), new or edited.
// TUnitInformation holds the checks and saves; the dialog shows the items,
// applies the dependent items as values change and passes the buttons on.
#pragma once

#include <QDialog>
#include <QVariantMap>
#include <map>

class IUiService;
class QLineEdit;
class TCodeComboBox;
namespace codes {
class TCodeTables;
}
namespace meta {
class TOpenStructure;
}
namespace records {
class TUnitInformation;
}

class TFactoryInfo : public QDialog {
    Q_OBJECT
public:
    // row: the listed unit to edit, -1 for a new one.
    TFactoryInfo(records::TUnitInformation &units, const meta::TOpenStructure &structure, codes::TCodeTables &codes,
        IUiService &ui, int row, QWidget *parent = nullptr);

    int Execute();
    QVariantMap Values() const;
    void SetValue(const QString &item, const QString &value);
    bool Save();
    // Shows the unit's stored values again (empty for a new one).
    void Undo();

private:
    void showValues(const QVariantMap &values);
    void applyDependencies();

    records::TUnitInformation &m_units;
    IUiService &m_ui;
    int m_row;
    std::map<QString, QLineEdit *> m_edits;
    std::map<QString, TCodeComboBox *> m_combos;
    bool m_showing = false;
};
