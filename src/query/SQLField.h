// The items a query selects or sorts by: a plain item, an aggregate over an
// item, or an SQL expression (usually over an item).
#pragma once

#include "query/QueryTypes.h"

#include <QString>
#include <memory>
#include <vector>

namespace meta { class TDBField; }

namespace query {

class TSQLField {
public:
    TSQLField() = default;
    explicit TSQLField(meta::TDBField *field) { SetField(field); }
    virtual ~TSQLField() = default;

    // The field's text in a statement: the item reference (a computed item's
    // expression, with " as " and its name when the alias is asked for).
    virtual QString GetFieldText(bool withAlias) const;
    // A copy of the same kind (builders copy their fields deeply).
    virtual std::shared_ptr<TSQLField> Copy() const { return std::make_shared<TSQLField>(*this); }

    meta::TDBField *Field() const { return m_field; }
    // Also makes the item the first source field when there is none yet.
    void SetField(meta::TDBField *field);

    // Replaces the item's caption in readable texts when set.
    QString Caption;
    // The items the field depends on; their tables are joined.
    std::vector<meta::TDBField *> SourceFields;
    // Position in the builder's field list when added by item.
    int Index = -1;

    // Caption, else the item's caption.
    QString DisplayCaption() const;

private:
    meta::TDBField *m_field = nullptr;
};

class TAggregateSQLField : public TSQLField {
public:
    TAggregateSQLField(meta::TDBField *field, TAggregateType type, bool distinct = false)
        : TSQLField(field), AggregateType(type), Distinct(distinct)
    {
    }
    // "count(distinct A01.A0000)"; never an alias.
    QString GetFieldText(bool withAlias) const override;
    std::shared_ptr<TSQLField> Copy() const override { return std::make_shared<TAggregateSQLField>(*this); }

    TAggregateType AggregateType;
    bool Distinct;
};

class TComputeSQLField : public TSQLField {
public:
    explicit TComputeSQLField(QString expression, meta::TDBField *field = nullptr)
        : TSQLField(field), Expression(std::move(expression))
    {
    }
    QString GetFieldText(bool) const override { return Expression; }
    std::shared_ptr<TSQLField> Copy() const override { return std::make_shared<TComputeSQLField>(*this); }

    QString Expression;
};

class TSQLSort {
public:
    explicit TSQLSort(meta::TDBField *field, bool descending = false)
        : Field(std::make_shared<TSQLField>(field)), Descending(descending)
    {
    }
    explicit TSQLSort(std::shared_ptr<TSQLField> field, bool descending = false)
        : Field(std::move(field)), Descending(descending)
    {
    }

    std::shared_ptr<TSQLField> Field;
    bool Descending;
};

} // namespace query
