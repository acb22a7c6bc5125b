#include "model/FittedName.hpp"

namespace {

qsizetype utf8Bytes(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// The character that starts at `at`.
char32_t characterAt(QStringView text, qsizetype at) {
    if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[at], text[at + 1]);
    return text[at].unicode();
}

qsizetype characterLength(QStringView text, qsizetype at) {
    return characterAt(text, at) > 0xFFFF ? 2 : 1;
}

qsizetype utf8Bytes(QStringView text) {
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); i += characterLength(text, i))
        bytes += utf8Bytes(characterAt(text, i));
    return bytes;
}

} // namespace

QString FittedName(QStringView base, const QString& suffix, qsizetype maxBytes) {
    const qsizetype room = maxBytes - utf8Bytes(suffix);
    qsizetype bytes = 0;
    qsizetype end = 0; // the end of the last whole character that fits
    while (end < base.size()) {
        bytes += utf8Bytes(characterAt(base, end));
        if (bytes > room)
            break;
        end += characterLength(base, end);
    }
    // A mark belongs to the character before it: when the mark is cut off, so is that one.
    while (end > 0 && end < base.size() && QChar::isMark(characterAt(base, end)))
        end -=
            end >= 2 && base[end - 1].isLowSurrogate() && base[end - 2].isHighSurrogate() ? 2 : 1;
    return base.left(end).toString() + suffix;
}
