// The combined statistics list of a kind, as a management screen and the
// shell open it: its units chosen within the user's unit.
#pragma once

#include <QString>

class QWidget;
struct TManageContext;

void OpenStatisticsList(const TManageContext &context, const QString &kindText, QWidget *parent);
