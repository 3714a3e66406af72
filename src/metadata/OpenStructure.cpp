/*
 * Holds the model's businesses and its links, each link paired with its mirror at the same
 * position in a second list. Table and field indexes fill lazily from look-ups. Adding a business,
 * link or table drops the cached join graph, so Graph rebuilds it on next use.
 */
#include "metadata/OpenStructure.h"

#include "metadata/JoinGraph.h"

namespace meta {

namespace {

// '>' cannot occur in a table name, so "A_B" to "C" and "A" to "B_C" get
// different keys.
QString linkKey(QStringView fromTable, QStringView toTable)
{
    return fromTable.toString() + u'>' + toTable.toString();
}

} // namespace

TOpenStructure::TOpenStructure() = default;
TOpenStructure::~TOpenStructure() = default;

TBusiness *TOpenStructure::AddBusiness(std::unique_ptr<TBusiness> business)
{
    business->m_structure = this;
    m_graph.reset();
    return m_businesses.add(business->BusinessType, std::move(business));
}

const TTableLink *TOpenStructure::AddLink(const TTableLink &link)
{
    if (!link.IsComplete())
        return nullptr;
    // The mirror goes in at the same position as the link in m_links, which ReverseLink(i) and
    // GetLinksFrom rely on.
    const TTableLink mirror = link.Mirror();
    m_reverseLinks.add(linkKey(mirror.FromTable->Name, mirror.ToTable->Name),
                       std::make_unique<TTableLink>(mirror));
    m_graph.reset();
    return m_links.add(linkKey(link.FromTable->Name, link.ToTable->Name), std::make_unique<TTableLink>(link));
}

void TOpenStructure::TableAdded(TDBTable &table)
{
    m_tableIndex.add(table.Name, &table);
    m_graph.reset();
}

void TOpenStructure::IndexField(TDBField &field)
{
    // Added unchecked, so a duplicate name stays behind the first entry, which find returns.
    m_fieldIndex.add(field.FieldName, &field);
}

TDBTable *TOpenStructure::FindTable(QStringView name) const
{
    if (TDBTable *indexed = m_tableIndex.find(name))
        return indexed;
    // On a miss, businesses are scanned in order and a hit is cached under the looked-up name;
    // misses are not cached, so each one repeats the scan.
    for (const auto &business : m_businesses) {
        if (TDBTable *table = business->FindTable(name))
            return m_tableIndex.add(name, table);
    }
    return nullptr;
}

TDBField *TOpenStructure::FindField(QStringView name) const
{
    if (TDBField *indexed = m_fieldIndex.find(name))
        return indexed;
    for (const auto &business : m_businesses) {
        for (const auto &table : business->Tables()) {
            if (TDBField *field = table->FindField(name))
                return m_fieldIndex.add(name, field);
        }
    }
    return nullptr;
}

TDBField *TOpenStructure::FindField(QStringView tableName, QStringView fieldName) const
{
    if (tableName.isEmpty())
        return FindField(fieldName);
    const TDBTable *table = FindTable(tableName);
    return table ? table->FindField(fieldName) : nullptr;
}

const TTableLink *TOpenStructure::FindLink(QStringView fromTable, QStringView toTable, bool allowReverse) const
{
    const QString key = linkKey(fromTable, toTable);
    // Stored links are checked before mirrors, so a stored A to B wins over the mirror of a stored
    // B to A.
    if (const TTableLink *link = m_links.find(key))
        return link;
    return allowReverse ? m_reverseLinks.find(key) : nullptr;
}

std::vector<const TTableLink *> TOpenStructure::GetLinksFrom(QStringView tableName, bool includeReverse) const
{
    std::vector<const TTableLink *> links;
    for (qsizetype i = 0; i < m_links.count(); ++i) {
        if (sameName(m_links.at(i)->FromTable->Name, tableName))
            links.push_back(m_links.at(i));
        if (includeReverse && sameName(m_reverseLinks.at(i)->FromTable->Name, tableName))
            links.push_back(m_reverseLinks.at(i));
    }
    return links;
}

const TGraph &TOpenStructure::Graph() const
{
    // A null graph means some addition reset it; the rebuild reads every business, table and link.
    if (!m_graph)
        m_graph = BuildGraph(*this);
    return *m_graph;
}

} // namespace meta
