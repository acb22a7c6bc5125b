#pragma once

#include <QLatin1String>
#include <QStringView>

/// The extension that makes a file a note; the one place it is spelled.
inline constexpr QLatin1String NoteExtension(".pwi");

/// True when `nameOrPath` names a note: its last four characters are exactly ".pwi", case
/// included. Nothing else is looked at (not the content, not whether it exists).
inline bool IsNote(QStringView nameOrPath) {
    return nameOrPath.endsWith(NoteExtension, Qt::CaseSensitive);
}
