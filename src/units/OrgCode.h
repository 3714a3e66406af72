// Organisation codes: sections of three characters (letters or digits)
// joined by "."; a child's code is its parent's code, ".", its own section.
#pragma once

#include <QString>

namespace records {

// What the card's masked code edit (three characters, upper case) keeps of
// typed text: letters and digits, upper case, at most three.
QString MaskedSection(const QString &typed);

// The section shown for a unit: its last three characters below a parent,
// its whole code without one.
QString ShownCodeText(const QString &code, bool hasParent);

// After removing every leading "XXX." section exactly three characters
// remain: the form of a whole code, as the first unit of a database types it.
bool IsSectionedCode(const QString &code);

// A whole code as the code rules allow it, whichever way it arrives: sections
// of three digits or upper-case letters (what the card's mask keeps) joined
// by ".".
bool IsUnitCode(const QString &code);
// The same rule as a regular expression (Qt's and PostgreSQL's "~" read it
// alike), for codes checked where they lie in the database.
QString UnitCodePattern();

// The code a section gives: "<parent>.<section>", or the section alone
// (the whole typed code) without a parent.
QString ChildCode(const QString &parent, const QString &section);

// The code after changing an existing unit's section: its code without the
// last three characters, then the section.
QString RecodedCode(const QString &oldCode, const QString &section);

} // namespace records
