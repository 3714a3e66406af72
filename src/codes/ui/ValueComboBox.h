// A combo box of texts with a hidden value behind each (the enumeration
// texts and identifiers of SYS_ENUM_MAPPING, operator lists, ...).
#pragma once

#include "codes/ui/CodeComboBox.h"

#include <optional>

namespace codes { class TPinyinDictionary; }

class TComboBoxEh : public TCodeComboBox {
    Q_OBJECT
public:
    explicit TComboBoxEh(QWidget *parent = nullptr) : TCodeComboBox(parent) {}

    // With a dictionary the texts can also be found by their initials.
    void SetDictionary(const codes::TPinyinDictionary *dictionary) { m_dictionary = dictionary; }

    // texts[i] is shown for values[i].
    void SetItems(const QStringList &texts, const QStringList &values);
    void AddItem(const QString &text, const QString &value);
    void Clear();

    // Nothing when no entry is selected.
    std::optional<QString> SelectedValue() const;
    QString Value(int index) const;
    // Leaves the selection as it is when no entry has the value.
    void SelectValue(const QString &value);

private:
    codes::TCodeItem entry(const QString &text, const QString &value) const;

    const codes::TPinyinDictionary *m_dictionary = nullptr;
};
