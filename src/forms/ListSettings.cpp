/*
 * Keeps the ordered selection of "TABLE.FIELD" items for a view's list. It starts from the
 * builder's fields, minus the fixed items and repeats. Items can then be added, removed and moved.
 * Builder produces a new SQL builder from the fixed items followed by the selection. Names are
 * upper-cased, so the case used in the metadata does not affect comparisons.
 */
#include "forms/ListSettings.h"

#include "metadata/CustomStructure.h"
#include "metadata/OpenStructure.h"
#include "query/SQLField.h"

namespace records {

namespace {

QString itemName(const meta::TDBField &field)
{
    // Both parts are upper-cased, so "a01.a0101" and "A01.A0101" are the same item.
    return field.Table()->Name.toUpper() + QLatin1Char('.') + field.FieldName.toUpper();
}

} // namespace

TListSettings::TListSettings(meta::TCustomStructure &structure, const QString &business,
                             const query::TSQLBuilder &builder)
    : m_structure(structure), m_business(business)
{
    const QStringList fixed = FixedItems(business);
    for (int i = 0; i < builder.FieldCount(); ++i) {
        const meta::TDBField *field = builder.Field(i)->Field();
        // Builder fields that map to no metadata field are dropped, and an item named twice is
        // kept once, at its first place.
        if (field && !fixed.contains(itemName(*field)) && !m_selection.contains(itemName(*field)))
            m_selection << itemName(*field);
    }
}

QStringList TListSettings::FixedItems(const QString &business)
{
    if (business == QLatin1String("PartyOrg"))
        return {QStringLiteral("D01.D0107")};
    return {QStringLiteral("A01.A0000"), QStringLiteral("A01.SORTID"), QStringLiteral("A01.A0160")};
}

QString TListSettings::KeptItem(const QString &business)
{
    return business == QLatin1String("PartyOrg") ? QStringLiteral("D01.D0101") : QStringLiteral("A01.A0101");
}

QString TListSettings::Add(const QString &table, const QString &field)
{
    const meta::TDBField *item = m_structure.Structure->FindField(table, field);
    // An unknown item returns an empty message, the same as success, and changes nothing.
    if (!item)
        return {};
    const QString name = itemName(*item);
    if (m_selection.contains(name))
        return QStringLiteral("“%1”已经添加!").arg(item->Caption);
    m_selection << name;
    return {};
}

bool TListSettings::Remove(int index)
{
    // The kept name item cannot be removed, and an index out of range returns false as well.
    if (index < 0 || index >= m_selection.size() || m_selection[index] == KeptItem(m_business))
        return false;
    m_selection.removeAt(index);
    return true;
}

bool TListSettings::MoveUp(int index)
{
    if (index <= 0 || index >= m_selection.size())
        return false;
    // Index 0 cannot move up and an index past the end is refused; MoveDown likewise refuses the
    // last index.
    m_selection.move(index, index - 1);
    return true;
}

bool TListSettings::MoveDown(int index)
{
    if (index < 0 || index + 1 >= m_selection.size())
        return false;
    m_selection.move(index, index + 1);
    return true;
}

query::TSQLBuilder TListSettings::Builder() const
{
    query::TSQLBuilder builder(&m_structure, m_business);
    // The main table is the table part of the first fixed item: A01 for persons, D01 for units.
    builder.SetMainTable(FixedItems(m_business).first().section(QLatin1Char('.'), 0, 0));
    for (const QString &name : FixedItems(m_business) + m_selection)
        builder.AddFieldByName(name.section(QLatin1Char('.'), 0, 0), name.section(QLatin1Char('.'), 1));
    return builder;
}

} // namespace records
