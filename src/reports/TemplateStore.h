// The report template store: report classes ("套表", RPTTEMPLATECLASS) and
// their sub-tables ("子表", RPTTEMPLATE with RPTTEMPLATE_ATTRIBUTE), and the
// family of tables keyed by a sub-table's number, which a renumbering moves
// and a deletion empties together. Every value is bound and every change is
// one transaction; a refused change throws TTemplateRefusal with the message
// for the user and writes nothing.
#pragma once

#include "platform/AppError.h"

#include <QString>
#include <optional>
#include <vector>

namespace db {
class Connection;
}

namespace reports {

class TTemplateRefusal : public svc::TAppError {
public:
    // field: the dialog field the message is about ("number", "name", ...).
    explicit TTemplateRefusal(const QString &message, QString field = {})
        : svc::TAppError(svc::TErrorKind::Refused, message), Field(std::move(field))
    { }
    QString Field;
};

// The first class number not reserved for the central authority.
inline constexpr int kFirstUserClass = 3100;

struct TTemplateClass {
    QString ClassId;
    QString Name;
    QString Remarks;
    QString MainTitle;
    QString SubTitle;
    QString MakerOne;
    QString MakerTwo;
    QString MakeTime; // "yyyy年mm月dd日" as stored
    QString FillInRange;
    QString SecretLevel;
};

// Statistics kinds of a sub-table (RPTTEMPLATE_ATTRIBUTE.DATASOURCE).
QStringList DataSourceKinds();

struct TSubTable {
    QString RptId; // class and sub-table number, 8 digits
    QString ClassId;
    QString Number; // characters 5 to 8 of RPTID
    QString Name;
    int TempType = 2; // 0 drawn here, 1 direct statistics, 2 no attribute row
    int DataSource = 0;
    QString KindText() const; // "手添表", "直统表" or "其他表"
    bool IsStatistics() const { return Number.endsWith(QLatin1String("00")); }
};

// One table of a sub-table's family and the column holding its number.
struct TFamilyColumn {
    const char *Table;
    const char *Column;
};
// The columns a renumbering moves, in the order they are moved.
const std::vector<TFamilyColumn> &RenumberedColumns();
// Every table holding rows of a sub-table, directly or through its bindings
// and filled reports (checked by the tests after a deletion).
const std::vector<TFamilyColumn> &FamilyColumns();

// A class number typed and left: trimmed, and below 3100 reset to "3100"
// with the message (empty when nothing was changed).
struct TClassNumberLeft {
    QString Number;
    QString Message;
};
TClassNumberLeft ClassNumberLeft(const QString &typed);
QString ReservedNumberMessage();
// A compiling date typed as a date ("2007-01-01", "2007/1/1", "2007年1月1日")
// in the stored form, or none.
std::optional<QString> ClassDate(const QString &typed);

class TTemplateStore {
public:
    explicit TTemplateStore(db::Connection &connection) : m_connection(connection) { }

    // The classes made here (MODIPASSWORD "user"), by number.
    std::vector<TTemplateClass> Classes();
    // Throws TTemplateRefusal when the class is not one made here.
    TTemplateClass ReadClass(const QString &classId);
    // Returns the success message.
    QString CreateClass(const TTemplateClass &templateClass);
    QString EditClass(const TTemplateClass &templateClass);
    QString DeleteClass(const QString &classId);

    std::vector<TSubTable> SubTables(const QString &classId);
    std::optional<TSubTable> FindSubTable(const QString &rptId);
    void CreateSubTable(const QString &classId, const QString &number, const QString &name, int dataSource);
    // Renames and renumbers a sub-table, moving its whole family to the new
    // number. Returns the note for the user when the kind changed, else "".
    QString ChangeSubTable(const QString &rptId, const QString &number, const QString &name, int dataSource);
    void DeleteSubTable(const QString &rptId);

private:
    void checkClass(const TTemplateClass &templateClass, bool isNew);
    void checkSubTable(const QString &classId, const QString &number, const QString &name, const QString &ownRptId);

    db::Connection &m_connection;
};

} // namespace reports
