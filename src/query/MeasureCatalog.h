// The tree of measure categories ("指标集") and the measures under them in
// T_MANAGER_MEASURE: listing, category create / edit / delete and measure
// delete. Every value is bound; each change is one transaction. A refused
// change throws TMeasureRefusal with the message for the user and writes
// nothing.
#pragma once

#include "platform/AppError.h"

#include <QString>
#include <vector>

namespace db {
class Connection;
}

namespace query {

class TMeasureRefusal : public svc::TAppError {
public:
    explicit TMeasureRefusal(const QString &message) : svc::TAppError(svc::TErrorKind::Refused, message) { }
};

struct TMeasureRow {
    QString MeasureId;
    QString MeasureName;
    QString ParentId;
    bool IsCategory = false;
    QString Remarks;
    bool IsStatistic = false;
    QString SqlText;
    QString Condition;
    QString Description;
    QString MainTable;
};

// Which rows a manager shows: the users' measures or the fixed ones of the
// built-in statistics (ISSTATISTIC "1").
enum class TMeasureSet { User, Fixed };

class TMeasureCatalog {
public:
    explicit TMeasureCatalog(db::Connection &connection) : m_connection(connection) { }

    // The categories of the set, by SORTID.
    std::vector<TMeasureRow> Categories(TMeasureSet set);
    // The measures of a category, by SORTID.
    std::vector<TMeasureRow> Measures(const QString &categoryId);
    // The row of a measure or category; MeasureId empty when there is none.
    TMeasureRow Find(const QString &measureId);
    // A measure of that name (a category's name is not one), or an empty row.
    TMeasureRow FindMeasureByName(const QString &name);

    // A new category under parentId (empty: at the top); returns its id.
    QString CreateCategory(const QString &name, const QString &remarks, const QString &parentId);
    void EditCategory(const QString &id, const QString &name, const QString &remarks);
    // Refuses the top categories, one with child categories and one with
    // measures; deletes the row otherwise.
    void DeleteCategory(const QString &id);
    // The refusals of DeleteCategory, for asking before the confirmation.
    void CheckCategoryDeletable(const QString &id);
    // Refuses a category with child categories (new measures go to leaves).
    void CheckMeasurePlace(const QString &categoryId);
    // The measure and its "MEASURE" conditions; the fixed measures stay.
    void DeleteMeasure(const QString &id);

private:
    void checkCategoryName(const QString &name, const QString &exceptId);
    int count(const QString &sql, const QString &id);

    db::Connection &m_connection;
};

} // namespace query
