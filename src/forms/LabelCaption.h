// The captions of the generated form's 85-pixel labels, spread by blanks and
// line breaks so that two to twenty characters read well. Positions count
// display units: a Chinese character two, any other character one.
#pragma once

#include <QString>

namespace records {

// The caption of the label of an item; labelName is "Label_<FIELDNAME>",
// business the view name. The text may hold CR and LF as inserted.
QString FormatLabelCaption(const QString &labelName, const QString &caption, const QString &business);

// The text as a label shows it: each LF CR pair and each lone CR is one line break.
QString LabelDisplayText(const QString &caption);

// Display units of a text.
int DisplayUnits(const QString &text);

} // namespace records
