// The points where the rules, the status derivation and the operation log
// join the save flow of the generated forms. Each has a do-nothing default so
// the forms work before those modules are attached.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace db { class Connection; }

namespace records {

class TRecordSet;

// What a save or delete changes, as the operation log records it.
struct TRecordChange {
    enum Kind { Insert, Update, Delete };
    Kind kind = Update;
    QString table;
    QString keyField;
    QString key;
    QVariantMap oldValues; // empty for an insert
    QVariantMap newValues; // empty for a delete
};

// Normal: white; Edit: required items (sky blue); Disabled: greyed.
enum class TItemColour { Normal, Edit, Disabled };

// Whether an item whose use depends on another is enabled, and its colour.
struct TItemState {
    QString item;
    bool enabled = true;
    TItemColour colour = TItemColour::Normal;
    bool operator==(const TItemState &) const = default;
};

// The field and business rules of the records.
class IRecordRules {
public:
    virtual ~IRecordRules() = default;
    // The date check of an item of type dbftDate.
    virtual bool IsValidDate(const QString &fieldName, const QString &value) const;
    // The first message of the save-time rule sets of the set, or empty.
    virtual QString CheckBeforePost(const TRecordSet &, const QString & /*setName*/) const { return {}; }
    // A condition on CODE narrowing the codes offered for the item, or empty.
    virtual QString CodeFilter(const TRecordSet &, const QString & /*fieldName*/, const QString & /*business*/) const
    {
        return {};
    }
    // A message when the code window of the item must not open, or empty.
    virtual QString RefuseCodeWindow(const TRecordSet &, const QString & /*fieldName*/) const { return {}; }
    // The states of the items that depend on others, for the current row.
    virtual std::vector<TItemState> ItemStates(const TRecordSet &) const { return {}; }
    // Derived records written after a save, inside the save's transaction.
    virtual void AfterPost(db::Connection &, const TRecordSet &, const QString & /*setName*/) const {}
};

// Brings a person's status and unit into line with what was just saved;
// runs inside the save's transaction, so a failure undoes the save.
class IStatusDerivation {
public:
    virtual ~IStatusDerivation() = default;
    virtual void DerivePersonStatus(db::Connection &, const TRecordSet & /*saved*/, const QStringList & /*setNames*/,
                                    const QString & /*source*/)
    {
    }
};

// The operation log: Prepare is called before the change is written (it may
// read the stored state), Write inside the change's transaction.
class IRecordLog {
public:
    virtual ~IRecordLog() = default;
    virtual void Prepare(db::Connection &, const TRecordChange &) {}
    virtual void Write(db::Connection &) {}
};

// The collaborators of one editing screen; null members use the defaults.
struct TRecordHooks {
    const IRecordRules *rules = nullptr;
    IStatusDerivation *derivation = nullptr;
    IRecordLog *log = nullptr;

    const IRecordRules &Rules() const;
    IStatusDerivation &Derivation() const;
    IRecordLog &Log() const;
};

} // namespace records
