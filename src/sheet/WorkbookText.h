// A workbook as lines of text, so that a layout file can be read and
// reviewed without the program (tessaly-admin sheet show).
#pragma once

#include "sheet/Workbook.h"

#include <QStringList>

namespace sheet {

QStringList DescribeWorkbook(const Workbook &book);

} // namespace sheet
