#pragma once

#include <QString>

/// The longest name of one file or folder that the file system takes, in bytes of UTF-8.
inline constexpr qsizetype MaxNameBytes = 255;

/// `base` followed by `suffix` (a counter, an extension, a time stamp), with `base` shortened
/// at its end until the whole takes at most `maxBytes` bytes of UTF-8. The suffix is kept
/// whole; `base` loses whole characters only, never half of a surrogate pair nor a mark
/// without the character it sits on.
QString FittedName(QStringView base, const QString& suffix, qsizetype maxBytes = MaxNameBytes);
