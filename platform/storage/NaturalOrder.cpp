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

} // namespace

void appendNaturalKey(QStringView name, std::u16string& key) {
    for (qsizetype i = 0; i < name.size();) {
        if (!isDigit(name[i])) {
            key.push_back(folded(name[i]));
            ++i;
            continue;
        }
        const qsizetype end = digitsEnd(name, i);
        const qsizetype start = significantStart(name, i, end);
        // The mark is a digit, so a number sorts against any other character as its first
        // digit does; then more significant digits is the larger number.
        key.push_back(u'0');
        key.push_back(static_cast<char16_t>(end - start));
        for (qsizetype k = start; k < end; ++k)
            key.push_back(name[k].unicode());
        i = end;
    }
}

} // namespace pf
