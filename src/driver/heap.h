// Where start-up's memory comes from. The pictures' surfaces, some 35 MB,
// are first written while they decode; on 4 KiB pages the kernel takes a
// fault for every page (on a virtual machine a third of the decoding time),
// on 2 MiB pages one for every 512 of them.
#pragma once

// Makes every thread allocate from the one heap, blocks of up to 32 MiB
// included, grows that heap well ahead and asks the kernel to back its free
// end with huge pages. Call before any thread starts. Where the C library
// or the kernel does not take the advice, allocation goes on as before.
void heap_prefer_huge_pages(void);
