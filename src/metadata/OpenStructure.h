// The in-memory metadata model: businesses, their tables and fields, the
// links between tables, name indexes over all of them, and the join graph.
// One instance is loaded per login and read by every subsystem.
#pragma once

#include "metadata/Business.h"
#include "metadata/TableLink.h"

#include <vector>

namespace meta {

class TGraph;

class TOpenStructure {
public:
    TOpenStructure();
    ~TOpenStructure();
    TOpenStructure(const TOpenStructure &) = delete;
    TOpenStructure &operator=(const TOpenStructure &) = delete;

    TBusiness *AddBusiness(std::unique_ptr<TBusiness> business);
    // Stores a copy of the link and its mirror. Refuses (returns null) a link
    // whose fields are missing or not in the tables it names, so no join
    // text is ever made from a missing field.
    const TTableLink *AddLink(const TTableLink &link);

    TBusiness *FindBusiness(QStringView businessType) const { return m_businesses.find(businessType); }
    TDBTable *FindTable(QStringView name) const;
    // Field names are unique across the schema by convention, so a bare name
    // identifies a field; the first one wins otherwise.
    TDBField *FindField(QStringView name) const;
    // An empty table name means FindField(fieldName).
    TDBField *FindField(QStringView tableName, QStringView fieldName) const;
    // With several links between two tables the first added wins; a reverse
    // hit is the mirror of a stored link and so always a left join.
    const TTableLink *FindLink(QStringView fromTable, QStringView toTable, bool allowReverse) const;
    // In load order; at each position the stored link before its mirror.
    std::vector<const TTableLink *> GetLinksFrom(QStringView tableName, bool includeReverse) const;

    int BusinessCount() const { return int(m_businesses.count()); }
    TBusiness *Business(int index) const { return m_businesses.at(index); }
    int LinkCount() const { return int(m_links.count()); }
    const TTableLink *Link(int index) const { return m_links.at(index); }
    // The mirror of Link(index).
    const TTableLink *ReverseLink(int index) const { return m_reverseLinks.at(index); }

    // Built on first use and again after any business, table or link is
    // added, so sets created while the program runs are reachable. A rebuild
    // ends the validity of the previous graph and its search results.
    const TGraph &Graph() const;

private:
    friend class TBusiness;
    friend class TDBTable;
    void TableAdded(TDBTable &table);
    void IndexField(TDBField &field);

    KeyedList<std::unique_ptr<TBusiness>> m_businesses;
    KeyedList<std::unique_ptr<TTableLink>> m_links;
    KeyedList<std::unique_ptr<TTableLink>> m_reverseLinks;
    // Look-ups fill the indexes too, so they are caches of a const model.
    mutable KeyedList<TDBTable *> m_tableIndex;
    mutable KeyedList<TDBField *> m_fieldIndex;
    mutable std::unique_ptr<TGraph> m_graph;
};

} // namespace meta
