// A combo box over a code list in which typing a name, a code or the
// spelling initials selects the entry they mean.
#pragma once

#include "codes/CodeListModel.h"

#include <QComboBox>

class TCodeComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TCodeComboBox(QWidget *parent = nullptr);

    // Keeps the current value when the new list holds it.
    void SetCodeList(codes::TCodeListPtr list);
    const codes::TCodeList &CodeList() const { return m_model->List(); }

    // The code of the selected entry; a value set through SetKeyValue that
    // the list does not hold (an old or narrowed-away code) stays the value.
    QString KeyValue() const;
    void SetKeyValue(const QString &code);

signals:
    void KeyValueChanged(const QString &code);

protected:
    codes::TCodeListModel *ListModel() const { return m_model; }

private:
    void typed(const QString &text);
    void showSelectedText();

    codes::TCodeListModel *m_model;
    QString m_unlisted;
};
