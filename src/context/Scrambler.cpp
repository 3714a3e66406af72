#include "context/Scrambler.h"

namespace scrambler {

namespace {
// Walks the text with the running key k, adding (+1) or subtracting (-1) it.
QString walk(const QString &text, int direction)
{
    QString out(text.size(), QChar());
    const int n = static_cast<int>(text.size());
    int k = n + 11;
    for (int i = 1; i <= n; ++i) {
        k = (k + i) % 19;
        const int code = (text[i - 1].unicode() + direction * k + 256) % 256;
        out[i - 1] = QChar(code);
    }
    return out;
}
} // namespace

QString unscramble(const QString &stored) { return walk(stored, +1); }
QString scramble(const QString &plain) { return walk(plain, -1); }

} // namespace scrambler
