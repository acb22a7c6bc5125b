/*
 * Walks the pattern once, copying plain code units and replacing each percent pair. Inserted text
 * is not scanned again, so a "%" in the folder name stays as it is.
 */
#include "model/FormatNoteName.hpp"

namespace {

QString digits(int value, int width) {
    // The width is a minimum: 7 at width 2 gives "07", while a longer number is not cut.
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

} // namespace

QString FormatNoteName(const QString& pattern, const QString& folderName,
                       const pf::LocalTime& time) {
    QString name;
    for (qsizetype at = 0; at < pattern.size(); ++at) {
        if (pattern[at] != u'%') {
            name += pattern[at];
            continue;
        }
        ++at; // the token letter, or the end of the pattern
        if (at == pattern.size())
            break;
        // Letters are matched by case, and "%%" yields nothing. "%f%m%d" for the folder "Work" on
        // 5 March gives "Work0305".
        switch (pattern[at].unicode()) {
        case u'f':
            name += folderName;
            break;
        case u'd':
            name += digits(time.day, 2);
            break;
        case u'm':
            name += digits(time.month, 2);
            break;
        case u'y':
            name += digits(time.year, 4);
            break;
        case u'h':
            name += digits(time.hour, 2);
            break;
        case u'u':
            name += digits(time.minute, 2);
            break;
        case u's':
            name += digits(time.second, 2);
            break;
        default:
            break; // not a token: both code units are dropped
        }
    }
    return name;
}
