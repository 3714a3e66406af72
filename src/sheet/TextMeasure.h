// How much room a text needs, for FitWidth and FitHeight. The windows measure
// with the screen's fonts; code without a screen (a worker, the
// administration tool) uses the estimate.
#pragma once

#include <QSize>
#include <QString>

namespace sheet {

class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    // Pixels the text needs in the font; wrapWidth > 0 breaks lines at that width.
    virtual QSize textSize(const QString &text, const QString &font, int pointSize, int style, int wrapWidth) const = 0;
};

// Wide (CJK) characters one em, others about half; lines 1.4 em high.
class EstimatedTextMeasure : public TextMeasure {
public:
    QSize textSize(const QString &text, const QString &font, int pointSize, int style, int wrapWidth) const override;
};

} // namespace sheet
