#pragma once

#include <QLatin1String>
#include <QStringView>
#include <string_view>

/// The extension that makes a file a note; the one place it is spelled.
inline constexpr QLatin1String NoteExtension(".pwi");

/// True when `nameOrPath` names a note: its last four characters are exactly ".pwi", case
/// included. Nothing else is looked at (not the content, not whether it exists).
inline bool IsNote(QStringView nameOrPath) {
    return nameOrPath.endsWith(NoteExtension, Qt::CaseSensitive);
}

/// The same for a host name in UTF-8 (as a listing reads it), where ".pwi" has the same bytes.
inline bool IsNote(std::string_view hostName) {
    return hostName.ends_with(std::string_view(NoteExtension.data(), NoteExtension.size()));
}
