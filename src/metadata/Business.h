// A record family ("A" members, "C" applicants, "D" organisations, or the
// group of code tables) and the information sets it owns.
#pragma once

#include "metadata/DBTable.h"

namespace meta {

class TOpenStructure;

class TBusiness {
public:
    TBusiness() = default;
    TBusiness(const TBusiness &) = delete;
    TBusiness &operator=(const TBusiness &) = delete;

    // Takes ownership; the table joins the model's table index (and graph)
    // when this business belongs to a model.
    TDBTable *AddTable(std::unique_ptr<TDBTable> table);
    TDBTable *FindTable(QStringView name) const { return m_tables.find(name); }
    int TableCount() const { return int(m_tables.count()); }
    TDBTable *Table(int index) const { return m_tables.at(index); }
    const KeyedList<std::unique_ptr<TDBTable>> &Tables() const { return m_tables; }

    TOpenStructure *Structure() const { return m_structure; }

    QString BusinessType;
    QString Caption;
    int OrderNum = 0;
    QString Remarks;
    // Its tables are code tables, the ones offered as lookup targets.
    bool IsCodeGroup = false;

private:
    friend class TOpenStructure;
    KeyedList<std::unique_ptr<TDBTable>> m_tables;
    TOpenStructure *m_structure = nullptr;
};

} // namespace meta
