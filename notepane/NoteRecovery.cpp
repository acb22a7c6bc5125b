#include "notepane/NoteRecovery.hpp"

#include "model/RecoveryFileName.hpp"
#include "notepane/NoteFile.hpp"
#include "platform/device/Device.hpp"
#include "platform/ink/InkEditor.hpp"

namespace {

quint32 appendTo(quintptr cookie, quint8* buffer, qint32 count, qint32* done) {
    reinterpret_cast<QByteArray*>(cookie)->append(reinterpret_cast<const char*>(buffer), count);
    *done = count;
    return 0;
}

} // namespace

std::optional<std::filesystem::path>
NoteRecovery::keep(const QString& notePath, pf::ink::InkEditor& editor, const QDateTime& when) {
    QByteArray bytes;
    pf::ink::EditStream stream{reinterpret_cast<quintptr>(&bytes), 0, appendTo};
    if (!editor.streamOut(NoteFile::NOTE_STREAM_FLAGS, stream) || stream.error != 0)
        return std::nullopt;
    return pf::Device::keepRecovered(RecoveryFileName(notePath, when), bytes);
}
