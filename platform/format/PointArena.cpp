#include "platform/format/PointArena.hpp"

#include <atomic>
#include <new>

namespace pf::ink {

// The block's own fields, then the lists carved from it in turn. It counts the lists that
// still use it, and the arena while it lives.
struct PointArena::Block {
    std::atomic<std::size_t> users;
    std::size_t size;
    std::size_t used = 0;
    std::size_t padding = 0; // keeps what follows 16-byte aligned
    unsigned char* data() { return reinterpret_cast<unsigned char*>(this + 1); }
};

namespace {

// What precedes each list's memory: its block, or null for the heap. 16 bytes, so the points
// keep the heap's alignment.
struct alignas(16) Header {
    PointArena::Block* block;
};
static_assert(sizeof(Header) == 16 && sizeof(PointArena::Block) % 16 == 0);

thread_local PointArena::Block* tArena = nullptr;

void release(PointArena::Block* b) noexcept {
    if (b->users.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        b->~Block();
        ::operator delete(b);
    }
}

} // namespace

PointArena::PointArena(std::size_t bytes)
    : block_(new (::operator new(sizeof(Block) + bytes)) Block{{1}, bytes}), outer_(tArena) {
    tArena = block_;
}

PointArena::~PointArena() {
    tArena = outer_;
    release(block_);
}

std::size_t PointArena::room(std::size_t bytes) {
    return sizeof(Header) + (bytes + 15) / 16 * 16;
}

void* PointArena::allocate(std::size_t bytes) {
    Header* h = nullptr;
    if (Block* b = tArena; b && b->size - b->used >= room(bytes)) {
        h = reinterpret_cast<Header*>(b->data() + b->used);
        b->used += room(bytes);
        b->users.fetch_add(1, std::memory_order_relaxed);
        h->block = b;
    } else {
        h = static_cast<Header*>(::operator new(sizeof(Header) + bytes));
        h->block = nullptr;
    }
    return h + 1;
}

void PointArena::deallocate(void* p) noexcept {
    Header* h = static_cast<Header*>(p) - 1;
    if (h->block)
        release(h->block);
    else
        ::operator delete(h);
}

} // namespace pf::ink
