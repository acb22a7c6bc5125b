#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

/// Unsaved edits of one note as the background snapshot keeps them: the note's device path
/// and the note file's bytes, in one file so that a snapshot is replaced as a whole.
///
/// The file is the line "QuillerySnapshot 1", the device path in UTF-8 on the next line, then
/// the note's bytes.
struct NoteSnapshot {
    QString notePath;
    QByteArray note;

    QByteArray encode() const;
    /// The snapshot in `bytes`; nullopt when they are no snapshot, name no device path or hold
    /// no note that can be read.
    static std::optional<NoteSnapshot> decode(const QByteArray& bytes);
};
