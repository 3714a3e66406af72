// The combo box of a coded item on the generated forms and in grids: a
// drop-down of code and name columns, typing selects by name, code or
// spelling initials, and the "…" button or a double-click asks for the code
// tree picker.
#pragma once

#include "codes/ui/CodeComboBox.h"

namespace codes { class TCodeTables; }
namespace meta { class TCustomDBField; }

class TCustomDBLookUpCombox : public TCodeComboBox {
    Q_OBJECT
public:
    explicit TCustomDBLookUpCombox(QWidget *parent = nullptr);

    // The business-view item the box edits (may be null).
    const meta::TCustomDBField *Field() const { return m_field; }
    void SetField(const meta::TCustomDBField *field) { m_field = field; }
    QString CodeTable() const { return m_codeTable; }

    // Shows the full list of a code table, or the units of an organisation
    // table. Throws db::Error.
    void Bind(codes::TCodeTables &tables, const QString &codeTable);
    // What an editing screen does when the box gets the focus: only codes
    // that may be chosen, narrowed by the item's code filter. Organisation
    // lookups keep their list. Throws db::Error.
    void NarrowToChoosable(codes::TCodeTables &tables, const QString &codeFilter);

signals:
    void ButtonClick();
    // After the box's own handling of the key.
    void KeyPressed(int key);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const meta::TCustomDBField *m_field = nullptr;
    QString m_codeTable;
};
