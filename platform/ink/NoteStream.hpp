#pragma once
// STAND-IN until the note format branch merges: the merge takes that branch's NoteStream.*
// (same declarations), which replace this file whole.

#include "platform/ink/NoteContent.hpp"

#include <QtGlobal>
#include <optional>

namespace pf::ink {

using StreamCallback = quint32 (*)(quintptr cookie, quint8* buffer, qint32 count, qint32* done);

struct EditStream {
    quintptr cookie = 0;
    quint32 error = 0;
    StreamCallback callback = nullptr;
};

constexpr quint32 StreamFormatNote = 0x10802;

std::optional<NoteContent> readFromStream(EditStream& stream);
bool writeToStream(const NoteContent& content, EditStream& stream);

} // namespace pf::ink
