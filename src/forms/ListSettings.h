// The choice and order of the list columns of a business view, as the list
// settings window edits them.
#pragma once

#include "query/SQLBuilder.h"

#include <QStringList>

namespace records {

class TListSettings {
public:
    // business: the view name; the builder's fields (without the fixed
    // first ones) become the selection, as "TABLE.FIELD".
    TListSettings(meta::TCustomStructure &structure, const QString &business, const query::TSQLBuilder &builder);

    // The fixed first items of the view's list, always kept and not shown:
    // A01.A0000, A01.SORTID, A01.A0160 for persons, D01.D0107 for units.
    static QStringList FixedItems(const QString &business);
    // The items that cannot be removed (the name of a person or unit).
    static QString KeptItem(const QString &business);

    const QStringList &Selection() const { return m_selection; }
    // Empty on success, else the message to show.
    QString Add(const QString &table, const QString &field);
    bool Remove(int index);
    bool MoveUp(int index);
    bool MoveDown(int index);

    // The fixed items, then the selection.
    query::TSQLBuilder Builder() const;

private:
    meta::TCustomStructure &m_structure;
    QString m_business;
    QStringList m_selection;
};

} // namespace records
