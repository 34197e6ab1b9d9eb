#include "driver/heap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

static const int HEAP_AHEAD = 64 << 20;         // more than every picture together
static const int LARGEST_FROM_HEAP = 32 << 20;  // the C library's ceiling
static const uintptr_t HUGE_PAGE = 2u << 20;

void heap_prefer_huge_pages(void)
{
    // Threads would each get an arena, and big blocks a mapping, of their
    // own: memory nobody advised.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, LARGEST_FROM_HEAP);
    mallopt(M_TOP_PAD, HEAP_AHEAD);
    // A block bigger than the heap's free end can hold grows the heap; freed,
    // it leaves the free end reaching from where it began to the new break.
    uintptr_t before = (uintptr_t)sbrk(0);
    void *volatile probe = malloc(LARGEST_FROM_HEAP - HUGE_PAGE);  // volatile: kept
    if (!probe || before == (uintptr_t)-1)
        return;
    uintptr_t free_end = std::min(before, (uintptr_t)probe);
    free(probe);
    // From the start of the huge page the free end begins in: that one
    // holds used pages already and stays on small ones, but the advice
    // then covers every block the free end will give out.
    uintptr_t after = (uintptr_t)sbrk(0);
    uintptr_t from = free_end & ~(HUGE_PAGE - 1);
    if (after > from)
        madvise((void *)from, after - from, MADV_HUGEPAGE);
}
