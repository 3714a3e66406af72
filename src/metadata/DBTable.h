// An information set (or a code table): a named list of fields it owns.
#pragma once

#include "metadata/DBField.h"
#include "metadata/KeyedList.h"

namespace meta {

class TBusiness;

class TDBTable {
public:
    TDBTable() = default;
    TDBTable(const TDBTable &) = delete;
    TDBTable &operator=(const TDBTable &) = delete;

    // Takes ownership; the field joins the model's field index when this
    // table already belongs to a business of a model.
    TDBField *AddField(std::unique_ptr<TDBField> field);
    TDBField *FindField(QStringView name) const { return m_fields.find(name); }
    int FieldCount() const { return int(m_fields.count()); }
    TDBField *Field(int index) const { return m_fields.at(index); }
    const KeyedList<std::unique_ptr<TDBField>> &Fields() const { return m_fields; }

    TBusiness *Business() const { return m_business; }

    QString Name;
    QString Caption;
    TOwnerType OwnerType = otCorvane;
    int OrderNum = 0;
    bool IsMainTable = false;
    bool NotUsedByAdmin = false;
    QString Remarks;
    // At most one row per person or organisation; otherwise a history of rows.
    bool IsSingleRecord = false;

private:
    friend class TBusiness;
    KeyedList<std::unique_ptr<TDBField>> m_fields;
    TBusiness *m_business = nullptr;
};

} // namespace meta
