// Where start-up's memory comes from. The pictures' surfaces, some 35 MB,
// are first written while they decode; on 4 KiB pages the kernel takes a
// fault for every page, on 2 MiB pages one for every 512 of them. Measured
// with kivurel_bench --startup-only on a two-core virtual machine (15 runs,
// start-up with and without this heap in the same run): start-up to the
// first flip 0.19 s -> 0.12 s, decoding every picture on one core
// 0.27 s -> 0.18 s.
#pragma once

// Whether this process can have the heap below: the C library is glibc,
// not a sanitizer's allocator, and the kernel gives huge pages on advice
// (transparent huge pages not "never").
bool heap_huge_pages_available(void);

// Start-up's heap: every thread allocates from the one heap, blocks of up
// to 32 MiB included, the heap grows well ahead and the kernel is asked to
// back its free end with huge pages. Call before any thread starts. Where
// heap_huge_pages_available is false, or heap_huge_pages_wanted is cleared,
// it does nothing: the allocator keeps its own settings. The settings stay
// for the whole run: any mallopt turns off glibc's own rising thresholds,
// and its first ones (128 KiB) would then trim the heap and map large
// blocks afresh on every frame: the buffer the display takes for each flip
// cost 7 ms a frame in page faults.
void heap_prefer_huge_pages(void);

extern bool heap_huge_pages_wanted;  // true; the benchmark clears it to time start-up without
