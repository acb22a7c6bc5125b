#pragma once

#include "platform/format/NoteContent.hpp"

#include <QString>
#include <optional>

/// A note file named by a path of the host, wherever it is: what the command line and the
/// thumbnailer are given. Reading never changes the file.
class HostNote {
public:
    /// The note in the file at `path`. Nullopt, with the reason in `error`, when it cannot be
    /// read or is not a note: an empty file is a note only when its name says so.
    static std::optional<pf::ink::NoteContent> read(const QString& path, QString* error);
    /// The file's bytes when it holds a note (see read), else nullopt with the reason.
    static std::optional<QByteArray> readBytes(const QString& path, QString* error);

private:
    struct Loaded {
        QByteArray bytes;
        pf::ink::NoteContent note;
    };
    static std::optional<Loaded> load(const QString& path, QString* error);
};
