#include "codes/ui/CodeComboBox.h"

#include <QLineEdit>

TCodeComboBox::TCodeComboBox(QWidget *parent) : QComboBox(parent), m_model(new codes::TCodeListModel(this))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr); // our own matching replaces the prefix completer
    setModel(m_model);
    setModelColumn(codes::TCodeListModel::NameColumn);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TCodeComboBox::typed);
    connect(lineEdit(), &QLineEdit::editingFinished, this, &TCodeComboBox::showSelectedText);
    connect(this, &QComboBox::currentIndexChanged, this, [this] { emit KeyValueChanged(KeyValue()); });
}

void TCodeComboBox::SetCodeList(codes::TCodeListPtr list)
{
    const QString value = KeyValue();
    const QSignalBlocker blocker(this);
    m_model->SetList(std::move(list));
    SetKeyValue(value);
}

QString TCodeComboBox::KeyValue() const
{
    const int row = currentIndex();
    return row >= 0 ? CodeList().At(row).Code : m_unlisted;
}

void TCodeComboBox::SetKeyValue(const QString &code)
{
    const int row = CodeList().IndexOf(code);
    m_unlisted = row < 0 ? code : QString();
    setCurrentIndex(row);
    if (row < 0)
        setEditText(code);
}

void TCodeComboBox::typed(const QString &text)
{
    if (text.trimmed().isEmpty()) { // an emptied box means no value
        m_unlisted.clear();
        setCurrentIndex(-1);
        return;
    }
    const int row = CodeList().FindTyped(text);
    if (row < 0 || row == currentIndex())
        return;
    // Selecting rewrites the edit text; the user keeps what they typed until
    // they leave the box or press Enter.
    const int cursor = lineEdit()->cursorPosition();
    m_unlisted.clear();
    setCurrentIndex(row);
    lineEdit()->setText(text);
    lineEdit()->setCursorPosition(cursor);
}

void TCodeComboBox::showSelectedText()
{
    if (currentIndex() >= 0)
        setEditText(CodeList().At(currentIndex()).Text);
}
