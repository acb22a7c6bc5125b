#include "platform/format/PointArena.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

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
static_assert(PointArena::room(1) == sizeof(Header) + 16);

thread_local PointArena* tArena = nullptr;

// Full-size blocks let go of, kept for the next arenas up to a few megabytes: the heap would
// give their pages back to the system, and every page of the next block would be faulted in
// afresh when the next note is read.
class BlockPool {
public:
    static constexpr std::size_t kMostKept = 64;
    BlockPool() { kept_.reserve(kMostKept); } // so that keeping one never allocates
    PointArena::Block* take() {
        const std::lock_guard lock(mutex_);
        if (kept_.empty())
            return nullptr;
        PointArena::Block* b = kept_.back();
        kept_.pop_back();
        return b;
    }
    bool keep(PointArena::Block* b) {
        const std::lock_guard lock(mutex_);
        if (kept_.size() >= kMostKept)
            return false;
        kept_.push_back(b);
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<PointArena::Block*> kept_;
};

// Never destroyed, so that lists let go of while the program exits still find it.
BlockPool& pool() {
    static auto* instance = new BlockPool;
    return *instance;
}

void release(PointArena::Block* b) noexcept {
    if (b->users.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        const bool kept = b->size == PointArena::kMostBlockBytes && pool().keep(b);
        if (!kept) {
            b->~Block();
            ::operator delete(b);
        }
    }
}

} // namespace

PointArena::PointArena(std::size_t bytes) : planned_(bytes), outer_(tArena) {
    tArena = this;
}

PointArena::~PointArena() {
    tArena = outer_;
    if (block_)
        release(block_);
}

// A new block for what is planned still (what the last one had left included), when that
// holds `need` bytes; the last block goes with the lists carved from it.
bool PointArena::open(std::size_t need) {
    if (need > kMostBlockBytes || need > planned_)
        return false;
    if (block_) {
        planned_ += block_->size - block_->used;
        release(block_);
    }
    const std::size_t size = std::min(planned_, kMostBlockBytes);
    planned_ -= size;
    Block* kept = size == kMostBlockBytes ? pool().take() : nullptr;
    block_ = kept ? new (kept) Block{{1}, size}
                  : new (::operator new(sizeof(Block) + size)) Block{{1}, size};
    return true;
}

void* PointArena::allocate(std::size_t bytes) {
    Header* h = nullptr;
    const std::size_t need = room(bytes);
    PointArena* a = tArena;
    if (a && ((a->block_ && a->block_->size - a->block_->used >= need) || a->open(need))) {
        Block* b = a->block_;
        h = reinterpret_cast<Header*>(b->data() + b->used);
        b->used += need;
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
