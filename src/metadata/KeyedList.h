// The list every part of the metadata model uses: insertion order is kept,
// keys are names under ASCII case folding, and a key held twice finds the
// entry nearest the front. Holding std::unique_ptr makes the list the owner;
// holding raw pointers makes it an index. Owned objects never move, so
// pointers handed out stay valid while the object is in the list.
#pragma once

#include "metadata/NameKey.h"

#include <QHash>
#include <algorithm>
#include <memory>
#include <vector>

namespace meta {

template <class Ptr>
class KeyedList {
public:
    using Value = typename std::pointer_traits<Ptr>::element_type;

    // Taken by reference so that a key viewing into the item itself, as in
    // add(item->Name, std::move(item)), is read before the item moves.
    template <class P>
    Value *add(QStringView key, P &&item)
    {
        QString folded = foldName(key);
        if (!m_first.contains(folded))
            m_first.insert(folded, count());
        m_keys.push_back(std::move(folded));
        m_items.emplace_back(std::forward<P>(item));
        return std::to_address(m_items.back());
    }

    template <class P>
    Value *insert(qsizetype position, QStringView key, P &&item)
    {
        m_keys.insert(m_keys.begin() + position, foldName(key));
        const auto it = m_items.emplace(m_items.begin() + position, std::forward<P>(item));
        reindex();
        return std::to_address(*it);
    }

    // Removes the entry at the position and hands it back.
    Ptr take(qsizetype position)
    {
        Ptr item = std::move(m_items[size_t(position)]);
        m_items.erase(m_items.begin() + position);
        m_keys.erase(m_keys.begin() + position);
        reindex();
        return item;
    }

    // Moves the entry at `from` so that it ends up at position `to`.
    void move(qsizetype from, qsizetype to)
    {
        if (from == to)
            return;
        const auto rotate = [from, to](auto &v) {
            if (from < to)
                std::rotate(v.begin() + from, v.begin() + from + 1, v.begin() + to + 1);
            else
                std::rotate(v.begin() + to, v.begin() + from, v.begin() + from + 1);
        };
        rotate(m_items);
        rotate(m_keys);
        reindex();
    }

    // Position of the first entry under the key, or -1.
    qsizetype indexOf(QStringView key) const { return m_first.value(foldName(key), -1); }
    Value *find(QStringView key) const
    {
        const qsizetype i = indexOf(key);
        return i < 0 ? nullptr : at(i);
    }
    bool contains(QStringView key) const { return indexOf(key) >= 0; }

    Value *at(qsizetype i) const { return std::to_address(m_items[size_t(i)]); }
    qsizetype count() const { return qsizetype(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    void reindex()
    {
        m_first.clear();
        for (qsizetype i = 0; i < count(); ++i) {
            if (!m_first.contains(m_keys[size_t(i)]))
                m_first.insert(m_keys[size_t(i)], i);
        }
    }

    std::vector<Ptr> m_items;
    std::vector<QString> m_keys; // folded, parallel to m_items
    QHash<QString, qsizetype> m_first;
};

} // namespace meta
