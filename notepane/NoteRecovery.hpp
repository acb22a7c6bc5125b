#pragma once

#include <QDateTime>
#include <QString>
#include <filesystem>
#include <optional>

namespace pf::ink {
class InkEditor;
}

/// Keeps what could not be saved: the editor's content goes to the device's recovery folder,
/// outside the storage, under the note's name and the time.
class NoteRecovery {
public:
    /// Writes the editor's content for the note at `notePath`; the file written, or nullopt.
    static std::optional<std::filesystem::path>
    keep(const QString& notePath, pf::ink::InkEditor& editor,
         const QDateTime& when = QDateTime::currentDateTime());
    /// Writes the note file bytes `note` for the note at `notePath`, with its origin beside.
    static std::optional<std::filesystem::path>
    keep(const QString& notePath, const QByteArray& note,
         const QDateTime& when = QDateTime::currentDateTime());
    /// The file beside a recovery copy that holds the device path of the note it came from.
    static std::filesystem::path originOf(const std::filesystem::path& copy);
};
