#pragma once

#include <cstddef>

namespace pf::ink {

/// The memory of strokes' point lists. Each list's memory is preceded by a word saying where
/// it came from: the heap, one allocation a list, or a block shared by the lists of many
/// strokes, which is let go of with the last of them.
///
/// A reader that knows how many points each of a run of strokes holds makes room for them
/// all at once inside a PointArena: one allocation for many strokes, which matters
/// when helper threads decode thousands of strokes at a time and the heap's lock and bins
/// would cost more than the decoding. Blocks of full size are kept for the next arenas (a few
/// megabytes of them at most) instead of going back to the heap, which would give their pages
/// back to the system to be faulted in again when the next note is read.
class PointArena {
public:
    /// While the arena lives, the point lists this thread makes room for, up to `bytes` of
    /// them (the sum of room() for each), are carved from blocks of at most kMostBlockBytes;
    /// the others come from the heap as they always do.
    explicit PointArena(std::size_t bytes);
    ~PointArena();
    PointArena(const PointArena&) = delete;
    PointArena& operator=(const PointArena&) = delete;

    /// The bytes a list of `bytes` takes in an arena: a 16-byte header, then the list in a
    /// multiple of 16 bytes.
    static constexpr std::size_t room(std::size_t bytes) { return 16 + (bytes + 15) / 16 * 16; }

    /// Memory for a point list of `bytes`, and its return: what the lists' allocator calls.
    static void* allocate(std::size_t bytes);
    static void deallocate(void* p) noexcept;

    /// Small enough for the heap to hand out from what it holds: a larger allocation would be
    /// mapped afresh, and every page of it faulted in, each time.
    static constexpr std::size_t kMostBlockBytes = 64 * 1024;

    struct Block;

private:
    bool open(std::size_t need);

    std::size_t planned_;
    Block* block_ = nullptr;
    PointArena* outer_;
};

} // namespace pf::ink
