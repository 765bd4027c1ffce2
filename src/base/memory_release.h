#pragma once
// Memory that large requests and documents used goes back to the operating
// system soon after they end. glibc keeps freed memory in its arenas for
// reuse, so after a burst of 10 MB bodies the process would stay at its
// peak size for good; these two calls prevent that.
namespace korvel::memory {

// At start-up: allocations of 1 MiB and more always get their own mapping,
// returned at once when freed. (glibc otherwise raises that threshold to
// the largest block freed so far, which moves the next large bodies into
// the arenas, where they stay.)
void configure_allocator();

// Work that allocated a lot (a large body or answer) has finished: shortly
// after, the arenas' free memory is handed back (malloc_trim), at most
// once per half second whatever the number of such requests.
void note_large_work();

// The size from which a request or answer counts as large.
inline constexpr unsigned long kLargeBytes = 1ul << 20;

}  // namespace korvel::memory
