#pragma once

#include "platform/storage/UniqueFd.hpp"

#include <QtGlobal>
#include <optional>

namespace pf {

/// A regular file of the storage opened for reading (made by `Storage::openForReading`).
class FileReader {
public:
    FileReader(FileReader&&) noexcept = default;
    FileReader& operator=(FileReader&&) noexcept = default;

    /// Reads up to `maxBytes` into `buffer`: the count read (0 at the end), or -1 on failure.
    qint64 read(char* buffer, qint64 maxBytes);
    /// The file's size in bytes, or nullopt when it cannot be read.
    std::optional<qint64> size();
    /// The system error code of the last failed call, 0 while none failed.
    int error() const { return error_; }

private:
    friend class Storage;
    explicit FileReader(UniqueFd fd) : fd_(std::move(fd)) {}

    UniqueFd fd_;
    int error_ = 0;
};

} // namespace pf
