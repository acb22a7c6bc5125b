#pragma once

#include "platform/system/Clock.hpp"

#include <QString>

/// Expands a new-note name pattern: "%f" becomes `folderName` as it is; "%d", "%m", "%y",
/// "%h", "%u" and "%s" become the day, month, year, hour, minute and second of `time`
/// (two digits, the year four). A "%" always takes the code unit after it along, so any
/// other pair (and a lone "%" at the end) yields nothing; everything else is copied.
QString FormatNoteName(const QString& pattern, const QString& folderName,
                       const pf::LocalTime& time);
