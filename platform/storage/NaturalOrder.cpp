#include "platform/storage/NaturalOrder.hpp"

namespace pf {

namespace {

// Code unit `i` of a name in either form.
char16_t unitAt(QStringView text, qsizetype i) {
    return text[i].unicode();
}
char16_t unitAt(QLatin1StringView text, qsizetype i) {
    return static_cast<unsigned char>(text[i].toLatin1());
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The end of the run of digits that starts at `from`.
template <typename View> qsizetype digitsEnd(View text, qsizetype from) {
    while (from < text.size() && isDigit(unitAt(text, from)))
        ++from;
    return from;
}

// The first significant digit of the run [from, end): leading zeros skipped, one kept.
template <typename View> qsizetype significantStart(View text, qsizetype from, qsizetype end) {
    while (from + 1 < end && unitAt(text, from) == u'0')
        ++from;
    return from;
}

// The character case folded: the ASCII letters directly (their folding is their lower case),
// everything else by Qt's table.
char16_t folded(char16_t code) {
    if (code < 0x80)
        return code >= u'A' && code <= u'Z' ? char16_t(code + (u'a' - u'A')) : code;
    return QChar(code).toCaseFolded().unicode();
}

template <typename View> void appendKey(View name, std::u16string& key) {
    for (qsizetype i = 0; i < name.size();) {
        if (!isDigit(unitAt(name, i))) {
            key.push_back(folded(unitAt(name, i)));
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
            key.push_back(unitAt(name, k));
        i = end;
    }
}

} // namespace

void appendNaturalKey(QStringView name, std::u16string& key) {
    appendKey(name, key);
}

void appendNaturalKey(QLatin1StringView name, std::u16string& key) {
    appendKey(name, key);
}

} // namespace pf
