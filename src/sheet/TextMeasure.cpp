/*
 * Estimates text size without fonts: an em in pixels from points at 96 per inch, per-character
 * widths, and wrapped line counts.
 */
#include "sheet/TextMeasure.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace sheet {

QSize EstimatedTextMeasure::textSize(const QString &text, const QString &, int pointSize, int, int wrapWidth) const
{
    const double em = pointSize * 96.0 / 72.0;
    int width = 0;
    int lines = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        double w = 0;
        for (const QChar c : line)
            w += c.unicode() >= 0x2E80 ? em : em * 0.55;
        const int lineWidth = int(std::ceil(w));
        if (wrapWidth > 0 && lineWidth > wrapWidth) {
            // A line wider than wrapWidth counts ceil(width / wrapWidth) lines: 100 pixels at 40
            // gives 3.
            lines += (lineWidth + wrapWidth - 1) / wrapWidth;
            width = wrapWidth;
        } else {
            lines += 1;
            width = std::max(width, lineWidth);
        }
    }
    return QSize(width, int(std::ceil(lines * em * 1.4)));
}

} // namespace sheet
