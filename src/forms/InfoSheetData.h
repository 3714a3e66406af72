// The data behind an information sheet: the sets of a business view, one
// record set per set made on first use, all following one person or unit.
#pragma once

#include "forms/RecordSet.h"

#include <memory>
#include <vector>

namespace meta { class TCustomBusiness; class TCustomDBTable; }

namespace records {

class TInfoSheetData {
public:
    explicit TInfoSheetData(const meta::TCustomBusiness &business);

    const meta::TCustomBusiness &Business() const { return m_business; }
    // A0000 for the person views, D0107 for "PartyOrg".
    const QString &KeyField() const { return m_keyField; }
    int SetCount() const;
    const meta::TCustomDBTable &ViewTable(int index) const;
    int IndexOf(const QString &setName) const;
    // Made on first use; not opened.
    TRecordSet &Set(int index);
    bool IsBuilt(int index) const { return m_sets[size_t(index)] != nullptr; }

    const QString &Key() const { return m_key; }
    void SetKey(const QString &key) { m_key = key; }
    // Opens the set for the current key. Throws db::Error.
    TRecordSet &Load(db::Connection &connection, int index);

private:
    const meta::TCustomBusiness &m_business;
    QString m_keyField;
    QString m_key;
    std::vector<std::unique_ptr<TRecordSet>> m_sets;
};

// "增  加" of the set window is offered unless the set holds exactly one
// row with nothing in it but the key and SORTID (empty, null and "<无>"
// count as nothing).
bool CanAddRow(const TRecordSet &set);

} // namespace records
