// Reads and writes the metadata store (the OS_* tables) and carries out
// schema changes of information sets, items and code tables, keeping the
// live model in step. Every change is one transaction: on error nothing
// stays, the live model is as it was, and the caller gets the db::Error.
#pragma once

#include "metadata/CustomStructure.h"
#include "metadata/OpenStructure.h"

#include <memory>

namespace db { class Connection; }

namespace meta {

class IStructureManager {
public:
    virtual ~IStructureManager() = default;

    virtual std::unique_ptr<TOpenStructure> LoadStructure() = 0;
    // New information set of a business with its key item and its link to
    // the business's main table; returns the set as it now is in the model.
    virtual TDBTable *CreateTable(std::unique_ptr<TDBTable> table, const QString &businessType) = 0;
    virtual TDBTable *UpdateTable(TDBTable *table) = 0;
    virtual TDBField *AddField(const QString &tableName, std::unique_ptr<TDBField> field, bool withColumn = true) = 0;
    virtual TDBField *UpdateField(TDBField *field) = 0;
    virtual void DeleteField(TDBField *field) = 0;
    virtual void DeleteCode(const QString &codeTable, const QString &code) = 0;
    virtual void DeleteCustomTable(TCustomDBTable *table) = 0;
    virtual void DeleteCustomField(TCustomDBField *field) = 0;
    virtual void SaveCustomTable(TCustomDBTable *table, bool rewriteTableRow) = 0;
    virtual TDBTable *CreateCodeTable(std::unique_ptr<TDBTable> table, const QString &businessType) = 0;
    virtual void UpdateCodeTable(TDBTable *table) = 0;
    virtual void DropTable(TDBTable *table) = 0;
    virtual void SaveCustomTableOrder(const TCustomDBTables &tables) = 0;
    virtual void SaveLookup(TDBField *field) = 0;
};

class TStructureDBManager : public IStructureManager {
public:
    // structure: the live model that schema changes keep in step (the one
    // LoadStructure returns when it is not given).
    explicit TStructureDBManager(db::Connection &connection, TOpenStructure *structure = nullptr);

    void SetConnection(db::Connection &connection) { m_connection = &connection; }
    void SetStructure(TOpenStructure *structure) { m_structure = structure; }

    std::unique_ptr<TOpenStructure> LoadStructure() override;
    TDBTable *CreateTable(std::unique_ptr<TDBTable> table, const QString &businessType) override;
    TDBTable *UpdateTable(TDBTable *table) override;
    TDBField *AddField(const QString &tableName, std::unique_ptr<TDBField> field, bool withColumn = true) override;
    TDBField *UpdateField(TDBField *field) override;
    void DeleteField(TDBField *field) override;
    void DeleteCode(const QString &codeTable, const QString &code) override;
    void DeleteCustomTable(TCustomDBTable *table) override;
    void DeleteCustomField(TCustomDBField *field) override;
    void SaveCustomTable(TCustomDBTable *table, bool rewriteTableRow) override;
    TDBTable *CreateCodeTable(std::unique_ptr<TDBTable> table, const QString &businessType) override;
    void UpdateCodeTable(TDBTable *table) override;
    void DropTable(TDBTable *table) override;
    void SaveCustomTableOrder(const TCustomDBTables &tables) override;
    void SaveLookup(TDBField *field) override;

    // Keeps the business views in step with an item's settings: an item in
    // use is (re)placed in the view of its business, after the view's key
    // item, creating the view's set when needed; an item switched off leaves
    // every view that shows it.
    void SyncCustomField(TCustomStructure &views, TDBField *field);

    // Throws db::Error unless the name is a plain identifier
    // (^[A-Za-z][A-Za-z0-9_]*$) and not a reserved word of the server.
    void CheckName(const QString &name, const QString &what);

private:
    void insertField(const QString &tableName, const TDBField &field, bool withColumn);
    void insertCustomField(const QString &businessType, const QString &tableName, const QString &fieldName, int order);
    void saveLookupRows(const QString &tableName, const TDBField &field);

    db::Connection *m_connection;
    TOpenStructure *m_structure;
};

// The column type of an item added by the program.
QString ColumnTypeOf(const TDBField &field);
// The statement that creates a code table of the standard layout.
QString CodeTableDdl(const QString &table);

} // namespace meta
