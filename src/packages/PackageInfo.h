// The descriptor at the head of every exchange package: seventeen text
// values read by position, saved as a GBK XML document, and the list of the
// tables whose data files the package holds.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

namespace packages {

// The values in document order; a reader takes the k-th element for the
// k-th value whatever the element is called.
enum class TPackageValue {
    OrgName,
    OrgCode,
    DataType,
    TableNames,
    SendDate,
    ReportPeriod,
    ItemCount,
    LookupString,
    PartyMemberId,
    PartyMemberName,
    PartyMemberType,
    TransferDate,
    Sex,
    Born,
    Native,
    Nation,
    relationid,
};

class TPackageInfo {
public:
    static constexpr int ValueCount = 17;
    // The deepest nesting of elements a descriptor may have: the values are
    // at depth 2; anything far below that is no descriptor.
    static constexpr int MaxDepth = 16;

    QString Value(TPackageValue which) const { return m_values[static_cast<int>(which)]; }
    void SetValue(TPackageValue which, const QString &text) { m_values[static_cast<int>(which)] = text; }
    // The element name of a value as this system writes it.
    static QString ElementName(TPackageValue which);

    // The SHA-256 (hex) of the archive that follows the descriptor, written
    // by this system as an element "ArchiveDigest" after the seventeen
    // values (where other readers ignore it) so that a reader sees any
    // changed byte of the archive, also in the zip headers, which the
    // archive's own checks do not cover. Empty when the package has none.
    QString ArchiveDigest() const { return m_archiveDigest; }
    void SetArchiveDigest(const QString &digest) { m_archiveDigest = digest; }

    QStringList TableList() const { return m_tables; }
    void SetTableList(const QStringList &tables) { m_tables = tables; }

    // The document: GBK, root "Root", the values in order. An empty
    // TableNames is made from the table list joined by "+". Throws
    // TPackageError naming the value when it holds a character GBK cannot
    // hold.
    QByteArray ToBytes() const;
    // Reads a document; on any error (nesting deeper than MaxDepth too)
    // throws TPackageError and leaves this descriptor as it was. TableNames is split at "+" into the table list.
    void FromBytes(const QByteArray &document);

    // The same through a file; SaveToFile replaces the file only when the
    // whole document was written.
    void SaveToFile(const QString &path) const;
    void LoadFromFile(const QString &path);

    bool operator==(const TPackageInfo &other) const = default;

private:
    std::array<QString, ValueCount> m_values;
    QStringList m_tables;
    QString m_archiveDigest;
};

// A value a descriptor will carry, taken from a row: TPackageError naming
// the table, the row (its key) and the column when GBK cannot hold it.
void CheckGbkValue(
    const QString &table, const QString &keyColumn, const QString &key, const QString &column, const QString &value);

} // namespace packages
