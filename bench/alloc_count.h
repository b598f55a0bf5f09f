// SPDX-License-Identifier: MIT
// Counts the heap allocations of the calling thread: the benchmark executable
// replaces malloc and its relatives (which operator new and Qt both use) with
// forwarders to glibc's allocator that bump a per-thread counter.
#pragma once

#include <cstdint>

namespace lumask::bench {

// Allocation calls (malloc, calloc, realloc, memalign and friends) made by
// this thread since it started.
uint64_t ThreadAllocations();

}  // namespace lumask::bench
