#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

namespace pf {

/// An ordered list of slot numbers in 16 bytes (a folder's children in a tree of many
/// items): room for 4, doubling as it fills. Clearing keeps the room for the next filling.
class SlotList {
public:
    SlotList() = default;
    SlotList(SlotList&&) noexcept = default;
    SlotList& operator=(SlotList&&) noexcept = default;

    std::uint32_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::uint32_t operator[](std::uint32_t at) const { return slots_[at]; }
    std::uint32_t front() const { return slots_[0]; }
    const std::uint32_t* begin() const { return slots_.get(); }
    const std::uint32_t* end() const { return slots_.get() + size_; }

    /// Puts `slot` at position `at` (0 to size()), moving the later ones on.
    void insert(std::uint32_t at, std::uint32_t slot) {
        if (size_ == capacity_) {
            const std::uint32_t capacity = capacity_ == 0 ? 4 : 2 * capacity_;
            auto grown = std::make_unique_for_overwrite<std::uint32_t[]>(capacity);
            std::copy(begin(), end(), grown.get());
            slots_ = std::move(grown);
            capacity_ = capacity;
        }
        std::copy_backward(slots_.get() + at, slots_.get() + size_, slots_.get() + size_ + 1);
        slots_[at] = slot;
        ++size_;
    }
    void erase(std::uint32_t at) {
        std::copy(slots_.get() + at + 1, slots_.get() + size_, slots_.get() + at);
        --size_;
    }
    void clear() { size_ = 0; }
    /// Empties the list and lets go of its room.
    void release() {
        slots_.reset();
        size_ = capacity_ = 0;
    }

private:
    std::unique_ptr<std::uint32_t[]> slots_;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;
};

} // namespace pf
