#pragma once

#include <QStringView>

/// True when `nameOrPath` names a note: its last four characters are exactly ".pwi", case
/// included. Nothing else is looked at (not the content, not whether it exists).
inline bool IsNote(QStringView nameOrPath) {
    return nameOrPath.endsWith(u".pwi", Qt::CaseSensitive);
}
