/*
 * Measures the pixel box a text needs in a font family, point size and bold or italic style, and
 * wraps it at the given width when that width is positive.
 */
#include "sheet/ui/FontTextMeasure.h"

#include "sheet/SheetTypes.h"

#include <QFont>
#include <QFontMetrics>

namespace sheet {

QSize FontTextMeasure::textSize(
    const QString &text, const QString &family, int pointSize, int style, int wrapWidth) const
{
    QFont font(family);
    // Points become pixels at 96 per inch: 10 pt gives 13.33, rounded to 13; the max keeps very
    // small sizes at one pixel.
    font.setPixelSize(std::max(1, int(pointSize * 96.0 / 72.0 + 0.5)));
    font.setBold(style & StyleBold);
    font.setItalic(style & StyleItalic);
    const QFontMetrics metrics(font);
    const int flags = wrapWidth > 0 ? Qt::TextWordWrap : 0;
    const QRect bounds(0, 0, wrapWidth > 0 ? wrapWidth : 1 << 20, 1 << 20);
    return metrics.boundingRect(bounds, flags, text).size();
}

} // namespace sheet
