/*
 * Builds a small in-memory metadata model for the tests, with no database involved. The helper
 * functions create a business, a table with named fields, a lookup on a code table, or a link
 * addressed as "TABLE.FIELD". Each one hands ownership to the model or business and returns the
 * pointer that the owner gives back. makeMembersModel calls them in a fixed order: businesses,
 * tables, lookups, then links. It queries a path over the join graph once before adding A08 and
 * its link, so A08 arrives only after the graph has been used.
 */
#include "SampleModel.h"

#include "metadata/JoinGraph.h"

using namespace meta;

namespace sample {

TBusiness *addBusiness(TOpenStructure &model, const QString &type, bool codeGroup)
{
    auto business = std::make_unique<TBusiness>();
    business->BusinessType = type;
    business->IsCodeGroup = codeGroup;
    return model.AddBusiness(std::move(business));
}

TDBTable *addTable(TBusiness &business, const QString &name, const QStringList &fields)
{
    auto table = std::make_unique<TDBTable>();
    table->Name = name;
    // The table is added before its fields because `table` has been moved from; the fields go
    // through the pointer the business returns.
    TDBTable *added = business.AddTable(std::move(table));
    for (const QString &fieldName : fields) {
        auto field = std::make_unique<TDBField>();
        field->FieldName = fieldName;
        added->AddField(std::move(field));
    }
    return added;
}

const TTableLink *addLink(TOpenStructure &model, const QString &from, const QString &to, TLinkType type)
{
    // Both arguments must contain a dot: "A01.A0000" splits into table "A01" (f[0]) and field
    // "A0000" (f[1]).
    const QStringList f = from.split(u'.');
    const QStringList t = to.split(u'.');
    // The field pointers from FindField go to TTableLink::Between unchecked, and the model's
    // answer from AddLink is returned unchanged.
    return model.AddLink(TTableLink::Between(model.FindField(f[0], f[1]), model.FindField(t[0], t[1]), type));
}

void addLookup(TDBField &field, const QString &codeTable)
{
    field.LookupInfo = std::make_unique<TLookupInfo>();
    field.LookupInfo->FromTable = codeTable;
    field.LookupInfo->FromField = QStringLiteral("CODE");
    field.LookupInfo->DisplayField = QStringLiteral("CODE_ABR2");
}

std::unique_ptr<TOpenStructure> makeMembersModel()
{
    auto model = std::make_unique<TOpenStructure>();
    TBusiness &members = *addBusiness(*model, QStringLiteral("A"));
    TBusiness &codes = *addBusiness(*model, QStringLiteral("B"), true);

    TDBTable *a01 = addTable(members, QStringLiteral("A01"), {"A0000", "A0101", "A0104", "A0107"});
    a01->IsMainTable = true;
    for (const char *set : {"A02", "A03", "A04", "A05", "A06", "A07", "A09"}) {
        const QString name = QString::fromLatin1(set);
        addTable(members, name, {QStringLiteral("A0000"), name + QStringLiteral("01")});
    }
    addTable(codes, QStringLiteral("GB4761"), {"CODE", "CODE_NAME", "CODE_ABR2"});
    // The fields are dereferenced without a check because the addTable call above has just created
    // A0104 and A0107.
    addLookup(*a01->FindField(u"A0104"), QStringLiteral("GB4761"));
    addLookup(*a01->FindField(u"A0107"), QStringLiteral("GB4761"));

    addLink(*model, "A01.A0000", "A02.A0000");
    addLink(*model, "A03.A0000", "A01.A0000", ltInnerJoin);
    addLink(*model, "A01.A0000", "A04.A0000");
    addLink(*model, "A01.A0101", "A04.A0401");
    addLink(*model, "A02.A0000", "A06.A0000");
    addLink(*model, "A02.A0000", "A07.A0000");
    addLink(*model, "A03.A0000", "A09.A0000");
    addLink(*model, "A02.A0000", "A09.A0000");

    // The result is discarded; the call only makes the graph be used before A08 and the A06->A08
    // link are added below.
    FindPath(model->Graph(), u"A01", u"A02");
    addTable(members, QStringLiteral("A08"), {"A0000", "A0801"});
    addLink(*model, "A06.A0000", "A08.A0000");
    return model;
}

} // namespace sample
