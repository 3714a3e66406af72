/*
 * Fills the code list from pairs of text and value, taking each value as the code and each text as
 * the name. Initials come from the dictionary when one is set.
 */
#include "codes/ui/ValueComboBox.h"

#include "codes/PinyinDictionary.h"

codes::TCodeItem TComboBoxEh::entry(const QString &text, const QString &value) const
{
    return {value, text, m_dictionary ? m_dictionary->Initials(text) : QString(), {}, {}};
}

void TComboBoxEh::SetItems(const QStringList &texts, const QStringList &values)
{
    auto list = std::make_shared<codes::TCodeList>();
    // Pairs run up to the shorter list; extra texts or values are dropped.
    for (qsizetype i = 0; i < texts.size() && i < values.size(); ++i)
        list->Append(entry(texts.at(i), values.at(i)));
    SetCodeList(std::move(list));
}

void TComboBoxEh::AddItem(const QString &text, const QString &value)
{
    // The current list is copied and replaced rather than changed in place, so SetCodeList keeps
    // the selected value.
    auto list = std::make_shared<codes::TCodeList>(CodeList());
    list->Append(entry(text, value));
    SetCodeList(std::move(list));
}

void TComboBoxEh::Clear()
{
    SetCodeList(nullptr);
    SetKeyValue({});
}

std::optional<QString> TComboBoxEh::SelectedValue() const
{
    if (currentIndex() < 0)
        return std::nullopt;
    return CodeList().At(currentIndex()).Code;
}

QString TComboBoxEh::Value(int index) const
{
    return index >= 0 && index < CodeList().Count() ? CodeList().At(index).Code : QString();
}

void TComboBoxEh::SelectValue(const QString &value)
{
    if (CodeList().IndexOf(value) >= 0)
        SetKeyValue(value);
}
