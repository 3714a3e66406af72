// A small members' model shared by the metadata tests.
//
// Business "A": A01 (main; A0104 and A0107 coded by GB4761), A02 ... A09,
// every set keyed by A0000. Business "B" is the code group with GB4761.
// Links, in load order:
//   A01->A02, A03->A01 (inner, stored one way only), A01->A04 twice (on A0000
//   first, then A0101->A0401), A02->A06, A02->A07, A03->A09, A02->A09.
// A05 has no link. After the graph has been built, A08 is added with the
// link A06->A08, as a set created while the program runs would be.
#pragma once

#include "metadata/OpenStructure.h"

#include <QStringList>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace sample {

meta::TBusiness *addBusiness(meta::TOpenStructure &model, const QString &type, bool codeGroup = false);
meta::TDBTable *addTable(meta::TBusiness &business, const QString &name, const QStringList &fields);
// "TABLE.FIELD" to "TABLE.FIELD"; null when the model refuses the link.
const meta::TTableLink *addLink(meta::TOpenStructure &model, const QString &from, const QString &to,
                                meta::TLinkType type = meta::ltLeftJoin);
void addLookup(meta::TDBField &field, const QString &codeTable);

std::unique_ptr<meta::TOpenStructure> makeMembersModel();

} // namespace sample
