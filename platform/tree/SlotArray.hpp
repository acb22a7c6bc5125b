#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace pf {

/// Entries addressed by a slot number (as TreeItem::slot gives it), kept in blocks of 1024:
/// growing never moves an entry, so pointers to entries stay valid, and the room held is at
/// most one block more than the entries.
template <typename T> class SlotArray {
public:
    static constexpr int BlockBits = 10;
    static constexpr std::uint32_t BlockSize = std::uint32_t(1) << BlockBits;

    std::uint32_t size() const { return size_; }

    T& operator[](std::uint32_t slot) { return blocks_[slot >> BlockBits][slot & (BlockSize - 1)]; }
    const T& operator[](std::uint32_t slot) const {
        return blocks_[slot >> BlockBits][slot & (BlockSize - 1)];
    }

    /// Makes `count` slots addressable. New entries are value-initialised; shrinking resets the
    /// entries past `count` and lets go of the blocks that hold none below it.
    void resize(std::uint32_t count) {
        const std::size_t blocks = (std::size_t(count) + BlockSize - 1) >> BlockBits;
        while (blocks_.size() < blocks)
            blocks_.push_back(std::make_unique<T[]>(BlockSize));
        for (std::uint32_t slot = count; slot < size_ && slot < blocks * BlockSize; ++slot)
            (*this)[slot] = T();
        blocks_.resize(blocks);
        size_ = count;
    }

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::uint32_t size_ = 0;
};

} // namespace pf
