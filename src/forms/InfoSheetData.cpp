/*
 * Holds one record set per table of a business view, each made on first request and keyed by the
 * view's key item. SetKey chooses the person or unit, and Load opens a set for that key. CanAddRow
 * decides from a set's contents whether another row may be added.
 */
#include "forms/InfoSheetData.h"

#include "metadata/CustomStructure.h"
#include "metadata/DBTable.h"

namespace records {

TInfoSheetData::TInfoSheetData(const meta::TCustomBusiness &business)
    : m_business(business), m_keyField(business.KeyItem()), m_sets(size_t(business.TableCount()))
{
}

int TInfoSheetData::SetCount() const
{
    return m_business.TableCount();
}

const meta::TCustomDBTable &TInfoSheetData::ViewTable(int index) const
{
    return *m_business.Table(index);
}

int TInfoSheetData::IndexOf(const QString &setName) const
{
    for (int i = 0; i < SetCount(); ++i)
        if (ViewTable(i).Table->Name.compare(setName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TRecordSet &TInfoSheetData::Set(int index)
{
    // index must lie in 0..SetCount()-1, the size m_sets was given in the constructor.
    auto &set = m_sets[size_t(index)];
    if (!set)
        set = std::make_unique<TRecordSet>(*ViewTable(index).Table, m_keyField);
    return *set;
}

TRecordSet &TInfoSheetData::Load(db::Connection &connection, int index)
{
    TRecordSet &set = Set(index);
    // Uses the key last passed to SetKey, so call SetKey first; the same set object is reused for
    // every key.
    set.Open(connection, m_key);
    return set;
}

bool CanAddRow(const TRecordSet &set)
{
    // An empty set or one with several rows always allows adding.
    if (set.RowCount() != 1)
        return true;
    for (int c = 0; c < set.Columns().size(); ++c) {
        const QString &name = set.Columns()[c];
        // The key and SORTID are skipped, so a row holding only them counts as empty.
        if (name == set.KeyField() || name == QLatin1String("SORTID"))
            continue;
        const QString value = set.ValueAt(0, c).toString().trimmed();
        if (!value.isEmpty() && value != QStringLiteral("<无>"))
            return true;
    }
    return false;
}

} // namespace records
