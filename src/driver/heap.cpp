#include "driver/heap.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

// A sanitizer brings an allocator of its own, which mallopt does not reach.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HEAP_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define HEAP_SANITIZED 1
#endif
#endif

bool heap_huge_pages_wanted = true;

#if defined(__GLIBC__) && !defined(HEAP_SANITIZED)
static const int HEAP_AHEAD = 64 << 20;             // bytes: more than every picture together
static const int LARGEST_FROM_HEAP = 32 << 20;      // bytes: the C library's ceiling
static const uintptr_t HUGE_PAGE = 2u << 20;        // bytes
static const char *const HUGE_PAGE_SETTING = "/sys/kernel/mm/transparent_hugepage/enabled";

bool heap_huge_pages_available(void)
{
    char setting[128] = "";
    FILE *file = fopen(HUGE_PAGE_SETTING, "r");
    if (!file)
        return false;
    bool read = fgets(setting, sizeof setting, file) != nullptr;
    fclose(file);
    return read && strstr(setting, "[never]") == nullptr;
}

// The heap's first page: where the [heap] mapping begins (0 when unknown).
static uintptr_t heap_first_page(void)
{
    FILE *maps = fopen("/proc/self/maps", "r");
    if (!maps)
        return 0;
    char line[512];
    unsigned long start = 0, end = 0;
    uintptr_t first = 0;
    while (fgets(line, sizeof line, maps))
        if (strstr(line, "[heap]") && sscanf(line, "%lx-%lx", &start, &end) == 2) {
            first = start;
            break;
        }
    fclose(maps);
    return first;
}

void heap_prefer_huge_pages(void)
{
    if (!heap_huge_pages_wanted || !heap_huge_pages_available())
        return;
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
    // From the start of the huge page the free end begins in, so that the
    // advice covers every block the free end will give out, but never below
    // the heap's first page: what lies there is not the heap's.
    uintptr_t after = (uintptr_t)sbrk(0);
    uintptr_t first = heap_first_page();
    if (first == 0)  // unknown: from the page the free end begins in
        first = free_end & ~(uintptr_t)(sysconf(_SC_PAGESIZE) - 1);
    uintptr_t from = std::max(free_end & ~(HUGE_PAGE - 1), first);
    if (after > from)
        madvise((void *)from, after - from, MADV_HUGEPAGE);
}

#else
bool heap_huge_pages_available(void)
{
    return false;
}

void heap_prefer_huge_pages(void)
{
}
#endif
