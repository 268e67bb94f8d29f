// Memory-debugging allocator: guard bytes before and after every block,
// each block recorded with the source position of its allocation.
#pragma once

#include <cstddef>

void* Fortify_malloc_at(size_t size, const char* file, int line);
void Fortify_free_at(void* ptr, const char* file, int line);
// Checks the guards of every live block. Writes one line per damaged block to
// standard error, naming the block's allocation site and the check's site,
// and returns how many damaged blocks it found.
int Fortify_CheckAllMemory_at(const char* file, int line);

#define Fortify_malloc(size) Fortify_malloc_at((size), __FILE__, __LINE__)
#define Fortify_free(ptr) Fortify_free_at((ptr), __FILE__, __LINE__)
#define Fortify_CheckAllMemory() Fortify_CheckAllMemory_at(__FILE__, __LINE__)

namespace fortify {
// Number of live blocks and their total size.
size_t live_blocks();
size_t live_bytes();
// When p points into a live block: the number of bytes from p to the block's
// end. Otherwise (memory that is not ours) SIZE_MAX: unknown.
size_t bytes_after(const void* p);
// Releases every live block (end of a program run). Pointers into them die.
void release_all();
// Makes the next n allocations fail (return null), for testing failure paths;
// n = 0 turns every injected failure off, fail_allocation_number's included.
void fail_next_allocations(int n);
// Makes the allocation number k (1-based, counting from now) fail; k = 0
// cancels it.
void fail_allocation_number(int k);
} // namespace fortify
