// The save-time rules of a record: the completeness rules and, when they
// pass, the value rules of its information set. Every caller that saves
// records (the information sheet, the cards, the batch editors, the
// administration tool) asks here.
#pragma once

#include <QDate>
#include <QString>

namespace db { class Connection; }

namespace records {

class IRuleValues;

class TSaveRules {
public:
    // today: the day the date rules measure against; invalid means the
    // current date at each check.
    explicit TSaveRules(db::Connection &connection, QDate today = {});

    // The first message that refuses the save, or empty. storedRow is the
    // row being saved as stored (null for a new row). A failed database
    // look-up refuses with the database's message.
    QString Check(const QString &setName, const IRuleValues &values, const IRuleValues *storedRow = nullptr) const;

private:
    db::Connection &m_connection;
    QDate m_today;
};

} // namespace records
