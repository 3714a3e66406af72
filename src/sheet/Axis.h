// The sizes along one direction of a sheet (column widths or row heights):
// a default size and the few indices that differ, with positions found in
// logarithmic time so that painting at row 50,000 costs no more than at row 1.
#pragma once

#include <map>
#include <vector>

namespace sheet {

class Axis {
public:
    explicit Axis(int defaultSize = 0) : m_default(defaultSize) { }

    int defaultSize() const { return m_default; }
    int size(int index) const;
    void setSize(int index, int size);
    const std::map<int, int> &customSizes() const { return m_sizes; }

    // Pixel offset of the start of index (index 1 starts at 0).
    long long offset(int index) const;
    // Index whose span holds the offset (at least 1).
    int indexAt(long long position) const;

    // Shift the custom sizes: count indices inserted before at, each sized
    // as sizeOfNew; or count indices from at removed.
    void insert(int at, int count, int sizeOfNew);
    void remove(int at, int count);
    // Forget the sizes beyond the last index.
    void truncate(int last);

    bool operator==(const Axis &o) const { return m_default == o.m_default && m_sizes == o.m_sizes; }

private:
    void buildIndex() const;

    int m_default;
    std::map<int, int> m_sizes;
    // Custom indices in order, with the sum of (size - default) of all custom
    // indices before each one; rebuilt lazily after a change.
    mutable std::vector<int> m_indices;
    mutable std::vector<long long> m_deltaBefore;
    mutable bool m_indexValid = false;
};

} // namespace sheet
