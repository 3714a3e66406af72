// The combined statistics list of a kind, as a management screen and the
// shell open it: its cells limited to the persons the screen of listKind
// lists, its units chosen within the user's unit.
#pragma once

#include "manage/ManageLists.h"

#include <QString>

class QWidget;
struct TManageContext;

void OpenStatisticsList(
    const TManageContext &context, const QString &kindText, records::TManageKind listKind, QWidget *parent);
