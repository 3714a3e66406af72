// Opens a person card from a screen with a record list (a management screen
// or a search result): the card moves through the screen's list, and the
// notice says what the screen refreshes.
#pragma once

#include "forms/CardRow.h"
#include "manage/ManageLists.h"

class TFmBasicInfoMain;
struct TManageContext;

// kind: the screen's; the applicant screens open the applicant card, the
// others the member card. Mode "1" takes the screen's current row. A card
// that cannot open is reported through the UI service (nothing saved).
records::TCardNotice OpenPersonCardOfScreen(TFmBasicInfoMain &screen, const TManageContext &context,
    records::TManageKind kind, records::TCardMode mode, const QString &unitCode);
