/*
 * Lays out label captions by inserting blanks and line breaks at display-unit positions. First a
 * general rule applies, chosen by the caption's character count n (display units halved). Then
 * certain named labels get a fixed layout, which mostly strips the general spacing and applies its
 * own. Steps run in order on the growing text, so each position counts the units added by earlier
 * steps. LabelDisplayText turns the inserted CR and LF CR markers into plain line breaks.
 */
#include "forms/LabelCaption.h"

#include <QHash>
#include <vector>

namespace records {

namespace {

struct Insertion {
    int at;       // display units before the insertion
    QString text;
};
using Steps = std::vector<Insertion>;

const QString CR = QStringLiteral("\r");
const QString LFCR = QStringLiteral("\n\r");

QString spaces(int n)
{
    return QString(n, QLatin1Char(' '));
}

int unitsOf(QChar c)
{
    // Any character outside ASCII counts as two units.
    return c.unicode() > 0x7f ? 2 : 1;
}

// Characters a line never starts with: a break before one moves behind it,
// so "出国（境）事由" breaks after its bracket, not inside it.
bool closesLine(QChar c)
{
    static const QString closing = QStringLiteral("）)》」』】〕，。、；：！？");
    return closing.contains(c);
}

// Inserts after the first `at` units; a position inside a Chinese character
// moves behind it, and past the end appends.
QString insertAt(QString text, int at, const QString &piece)
{
    int units = 0;
    int i = 0;
    // The walk stops once at least `at` units are passed; for at=3 over "出国" the first character
    // gives 2 and the second 4, so the insert lands after the second.
    while (i < text.size() && units < at)
        units += unitsOf(text[i++]);
    // Only a piece holding a line break skips closing punctuation.
    if (piece.contains(QLatin1Char('\r')))
        while (i < text.size() && closesLine(text[i]))
            ++i;
    text.insert(i, piece);
    return text;
}

QString apply(QString text, const Steps &steps)
{
    for (const Insertion &s : steps)
        text = insertAt(text, s.at, s.text);
    return text;
}

const Steps &generalSteps(int n)
{
    // Keyed by n. For three Chinese characters "甲乙丙", 2 blanks go in at 4 units ("甲乙  丙"), then 2
    // at 2 units ("甲  乙  丙").
    static const QHash<int, Steps> byN{
        {2, {{2, spaces(4)}}},
        {3, {{4, spaces(2)}, {2, spaces(2)}}},
        {7, {{10, CR}, {13, spaces(6)}}},
        {8, {{8, LFCR}}},
        {9, {{12, CR}, {15, spaces(3)}, {20, spaces(3)}}},
        {10, {{10, LFCR}}},
    };
    static const Steps twelve{{12, LFCR}};
    static const Steps none;
    // Captions of 11 to 20 characters break after the sixth character (12 units).
    if (n >= 11 && n <= 20)
        return twelve;
    const auto it = byN.constFind(n);
    // Any other n gets no general step.
    return it == byN.cend() ? none : *it;
}

const QHash<QString, Steps> &fixedSteps()
{
    static const QHash<QString, Steps> steps{
        {QStringLiteral("Label_D0123"), {{2, spaces(1)}, {5, spaces(1)}, {8, LFCR}}},
        {QStringLiteral("Label_D0144"), {{2, spaces(1)}, {5, spaces(1)}, {10, LFCR}}},
        {QStringLiteral("Label_A0181"), {{8, CR}, {11, spaces(1)}, {14, spaces(1)}}},
        {QStringLiteral("Label_A0144"), {{8, LFCR}}},
        {QStringLiteral("Label_C0221"), {{8, LFCR}}},
        {QStringLiteral("Label_A0193"), {{10, CR}, {13, spaces(1)}, {16, spaces(1)}}},
        {QStringLiteral("Label_C0257"), {{2, spaces(2)}, {6, spaces(2)}, {10, LFCR}}},
        {QStringLiteral("Label_C0904"), {}},
        {QStringLiteral("Label_C0911"), {{10, CR}, {13, spaces(2)}, {17, spaces(2)}}},
        {QStringLiteral("Label_C0914"), {{10, CR}, {13, spaces(2)}, {17, spaces(2)}}},
        {QStringLiteral("Label_C0912"), {{2, spaces(1)}, {5, spaces(1)}, {8, spaces(1)}, {11, spaces(1)}, {14, CR}}},
        {QStringLiteral("Label_C0915"), {{2, spaces(1)}, {5, spaces(1)}, {8, spaces(1)}, {11, spaces(1)}, {14, CR}}},
        {QStringLiteral("Label_C0917"), {{2, spaces(1)}, {5, spaces(1)}, {8, spaces(1)}, {11, spaces(1)}, {14, CR}}},
        {QStringLiteral("Label_C1251"), {{2, spaces(1)}, {5, spaces(1)}, {8, spaces(1)}, {11, spaces(1)}, {14, CR}}},
        {QStringLiteral("Label_C1201"), {{8, CR}, {12, spaces(2)}}},
        {QStringLiteral("Label_C6213"), {{4, spaces(1)}, {9, spaces(1)}, {14, CR}}},
    };
    return steps;
}

// The two labels whose fixed layout continues the text as it stands.
bool keepsText(const QString &labelName)
{
    return labelName == QLatin1String("Label_A0193") || labelName == QLatin1String("Label_C1201");
}

} // namespace

int DisplayUnits(const QString &text)
{
    int units = 0;
    for (const QChar c : text)
        units += unitsOf(c);
    return units;
}

QString FormatLabelCaption(const QString &labelName, const QString &caption, const QString &business)
{
    QString text = caption;
    if (labelName == QLatin1String("Label_A0162"))
        text = business == QLatin1String("PartyMember") ? QStringLiteral("组织关系所在单位") : QStringLiteral("关系所在单位");

    // Halving the units makes an ASCII character count as half; "abc" gives n = 1.
    const int n = DisplayUnits(text) / 2;
    // These two labels skip the general steps at these lengths, so their fixed layout works on the
    // bare caption.
    const bool exempt = (labelName == QLatin1String("Label_C1201") && n == 7)
        || (labelName == QLatin1String("Label_A0193") && n == 9);
    if (!exempt)
        text = apply(text, generalSteps(n));

    const auto fixed = fixedSteps().constFind(labelName);
    if (fixed == fixedSteps().cend())
        return text;
    // Other fixed labels start from the caption stripped of every blank and break, including
    // blanks the caption had; Label_C0904's empty layout just leaves the stripped text. The two
    // kept labels, at other lengths, get their fixed steps on top of the general ones.
    if (!keepsText(labelName))
        text.remove(QLatin1Char(' ')).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    return apply(text, *fixed);
}

QString LabelDisplayText(const QString &caption)
{
    QString text = caption;
    // Each LF CR pair is replaced first, so it becomes one break before any lone CR is handled.
    text.replace(LFCR, QStringLiteral("\n"));
    text.replace(CR, QStringLiteral("\n"));
    return text;
}

} // namespace records
