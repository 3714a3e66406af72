// The administration tool's card job: the save of a registration card
// without its window, on the same card core — a new member or applicant of
// a unit, or a person's card edited, with the checks in their order, the
// values the program fills in, the status derivation, pro_InsertPersonRecord
// and the log entry; and the small cards of a member (flow record, needy
// member, stay abroad).
#pragma once

#include "context/SystemInfo.h"

#include <QString>
#include <QVariantMap>
#include <functional>

class IUiService;
namespace db {
class Connection;
}

namespace records {

struct TCardRequest {
    QString Home; // installation folder; empty: $TESSALY_HOME, then the program's folder
    QString Card; // "member", "applicant", "floating", "needy" or "abroad"
    QString Unit; // a new member or applicant of this unit
    QString Key; // the person whose card is edited
    QVariantMap Values; // by item (upper case), the file's first, then the command line's
};

// Throws std::runtime_error for a request no card could serve: an unknown
// card, neither or both of unit and key, a small card without a key, no values.
void CheckCardRequest(const TCardRequest &request);

// "ITEM=VALUE" lines of a text file (UTF-8, or GBK when the file is not
// UTF-8; empty lines and lines starting with "#" skipped) into values.
// Throws std::runtime_error for an unreadable file, one that is neither
// UTF-8 nor GBK, or a line that is no assignment.
void ReadCardValues(const QString &fileName, QVariantMap &values);

// Opens the card, enters the values and saves it. Returns the person's key
// when stored; empty when the card refused or the save failed, the message
// shown through ui. Throws std::runtime_error for an item the card does not
// show, db::Error when the person cannot be opened.
QString SaveCard(db::Connection &connection, const TCardRequest &request, IUiService &ui,
    TVersionType kind = TVersionType::vtSingle);

// The whole job on the installation the request names; prints the key on
// success. Returns 0 saved, 1 refused or failed. Throws on other failures.
int RunCardJob(const TCardRequest &request, IUiService &ui, const std::function<void(const QString &)> &out);

} // namespace records
