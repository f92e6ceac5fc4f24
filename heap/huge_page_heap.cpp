// The heap of a program that holds boxes: jemalloc, with transparent huge
// pages.
//
// A box is held in memory whole: a ledger of a million sales keeps about half
// a gigabyte in small heap blocks, and reopening it touches each of their
// pages for the first time. Backed by 4 KiB pages that is one page fault per
// 4 KiB, and page faults are dear (on the VMs that build this project about
// 11 µs each, so 1.4 s for a million sales); backed by huge pages it is one
// fault per 2 MiB. glibc's malloc takes huge pages only when told so through
// the environment before the program starts, which would mean starting every
// program twice. jemalloc reads its settings from this variable, which the
// program defines and the library looks up when it starts.
//
// Linked into a program by the CMake target `quilvo_heap`, and only where
// jemalloc replaces malloc (see cmake/HugePageHeap.cmake).

#include <jemalloc/jemalloc.h>

// "thp:always": every extent of the heap is advised to use huge pages, also
// where the system gives them only on advice (Debian's default).
// "metadata_thp:auto": jemalloc's own bookkeeping joins them once it has
// grown past a few pages.
// "muzzy_decay_ms:-1": memory the program no longer uses goes back to the
// system lazily (MADV_FREE), which takes it only when it runs short, instead
// of being unmapped. Unmapped, it would have to be faulted in again, and
// split huge pages with it, the next time the program grows, as when a box
// is reopened after a restore.
// "narenas:1": one arena for every thread (each keeps its own cache of
// blocks in front of it). A big box file is decoded on several threads; with
// an arena of their own, a box reopened in a running program (after a
// restore) would fault in fresh pages on those threads while the memory the
// closed box freed lies unused in the first thread's arena.
const char* malloc_conf = "thp:always,metadata_thp:auto,muzzy_decay_ms:-1,narenas:1";
