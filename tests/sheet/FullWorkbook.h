// A workbook that uses every feature of the model, for the file and export tests.
#pragma once

#include "sheet/Workbook.h"

#include <QByteArray>

namespace sheettest {

// A 1x1 red PNG.
QByteArray RedPixelPng();
sheet::Workbook FullWorkbook();
// Its bytes in the workbook format.
QByteArray SaveOf(const sheet::Workbook &book);

} // namespace sheettest
