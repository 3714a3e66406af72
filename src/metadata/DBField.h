// An information item: one column of an information set, or an SQL
// expression standing in for one (TComputeDBField).
#pragma once

#include "metadata/MetadataTypes.h"

#include <QString>
#include <memory>

namespace meta {

class TDBTable;

// Says that a field holds a code of a code table and which column of that
// table to show in its place.
struct TLookupInfo {
    QString DisplayField;
    QString FromField;
    QString FromTable;
    QString ParentField = QStringLiteral("SUP_CODE");
    // The blanks belong to the value: it is pasted into ORDER BY text as is.
    QString OrderField = QStringLiteral(" CODE ");
};

class TDBField {
public:
    TDBField() = default;
    virtual ~TDBField() = default;
    TDBField(const TDBField &) = delete;
    TDBField &operator=(const TDBField &) = delete;

    // How the field appears in generated SQL.
    virtual QString GetFieldSQL(bool withAlias) const;

    TDBTable *Table() const { return m_table; }

    TOwnerType OwnerType = otCorvane;
    TDBFieldType FieldType = dbftString;
    bool NotUsedByAdmin = false;
    bool IsNullable = false;
    bool IsKey = false;
    bool IsSystemManaged = false;
    int OrderNum = 0;
    bool IsStatRequired = false;
    std::unique_ptr<TLookupInfo> LookupInfo;
    QString Caption;
    QString FieldName;
    int FieldSize = 0;
    QString Remarks;

private:
    friend class TDBTable;
    TDBTable *m_table = nullptr;
};

class TComputeDBField : public TDBField {
public:
    QString GetFieldSQL(bool withAlias) const override;

    QString ComputeSQL;
};

} // namespace meta
