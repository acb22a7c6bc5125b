#pragma once

#include <QLatin1StringView>
#include <QStringView>
#include <string>

namespace pf {

/// Appends the natural sort key of `name` to `key`: the order people sort names in, letters
/// without regard to case and runs of the digits 0-9 by their value ("Folder 2" before
/// "Folder 10"). Names sort as their keys compare code unit by code unit (a key that begins
/// another first); names that only differ in case or leading zeros have equal keys and are
/// ordered by their own UTF-16 code units, so the order is total and the same every time.
/// A listing makes each name's key once instead of folding it again at every comparison.
void appendNaturalKey(QStringView name, std::u16string& key);
/// The same for a name in Latin-1 (a host name all ASCII, read without decoding).
void appendNaturalKey(QLatin1StringView name, std::u16string& key);

} // namespace pf
