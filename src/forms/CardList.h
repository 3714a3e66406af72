// The opener's record list a registration card moves through with
// "上一个" and "下一个", and the texts of the card's status panels.
#pragma once

#include <QString>
#include <QStringList>

namespace records {

class ICardList {
public:
    virtual ~ICardList() = default;
    virtual int Count() const = 0;
    // The row the opener shows, from 0; -1 when none.
    virtual int Position() const = 0;
    virtual QString KeyAt(int position) const = 0;
    // Moves the opener's list to the row, so that it stays on the record
    // the card shows last.
    virtual void MoveTo(int position) = 0;
};

// A fixed list of keys (the administration tool, a list read once).
class TKeyCardList : public ICardList {
public:
    explicit TKeyCardList(QStringList keys, int position = 0) : m_keys(std::move(keys)), m_position(position) { }
    int Count() const override { return int(m_keys.size()); }
    int Position() const override { return m_position; }
    QString KeyAt(int position) const override { return m_keys.value(position); }
    void MoveTo(int position) override { m_position = position; }

private:
    QStringList m_keys;
    int m_position;
};

// Where a card stands in its opener's list.
struct TCardListPlace {
    bool shown = false; // a new record shows neither the panels nor the moves
    bool canPrevious = false;
    bool canNext = false;
    QString position; // "当前 3"
    QString count; // "总数 12"
};

inline TCardListPlace CardListPlace(const ICardList *list, bool existingRecord)
{
    TCardListPlace place;
    if (!list || !existingRecord)
        return place;
    place.shown = true;
    const int position = list->Position(), count = list->Count();
    place.canPrevious = position > 0 && position < count;
    place.canNext = position >= 0 && position + 1 < count;
    place.position = QStringLiteral("当前 %1").arg(position + 1);
    place.count = QStringLiteral("总数 %1").arg(count);
    return place;
}

} // namespace records
