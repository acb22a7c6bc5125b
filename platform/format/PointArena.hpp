#pragma once

#include <cstddef>

namespace pf::ink {

/// The memory of strokes' point lists. Each list's memory is preceded by a word saying where
/// it came from: the heap, one allocation a list, or a block shared by the lists of many
/// strokes, which goes back to the heap with the last of them.
///
/// A reader that knows how many points each of a run of strokes holds makes room for them
/// all at once inside a PointArena: one allocation instead of one per stroke, which matters
/// when helper threads decode thousands of strokes at a time and the heap's lock and bins
/// would cost more than the decoding.
class PointArena {
public:
    /// While the arena lives, the point lists this thread makes room for are carved from one
    /// block of `bytes` (the sum of room() for each) as long as it holds enough; the others
    /// come from the heap as they always do.
    explicit PointArena(std::size_t bytes);
    ~PointArena();
    PointArena(const PointArena&) = delete;
    PointArena& operator=(const PointArena&) = delete;

    /// The bytes a list of `bytes` takes in an arena.
    static std::size_t room(std::size_t bytes);

    /// Memory for a point list of `bytes`, and its return: what the lists' allocator calls.
    static void* allocate(std::size_t bytes);
    static void deallocate(void* p) noexcept;

    struct Block;

private:
    Block* block_;
    Block* outer_;
};

} // namespace pf::ink
