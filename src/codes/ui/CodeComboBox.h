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

    // What typed text came to when it was settled.
    enum class TTyped { Nothing, Chosen, Refused, Ambiguous };
    // Settles the text typed since the value was last settled: text that
    // means one code chooses it, an emptied box clears the value, and text
    // that means no code or several leaves the value as it was before the
    // typing. The box does this itself when the user leaves it or presses
    // Enter; an in-place editor does it before its value is taken.
    TTyped SettleTyped();
    // The drop-down with only the entries the text fits; the full list
    // comes back once it has closed.
    void ShowMatches(const QString &text);
    void hidePopup() override;

signals:
    // The value changed: a pick from the list, settled typing or SetKeyValue.
    void KeyValueChanged(const QString &code);
    // Typed text that means no code was refused; the value stayed.
    void TypedTextRefused(const QString &text);

protected:
    codes::TCodeListModel *ListModel() const { return m_model; }

private:
    void typed(const QString &text);
    void finishEditing();
    void showSelectedText();
    void restoreFullList();
    std::vector<int> matches(const QString &text) const;

    codes::TCodeListModel *m_model;
    QString m_unlisted;
    // While typing: the value before, kept until the text is settled.
    bool m_typing = false;
    QString m_beforeTyping;
    codes::TCodeListPtr m_fullList; // while the drop-down shows matches only
};
