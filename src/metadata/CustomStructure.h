// Business views: for each management screen ("PartyOrg", "PartyMember",
// "ApplyPartyMember") the information sets it shows, in order, and for each
// set the items it shows, in order. They point into the metadata model.
#pragma once

#include "metadata/KeyedList.h"

#include <QString>
#include <memory>
#include <vector>

namespace db { class Connection; }

namespace meta {

class TOpenStructure;
class TDBTable;
class TDBField;
class TCustomDBTable;
class TCustomBusiness;

// The order number shared by view businesses, tables and items, so that the
// ordering screens treat all three alike. -1 means "none of its own".
class ICustomOrdered {
public:
    virtual ~ICustomOrdered() = default;
    virtual int GetOrderNum() const = 0;
    virtual void SetOrderNum(int orderNum) = 0;
};

class TCustomDBField : public ICustomOrdered {
public:
    explicit TCustomDBField(TDBField *field, int orderNum = -1) : OrderNum(orderNum), Field(field) {}
    // Its own order number, or the model item's.
    int GetOrderNum() const override;
    void SetOrderNum(int orderNum) override { OrderNum = orderNum; }
    TCustomDBTable *Table() const { return m_table; }

    int OrderNum;
    TDBField *Field;

private:
    friend class TCustomDBTable;
    TCustomDBTable *m_table = nullptr;
};

class TCustomDBTable : public ICustomOrdered {
public:
    explicit TCustomDBTable(TDBTable *table, int orderNum = -1) : OrderNum(orderNum), Table(table) {}
    // Its own order number, or the model table's.
    int GetOrderNum() const override;
    void SetOrderNum(int orderNum) override { OrderNum = orderNum; }

    TCustomDBField *AddField(std::unique_ptr<TCustomDBField> field);
    // Before the first item whose stored order is not smaller than the new
    // item's (the first of equals); appended when there is none.
    TCustomDBField *InsertFieldOrdered(std::unique_ptr<TCustomDBField> field);
    TCustomDBField *FindField(QStringView name) const { return m_fields.find(name); }
    int FieldCount() const { return int(m_fields.count()); }
    TCustomDBField *Field(int index) const { return m_fields.at(index); }
    bool DeleteFieldByName(QStringView name);
    TCustomBusiness *Business() const { return m_business; }

    int OrderNum;
    TDBTable *Table;

private:
    friend class TCustomBusiness;
    KeyedList<std::unique_ptr<TCustomDBField>> m_fields;
    TCustomBusiness *m_business = nullptr;
};

using TCustomDBTables = std::vector<TCustomDBTable *>;

class TCustomBusiness : public ICustomOrdered {
public:
    TCustomBusiness(const QString &businessType, const QString &caption) : BusinessType(businessType), Caption(caption) {}
    int GetOrderNum() const override { return OrderNum; }
    // Its own order number, or the caller's default when it has none.
    int GetOrderNum(int fallback) const { return OrderNum == -1 ? fallback : OrderNum; }
    void SetOrderNum(int orderNum) override { OrderNum = orderNum; }

    TCustomDBTable *AddTable(std::unique_ptr<TCustomDBTable> table);
    TCustomDBTable *FindTable(QStringView name) const { return m_tables.find(name); }
    int TableCount() const { return int(m_tables.count()); }
    TCustomDBTable *Table(int index) const { return m_tables.at(index); }
    void DeleteTable(int index);
    bool DeleteTableByName(QStringView name);
    void MoveTable(int from, int to);

    // The model business it shows: "A", "C" or "D".
    QString ModelBusinessType() const;
    // A0000 for the person views, D0107 for "PartyOrg".
    QString KeyItem() const;

    int OrderNum = -1;
    QString BusinessType;
    QString Caption;

private:
    KeyedList<std::unique_ptr<TCustomDBTable>> m_tables;
};

class TCustomStructure {
public:
    explicit TCustomStructure(TOpenStructure *structure) : Structure(structure) {}

    TCustomBusiness *AddBusiness(std::unique_ptr<TCustomBusiness> business);
    TCustomBusiness *FindBusiness(QStringView type) const { return m_businesses.find(type); }
    int BusinessCount() const { return int(m_businesses.count()); }
    TCustomBusiness *Business(int index) const { return m_businesses.at(index); }
    // The view of a model business ("A" → "PartyMember"), or none.
    TCustomBusiness *ViewOf(QStringView modelBusinessType) const;

    TOpenStructure *Structure;

private:
    KeyedList<std::unique_ptr<TCustomBusiness>> m_businesses;
};

// "PartyMember" ↔ "A", "ApplyPartyMember" ↔ "C", "PartyOrg" ↔ "D".
QString viewTypeOfBusiness(QStringView modelBusinessType);
QString businessOfViewType(QStringView viewType);

// Reads the three views from the store. Rows of a view that does not exist,
// and entries whose model table or item is missing, are left out.
std::unique_ptr<TCustomStructure> LoadCustomStructure(db::Connection &connection, TOpenStructure &structure);

} // namespace meta
