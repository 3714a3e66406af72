/*
 * Makes an editable combo box whose typed text is matched against the code list model rather than
 * a prefix completer. typed previews a single match with signals blocked, and SettleTyped commits,
 * clears or reverts that match with one KeyValueChanged. A value the list lacks lives in
 * m_unlisted so it survives list swaps, and ShowMatches parks the full list in m_fullList until
 * the drop-down closes.
 */
#include "codes/ui/CodeComboBox.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTimer>

TCodeComboBox::TCodeComboBox(QWidget *parent) : QComboBox(parent), m_model(new codes::TCodeListModel(this))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr); // our own matching replaces the prefix completer
    setModel(m_model);
    setModelColumn(codes::TCodeListModel::NameColumn);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TCodeComboBox::typed);
    connect(lineEdit(), &QLineEdit::editingFinished, this, &TCodeComboBox::finishEditing);
    // Only changes made with signals unblocked reach here; typed and SettleTyped block them so
    // that a preview neither ends the typing nor announces a value.
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        m_typing = false; // a pick from the list settles any typing
        emit KeyValueChanged(KeyValue());
    });
}

void TCodeComboBox::SetCodeList(codes::TCodeListPtr list)
{
    // The value is read before the model is swapped, because the reset loses the current row; with
    // signals blocked, SetKeyValue puts it back or keeps it as unlisted text when the new list
    // lacks it.
    const QString value = KeyValue();
    const QSignalBlocker blocker(this);
    m_model->SetList(std::move(list));
    SetKeyValue(value);
    showSelectedText(); // a reset model clears the edit text
}

QString TCodeComboBox::KeyValue() const
{
    const int row = currentIndex();
    // With no row, this is the code SetKeyValue found missing from the list, or empty once typing
    // has cleared it.
    return row >= 0 ? CodeList().At(row).Code : m_unlisted;
}

void TCodeComboBox::SetKeyValue(const QString &code)
{
    m_typing = false;
    const int row = CodeList().IndexOf(code);
    m_unlisted = row < 0 ? code : QString();
    setCurrentIndex(row);
    if (row < 0)
        setEditText(code);
}

std::vector<int> TCodeComboBox::matches(const QString &text) const
{
    // A code listed twice is still one code.
    std::vector<int> rows;
    // IndexOf gives one row per code, so a second row with the same code is dropped, and text
    // fitting both rows still counts as one match.
    for (const int row : CodeList().MatchesOfTyped(text))
        if (CodeList().IndexOf(CodeList().At(row).Code) == row)
            rows.push_back(row);
    return rows;
}

void TCodeComboBox::typed(const QString &text)
{
    if (!m_typing) {
        m_typing = true;
        m_beforeTyping = KeyValue();
    }
    // Only text that means one entry shows it selected; nothing is stored
    // before the text is settled. The user keeps what they typed.
    const std::vector<int> rows = matches(text);
    // setCurrentIndex replaces the edit text with the entry's name, so the typed text and the
    // cursor are put back after it.
    const int cursor = lineEdit()->cursorPosition();
    {
        const QSignalBlocker blocker(this);
        m_unlisted.clear();
        setCurrentIndex(rows.size() == 1 ? rows.front() : -1);
    }
    lineEdit()->setText(text);
    lineEdit()->setCursorPosition(cursor);
}

TCodeComboBox::TTyped TCodeComboBox::SettleTyped()
{
    if (!m_typing)
        return TTyped::Nothing;
    m_typing = false;
    const QString text = lineEdit()->text().trimmed();
    const std::vector<int> rows = matches(text);
    const QString before = m_beforeTyping;
    TTyped result = TTyped::Chosen;
    {
        const QSignalBlocker blocker(this);
        if (text.isEmpty()) {
            m_unlisted.clear();
            setCurrentIndex(-1);
        } else if (rows.size() == 1) {
            m_unlisted.clear();
            setCurrentIndex(rows.front());
        } else {
            SetKeyValue(before);
            result = rows.empty() ? TTyped::Refused : TTyped::Ambiguous;
        }
    }
    showSelectedText();
    // The blocker kept each step silent; one signal is sent, and only when the value differs from
    // the one before the typing.
    if (KeyValue() != before)
        emit KeyValueChanged(KeyValue());
    return result;
}

void TCodeComboBox::finishEditing()
{
    // This is read before settling, which may replace the edit text with the chosen name or the
    // old value.
    const QString text = lineEdit()->text().trimmed();
    switch (SettleTyped()) {
    case TTyped::Refused:
        emit TypedTextRefused(text);
        break;
    case TTyped::Ambiguous:
        ShowMatches(text);
        break;
    case TTyped::Nothing:
    case TTyped::Chosen:
        break;
    }
    showSelectedText();
}

void TCodeComboBox::ShowMatches(const QString &text)
{
    auto narrowed = std::make_shared<codes::TCodeList>();
    for (const int row : matches(text))
        narrowed->Append(CodeList().At(row));
    if (narrowed->Count() == 0)
        return;
    // Only the first narrowing stores the full list, so narrowing twice still brings back the
    // original.
    if (!m_fullList)
        m_fullList = m_model->SharedList();
    SetCodeList(std::move(narrowed));
    showPopup();
}

void TCodeComboBox::hidePopup()
{
    QComboBox::hidePopup();
    // The drop-down hands over its pick after it has closed: the full list
    // comes back only after that.
    if (m_fullList)
        QTimer::singleShot(0, this, &TCodeComboBox::restoreFullList);
}

void TCodeComboBox::restoreFullList()
{
    // Skipped when the drop-down has been reopened in the meantime.
    if (m_fullList && !view()->isVisible())
        SetCodeList(std::exchange(m_fullList, nullptr));
}

void TCodeComboBox::showSelectedText()
{
    if (currentIndex() >= 0) {
        setEditText(CodeList().At(currentIndex()).Text);
        lineEdit()->setCursorPosition(0); // a long name shows from its start
    }
}
