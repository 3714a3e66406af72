// How a code source is read: the organisation table D01 and every code table
// (GB..., ZB..., KZ...) are both offered as lists of codes, but their columns
// differ. The table's first letter decides which columns play which part.
#pragma once

#include <QString>

namespace codes {

struct TCodeSourceInfo {
    QString DisplayField; // shown for a code in lists, trees and generated SQL
    QString KeyField;     // the code stored in information items
    QString ParentField;  // parent code (tree); empty when the source has none
    QString SelectSQL;    // reads the list, in its display order
    QString KindField;    // what decides whether a node may be picked; may be empty
    QString NameField;    // full name
    QString SpellingField; // pinyin initials; empty when the source has none
};

// Throws db::Error unless the name is a plain identifier: code table names
// come from OS_LOOKUP rows and are pasted into SQL.
void CheckCodeTableName(const QString &table);

// The source description of a table; filter is an SQL condition on the code
// table's columns, placed in brackets after the test of INVALID. A filter on
// an organisation table narrows the organisations the same way.
TCodeSourceInfo CodeSourceInfo(const QString &table, const QString &filter = {});

// Organisation lookups ("D01", and any table starting with D) are lists of
// units rather than code tables.
bool IsOrganisationSource(const QString &table);

// The filter of an editing screen's combo box: only codes that may be chosen,
// narrowed by the item's own code filter when it has one.
QString ChoosableFilter(const QString &codeFilter);

} // namespace codes
