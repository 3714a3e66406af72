// How two information sets join: FromTable.FromField = ToTable.ToField.
#pragma once

#include "metadata/MetadataTypes.h"

#include <QString>

namespace meta {

class TDBField;
class TDBTable;

struct TTableLink {
    const TDBTable *FromTable = nullptr;
    const TDBField *FromField = nullptr;
    const TDBTable *ToTable = nullptr;
    const TDBField *ToField = nullptr;
    TLinkType LinkType = ltLeftJoin;

    // The link between two fields, each with its own table; a missing field
    // leaves both its table and field empty so the model refuses the link.
    static TTableLink Between(const TDBField *from, const TDBField *to, TLinkType type = ltLeftJoin);

    // The same join seen from the other side; always a left join.
    TTableLink Mirror() const;

    // Both fields present, each in its own table.
    bool IsComplete() const;

    // " LEFT JOIN <To> on <From>.<field> = <To>.<field>" (keyword by LinkType).
    QString GetJoinSQL() const;
};

} // namespace meta
