#include "platform/storage/NaturalOrder.hpp"

namespace pf {

namespace {

bool isDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The end of the run of digits that starts at `from`.
qsizetype digitsEnd(QStringView text, qsizetype from) {
    while (from < text.size() && isDigit(text[from]))
        ++from;
    return from;
}

// The first significant digit of the run [from, end): leading zeros skipped, one kept.
qsizetype significantStart(QStringView text, qsizetype from, qsizetype end) {
    while (from + 1 < end && text[from] == u'0')
        ++from;
    return from;
}

// The character case folded: the ASCII letters directly (their folding is their lower case),
// everything else by Qt's table.
char16_t folded(QChar c) {
    const char16_t code = c.unicode();
    if (code < 0x80)
        return code >= u'A' && code <= u'Z' ? char16_t(code + (u'a' - u'A')) : code;
    return c.toCaseFolded().unicode();
}

int sign(qsizetype difference) {
    return difference < 0 ? -1 : difference > 0 ? 1 : 0;
}

} // namespace

int naturalCompare(QStringView a, QStringView b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const qsizetype endA = digitsEnd(a, i);
            const qsizetype endB = digitsEnd(b, j);
            const qsizetype startA = significantStart(a, i, endA);
            const qsizetype startB = significantStart(b, j, endB);
            // More significant digits is the larger number; equal lengths compare digitwise.
            if (const int byLength = sign((endA - startA) - (endB - startB)))
                return byLength;
            for (qsizetype k = 0; k < endA - startA; ++k)
                if (const int byDigit = sign(a[startA + k].unicode() - b[startB + k].unicode()))
                    return byDigit;
            i = endA;
            j = endB;
            continue;
        }
        const char16_t one = folded(a[i]);
        const char16_t other = folded(b[j]);
        if (one != other)
            return one < other ? -1 : 1;
        ++i;
        ++j;
    }
    if (const int byRest = sign((a.size() - i) - (b.size() - j)))
        return byRest;
    return sign(a.compare(b, Qt::CaseSensitive));
}

} // namespace pf
