#pragma once

#include "platform/format/NoteContent.hpp"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

class QMimeData;

namespace pf::ink {

/// Ink on the desktop clipboard, in a MIME type of our own beside the plain text.
class InkClipboard {
public:
    static const QString MimeType;

    static QByteArray encode(const std::vector<Stroke>& strokes);
    /// The strokes of `bytes`; nullopt when they are not ink of this format.
    static std::optional<std::vector<Stroke>> decode(const QByteArray& bytes);
    /// True when `mime` holds something the editor can paste.
    static bool canPaste(const QMimeData* mime);
};

} // namespace pf::ink
