/*
 * Keeps the sizes of 1-based rows or columns along one axis as a default plus a sparse map of
 * exceptions, and converts between indices and offsets. Every mutation invalidates a prefix index
 * of size deltas, which is rebuilt lazily so offset runs in logarithmic time. indexAt searches
 * over offset. insert and remove shift the stored exceptions so they stay with their rows.
 */
#include "sheet/Axis.h"

#include <algorithm>

namespace sheet {

int Axis::size(int index) const
{
    const auto it = m_sizes.find(index);
    return it == m_sizes.end() ? m_default : it->second;
}

void Axis::setSize(int index, int size)
{
    // Storing the default erases the entry, so the map holds only true exceptions.
    if (size == m_default)
        m_sizes.erase(index);
    else
        m_sizes[index] = size;
    m_indexValid = false;
}

void Axis::buildIndex() const
{
    m_indices.clear();
    m_deltaBefore.clear();
    m_indices.reserve(m_sizes.size());
    // There is one more delta than indices; the last is the total for indices past every
    // exception.
    m_deltaBefore.reserve(m_sizes.size() + 1);
    long long delta = 0;
    for (const auto &[index, size] : m_sizes) {
        m_indices.push_back(index);
        m_deltaBefore.push_back(delta);
        // Example: default 20 with exceptions {3:30, 5:10} gives indices [3,5] and deltaBefore
        // [0,10,0].
        delta += size - m_default;
    }
    m_deltaBefore.push_back(delta);
    m_indexValid = true;
}

long long Axis::offset(int index) const
{
    if (!m_indexValid)
        buildIndex();
    const auto at = std::lower_bound(m_indices.begin(), m_indices.end(), index) - m_indices.begin();
    // lower_bound counts the exceptions strictly before index. With that example, offset(5) = 4*20
    // + 10 = 90 and offset(6) = 5*20 + 0 = 100.
    return static_cast<long long>(index - 1) * m_default + m_deltaBefore[at];
}

int Axis::indexAt(long long position) const
{
    if (position <= 0)
        return 1;
    // The offset grows with the index: search the first index whose end lies beyond.
    int low = 1;
    int high = 1;
    // Doubling finds an index whose end passes position; the binary search then finds the first
    // such index. In the example, position 95 gives 5 and position 100 gives 6.
    while (offset(high) + size(high) <= position)
        high = high * 2;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (offset(mid) + size(mid) <= position)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

void Axis::insert(int at, int count, int sizeOfNew)
{
    if (count <= 0)
        return;
    std::map<int, int> shifted;
    // Entries at or after at move up by count. They are collected in a separate map first, so
    // moved keys never collide with entries still to be moved.
    for (auto it = m_sizes.lower_bound(at); it != m_sizes.end();)
        shifted.emplace(it->first + count, it->second), it = m_sizes.erase(it);
    m_sizes.merge(shifted);
    // setSize drops entries equal to the default, so new rows of default size add nothing to the
    // map.
    for (int i = at; i < at + count; ++i)
        setSize(i, sizeOfNew);
    m_indexValid = false;
}

void Axis::remove(int at, int count)
{
    if (count <= 0)
        return;
    // Exceptions inside the removed range are dropped before the rest shift down by count.
    m_sizes.erase(m_sizes.lower_bound(at), m_sizes.lower_bound(at + count));
    std::map<int, int> shifted;
    for (auto it = m_sizes.lower_bound(at + count); it != m_sizes.end();)
        shifted.emplace(it->first - count, it->second), it = m_sizes.erase(it);
    m_sizes.merge(shifted);
    m_indexValid = false;
}

void Axis::truncate(int last)
{
    // Keeps the exceptions up to and including last.
    m_sizes.erase(m_sizes.upper_bound(last), m_sizes.end());
    m_indexValid = false;
}

} // namespace sheet
