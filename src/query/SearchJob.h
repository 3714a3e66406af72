// The administration tool's search: a business view, conditions typed as
// "ITEM OPERATOR VALUE" (or a saved search by name), a unit, list columns.
// It builds its statement with the builder exactly as the search window
// does, then prints the statement or writes the rows as CSV.
#pragma once

#include "query/SQLBuilder.h"

#include <QStringList>
#include <functional>
#include <optional>

class QIODevice;
namespace db { class Connection; }
namespace meta { class TCustomStructure; }

namespace query {

class ISQLManager;

struct TSearchRequest {
    QString Home;         // installation folder; empty: $TESSALY_HOME, then the program's folder
    QString Business;     // "PartyMember", "ApplyPartyMember" or "PartyOrg"
    std::optional<QString> Unit; // organisation code: the unit and the units below it
    QStringList Where;    // "ITEM OPERATOR VALUE", ITEM as A0101 or A01.A0101
    bool AnyCondition = false; // link the conditions with clOr instead of clAnd
    QString Saved;        // name of a saved search of the view, instead of Where
    QStringList Columns;  // items; none: the view's stored list columns
    bool CodeTexts = false;
    bool PrintSQL = false;
    QString Output; // a file for the CSV; empty: the output device
};

using TReport = std::function<void(const QString &)>;

// Throws std::runtime_error for a request that cannot be meant as it
// stands: an unknown business, a saved search combined with typed
// conditions, a condition that is not "ITEM OPERATOR VALUE" (an operator
// needing a value without one, coNull or coNotNull with one), an empty unit
// code, an empty item among the columns. The items themselves are checked
// against the view when the search is composed.
void CheckSearchRequest(const TSearchRequest &request);

// The search's columns: the view's stored list columns, or the items asked
// for, checked against the view.
TSQLBuilder SearchColumns(ISQLManager &manager, const meta::TCustomStructure &views, const TSearchRequest &request);

// The search on a clone of the columns' builder, as the search window makes
// it: the typed or saved conditions as one bracketed group (order
// comparisons on coded items reversed), the view's persons ("PartyMember"
// statuses 4 and 5, "ApplyPartyMember" 1 to 3), the unit, DISTINCT, and the
// list's sort. Items are checked against the view; saved conditions that
// cannot be read are reported.
TSQLBuilder ComposeSearch(const TSQLBuilder &columns, ISQLManager &manager, const meta::TCustomStructure &views,
                          const TSearchRequest &request, const TReport &report);

// Told the rows written so far; false cancels the export.
using TRowsWritten = std::function<bool(qint64)>;

// Runs the statement and writes a header row of captions and one row per
// record as CSV (UTF-8, RFC 4180 quoting, CRLF), streaming the rows by COPY
// and writing them as they come. Returns the record count; a failed
// statement throws db::Error, a failed write TAppError (File), a cancel
// TAppError (Cancelled).
qint64 WriteCsv(db::Connection &connection, const QString &statement, const QStringList &captions, QIODevice &out,
    const TRowsWritten &written = {});

// WriteCsv into the named file (private to its owner), which appears only
// when every row is written: on any failure no part of it is left.
qint64 WriteCsvFile(db::Connection &connection, const QString &statement, const QStringList &captions,
    const QString &fileName, const TRowsWritten &written = {});

// Captions of the builder's fields, in order.
QStringList FieldCaptions(const TSQLBuilder &builder);

// The job on an open connection: the statement with PrintSQL, else CSV.
void RunSearch(db::Connection &connection, const TSearchRequest &request, QIODevice &out, const TReport &report);

// The whole job on the installation the request names: reads its
// configuration, connects and runs. Throws on failure.
void RunSearchJob(const TSearchRequest &request, QIODevice &out, const TReport &report);

} // namespace query
