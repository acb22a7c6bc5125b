#include "notepane/NoteRecovery.hpp"

#include "model/RecoveryFileName.hpp"
#include "notepane/NoteFile.hpp"
#include "platform/device/Device.hpp"
#include "platform/ink/InkEditor.hpp"

std::optional<std::filesystem::path>
NoteRecovery::keep(const QString& notePath, pf::ink::InkEditor& editor, const QDateTime& when) {
    const std::optional<QByteArray> bytes = NoteFile::bytes(editor);
    return bytes ? keep(notePath, *bytes, when) : std::nullopt;
}

std::optional<std::filesystem::path>
NoteRecovery::keep(const QString& notePath, const QByteArray& note, const QDateTime& when) {
    std::optional<std::filesystem::path> copy =
        pf::Device::keepRecovered(RecoveryFileName(notePath, when), note);
    // The note's path beside the copy lets the next start offer it back where it belongs;
    // without it the copy is still a whole note.
    if (copy)
        pf::Device::replaceFile(originOf(*copy), notePath.toUtf8());
    return copy;
}

std::filesystem::path NoteRecovery::originOf(const std::filesystem::path& copy) {
    std::filesystem::path origin = copy;
    origin += ".origin";
    return origin;
}
