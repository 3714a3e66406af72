// Text sizes measured with the screen's fonts, for FitWidth and FitHeight
// in the windows.
#pragma once

#include "sheet/TextMeasure.h"

namespace sheet {

class FontTextMeasure : public TextMeasure {
public:
    QSize textSize(const QString &text, const QString &font, int pointSize, int style, int wrapWidth) const override;
};

} // namespace sheet
