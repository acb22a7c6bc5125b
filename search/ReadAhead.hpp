#pragma once

#include "platform/storage/Storage.hpp"

#include <QString>
#include <future>
#include <optional>
#include <utility>
#include <vector>

/// Reads the next notes to index on a thread of its own while the ones read before are being
/// indexed, so that reading the files and indexing their text overlap.
class ReadAhead {
public:
    using Pending = std::pair<QString, pf::Storage::Stamp>;
    /// One note as read: its text, or nullopt with the stamp it has now (nullopt: it is gone).
    struct Note {
        Pending pending;
        std::optional<QString> text;
        std::optional<pf::Storage::Stamp> now;
    };

    /// Starts reading `notes`; one batch at a time.
    void start(std::vector<Pending> notes);
    bool isReading() const { return reading_.valid(); }
    /// The batch started last, once read (waiting for it).
    std::vector<Note> take();

private:
    std::future<std::vector<Note>> reading_;
};
