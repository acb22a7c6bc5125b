#pragma once

#include <QStringView>

namespace pf {

/// Compares two names the way people sort them: letters without regard to case, runs of the
/// digits 0-9 by their value ("Folder 2" before "Folder 10"). Names that only differ in case
/// or leading zeros are ordered by their UTF-16 code units, so the order is total and the same
/// on every call. Negative, zero or positive as `a` sorts before, equal to or after `b`.
int naturalCompare(QStringView a, QStringView b);

/// True when `a` sorts before `b` in natural order.
inline bool naturalLess(QStringView a, QStringView b) {
    return naturalCompare(a, b) < 0;
}

} // namespace pf
