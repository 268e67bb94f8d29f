// Memory-debugging allocator. Each block is laid out as
//   [front guard][user bytes][rear guard]
// and recorded, with its size and allocation site, in a table kept outside
// the block, so that a program that scribbles over its memory cannot damage
// the records themselves.
#include "platform/fortify/fortify.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

constexpr size_t GUARD_SIZE = 16;
constexpr unsigned char FRONT_FILL = 0xA5;
constexpr unsigned char REAR_FILL = 0x5A;

struct Record {
    size_t size;
    const char* file;
    int line;
};

struct Heap {
    std::mutex lock;
    std::map<unsigned char*, Record> blocks; // keyed by the user pointer
    size_t bytes = 0;
    int fail_next = 0;   // this many allocations fail from now on
    int fail_number = 0; // this allocation (1-based, counted down) fails
};

Heap& heap()
{
    static Heap* h = new Heap; // never destroyed: blocks may be freed during exit
    return *h;
}

const char* site(const char* file) { return file ? file : "?"; }

bool guard_intact(const unsigned char* p, unsigned char fill)
{
    for (size_t i = 0; i < GUARD_SIZE; ++i)
        if (p[i] != fill) return false;
    return true;
}

// "front", "rear", "front and rear", or null when the block is intact.
const char* damage(unsigned char* user, const Record& r)
{
    const bool front = guard_intact(user - GUARD_SIZE, FRONT_FILL);
    const bool rear = guard_intact(user + r.size, REAR_FILL);
    if (front && rear) return nullptr;
    if (!front && !rear) return "front and rear guards";
    return front ? "rear guard" : "front guard";
}

void report_damage(unsigned char* user, const Record& r, const char* what, const char* file, int line)
{
    std::fprintf(stderr,
                 "Fortify: %s of the block of %zu bytes at %p allocated at %s:%d overwritten; detected at %s:%d\n",
                 what, r.size, static_cast<void*>(user), site(r.file), r.line, site(file), line);
}

bool should_fail(Heap& h)
{
    if (h.fail_number > 0 && --h.fail_number == 0) return true;
    if (h.fail_next > 0) {
        --h.fail_next;
        return true;
    }
    return false;
}

} // namespace

void* Fortify_malloc_at(size_t size, const char* file, int line)
{
    Heap& h = heap();
    std::lock_guard<std::mutex> g(h.lock);
    if (should_fail(h)) return nullptr;
    if (size > static_cast<size_t>(-1) - 2 * GUARD_SIZE) return nullptr;
    auto* raw = static_cast<unsigned char*>(std::malloc(size + 2 * GUARD_SIZE));
    if (raw == nullptr) return nullptr;
    unsigned char* user = raw + GUARD_SIZE;
    std::memset(raw, FRONT_FILL, GUARD_SIZE);
    // New blocks are zeroed: a block the program never fills completely
    // (a short read) then holds no stale heap contents.
    std::memset(user, 0, size);
    std::memset(user + size, REAR_FILL, GUARD_SIZE);
    h.blocks.emplace(user, Record{size, file, line});
    h.bytes += size;
    return user;
}

void Fortify_free_at(void* ptr, const char* file, int line)
{
    if (ptr == nullptr) return;
    Heap& h = heap();
    std::lock_guard<std::mutex> g(h.lock);
    auto* user = static_cast<unsigned char*>(ptr);
    auto it = h.blocks.find(user);
    if (it == h.blocks.end()) {
        // Not ours, or freed already: leave it alone rather than corrupt the heap.
        std::fprintf(stderr, "Fortify: free of %p, which is not an allocated block, at %s:%d\n", ptr, site(file), line);
        return;
    }
    if (const char* what = damage(user, it->second)) report_damage(user, it->second, what, file, line);
    h.bytes -= it->second.size;
    h.blocks.erase(it);
    std::free(user - GUARD_SIZE);
}

int Fortify_CheckAllMemory_at(const char* file, int line)
{
    Heap& h = heap();
    std::lock_guard<std::mutex> g(h.lock);
    int damaged = 0;
    for (auto& [user, rec] : h.blocks) {
        if (const char* what = damage(user, rec)) {
            report_damage(user, rec, what, file, line);
            ++damaged;
        }
    }
    return damaged;
}

namespace fortify {

size_t live_blocks()
{
    Heap& h = heap();
    std::lock_guard<std::mutex> g(h.lock);
    return h.blocks.size();
}

size_t live_bytes()
{
    Heap& h = heap();
    std::lock_guard<std::mutex> g(h.lock);
    return h.bytes;
}

size_t bytes_after(const void* p)
{
    Heap& h = heap();
    std::lock_guard<std::mutex> g(h.lock);
    auto* q = static_cast<unsigned char*>(const_cast<void*>(p));
    auto it = h.blocks.upper_bound(q); // the first block starting after p
    if (it == h.blocks.begin()) return static_cast<size_t>(-1);
    --it;
    const auto offset = static_cast<size_t>(q - it->first);
    if (offset >= it->second.size) return static_cast<size_t>(-1);
    return it->second.size - offset;
}

void release_all()
{
    Heap& h = heap();
    std::lock_guard<std::mutex> g(h.lock);
    for (auto& [user, rec] : h.blocks) std::free(user - GUARD_SIZE);
    h.blocks.clear();
    h.bytes = 0;
}

void fail_next_allocations(int n)
{
    Heap& h = heap();
    std::lock_guard<std::mutex> g(h.lock);
    h.fail_next = n > 0 ? n : 0;
    if (n <= 0) h.fail_number = 0;
}

void fail_allocation_number(int k)
{
    Heap& h = heap();
    std::lock_guard<std::mutex> g(h.lock);
    h.fail_number = k > 0 ? k : 0;
}

} // namespace fortify
