/*
 * Maps the three views to their model businesses and key items, resolves order numbers that fall
 * back to the model's, and loads the views. Views are read first, then every stored item in one
 * pass grouped by view and set, then the sets, each pulling its grouped items.
 */
#include "metadata/CustomStructure.h"

#include "metadata/OpenStructure.h"
#include "platform/Database.h"

namespace meta {

namespace {
struct ViewKind {
    const char *view;
    const char *business;
    const char *key;
};
// Each entry ties a view name to its model business letter and its key item. Both lookups below
// search this one table.
constexpr ViewKind kViews[] = {
    {"PartyMember", "A", "A0000"}, {"ApplyPartyMember", "C", "A0000"}, {"PartyOrg", "D", "D0107"}};

// Gives null for a view name that matches no entry; the callers turn that into an empty string.
const ViewKind *kindOfView(QStringView view)
{
    for (const ViewKind &kind : kViews)
        if (sameName(view, QLatin1String(kind.view)))
            return &kind;
    return nullptr;
}
} // namespace

QString viewTypeOfBusiness(QStringView modelBusinessType)
{
    for (const ViewKind &kind : kViews)
        if (sameName(modelBusinessType, QLatin1String(kind.business)))
            return QLatin1String(kind.view);
    return {};
}

QString businessOfViewType(QStringView viewType)
{
    const ViewKind *kind = kindOfView(viewType);
    return kind ? QLatin1String(kind->business) : QString();
}

int TCustomDBField::GetOrderNum() const
{
    // -1 falls back to the model item's order, so with a model order of 5 the result is 5. Without
    // a model field it stays -1.
    return OrderNum != -1 || !Field ? OrderNum : Field->OrderNum;
}

int TCustomDBTable::GetOrderNum() const
{
    return OrderNum != -1 || !Table ? OrderNum : Table->OrderNum;
}

TCustomDBField *TCustomDBTable::AddField(std::unique_ptr<TCustomDBField> field)
{
    field->m_table = this;
    const QString name = field->Field->FieldName;
    return m_fields.add(name, std::move(field));
}

// Picks the item with the smallest stored order that is not below the new one's, taking the
// earliest among equals. With stored orders 1, 7, 4 and a new 3, the new item goes at index 2,
// before the 4. A new 9 finds no such item and is appended.
TCustomDBField *TCustomDBTable::InsertFieldOrdered(std::unique_ptr<TCustomDBField> field)
{
    const int order = field->GetOrderNum();
    int position = -1;
    int best = 0;
    for (int i = 0; i < FieldCount(); ++i) {
        const int stored = Field(i)->GetOrderNum();
        if (stored >= order && (position < 0 || stored < best)) {
            position = i;
            best = stored;
        }
    }
    field->m_table = this;
    const QString name = field->Field->FieldName;
    return m_fields.insert(position < 0 ? FieldCount() : position, name, std::move(field));
}

bool TCustomDBTable::DeleteFieldByName(QStringView name)
{
    const qsizetype index = m_fields.indexOf(name);
    // An unknown name changes nothing.
    if (index < 0)
        return false;
    m_fields.take(index);
    return true;
}

TCustomDBTable *TCustomBusiness::AddTable(std::unique_ptr<TCustomDBTable> table)
{
    table->m_business = this;
    const QString name = table->Table->Name;
    return m_tables.add(name, std::move(table));
}

void TCustomBusiness::DeleteTable(int index) { m_tables.take(index); }

bool TCustomBusiness::DeleteTableByName(QStringView name)
{
    const qsizetype index = m_tables.indexOf(name);
    if (index < 0)
        return false;
    m_tables.take(index);
    return true;
}

void TCustomBusiness::MoveTable(int from, int to) { m_tables.move(from, to); }

// Empty for a view type the table does not know.
QString TCustomBusiness::ModelBusinessType() const { return businessOfViewType(BusinessType); }

QString TCustomBusiness::KeyItem() const
{
    const ViewKind *kind = kindOfView(BusinessType);
    return kind ? QLatin1String(kind->key) : QString();
}

TCustomBusiness *TCustomStructure::AddBusiness(std::unique_ptr<TCustomBusiness> business)
{
    const QString type = business->BusinessType;
    return m_businesses.add(type, std::move(business));
}

TCustomBusiness *TCustomStructure::ViewOf(QStringView modelBusinessType) const
{
    return FindBusiness(viewTypeOfBusiness(modelBusinessType));
}

// Order matters: the views must exist before the set rows can find them, and the items are read
// before the sets so that each set can take its list at once.
std::unique_ptr<TCustomStructure> LoadCustomStructure(db::Connection &connection, TOpenStructure &structure)
{
    auto views = std::make_unique<TCustomStructure>(&structure);
    db::Query businesses(connection,
                         QStringLiteral("select businesstype,caption,systype from os_custom_business ORDER BY ORDERNUM"));
    businesses.exec();
    while (businesses.next())
        views->AddBusiness(std::make_unique<TCustomBusiness>(businesses.text(0), businesses.text(1)));

    // All items in one read, grouped by view and set, in their stored order.
    QHash<QString, QList<std::pair<QString, int>>> itemsOf;
    db::Query fields(connection, QStringLiteral("select businesstype,tablename,fieldname,ordernum from os_custom_field "
                                                "order by ordernum"));
    fields.exec();
    // The key folds both names the same way on storing and lookup. A null order becomes -1, so the
    // model's order applies instead. The query's ordering keeps each list in stored order.
    while (fields.next())
        itemsOf[foldName(fields.text(0)) + QLatin1Char('|') + foldName(fields.text(1))].append(
            {fields.text(2), fields.isNull(3) ? -1 : fields.value(3).toInt()});

    db::Query tables(connection, QStringLiteral("select  businesstype,tablename,ordernum from os_custom_table "
                                                " order by ordernum "));
    tables.exec();
    while (tables.next()) {
        TCustomBusiness *view = views->FindBusiness(tables.text(0));
        TDBTable *table = structure.FindTable(tables.text(1));
        // Set rows naming an unknown view or a table missing from the model are skipped.
        if (!view || !table)
            continue;
        TCustomDBTable *viewTable = view->AddTable(
            std::make_unique<TCustomDBTable>(table, tables.isNull(2) ? -1 : tables.value(2).toInt()));
        // Looked up with the view's own type, folded the same way as when stored. A stored item
        // whose name the table lacks is left out.
        const auto items = itemsOf.value(foldName(view->BusinessType) + QLatin1Char('|') + foldName(tables.text(1)));
        for (const auto &[name, order] : items)
            if (TDBField *field = table->FindField(name))
                viewTable->AddField(std::make_unique<TCustomDBField>(field, order));
    }
    return views;
}

} // namespace meta
