// SPDX-License-Identifier: MIT
#include "alloc_count.h"

#include <cerrno>
#include <cstddef>

// glibc's own entry points. An executable that defines malloc, free, calloc
// and realloc interposes them for every shared library too (Qt, libstdc++),
// which is what makes the count complete; forwarding to the __libc_ names
// keeps one allocator behind every pointer, so memory obtained through any
// route can be freed through any other.
extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* p);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {
// Initial-exec TLS of the executable itself: no allocation to reach it.
thread_local uint64_t t_allocations = 0;
}  // namespace

namespace lumask::bench {
uint64_t ThreadAllocations() { return t_allocations; }
}  // namespace lumask::bench

// A sanitizer brings its own allocator and interposes these names itself;
// under one the counts stay 0.
#ifndef LUMASK_NO_ALLOCATION_COUNT
extern "C" {

void* malloc(size_t size) {
    ++t_allocations;
    return __libc_malloc(size);
}

void free(void* p) { __libc_free(p); }

void* calloc(size_t n, size_t size) {
    ++t_allocations;
    return __libc_calloc(n, size);
}

void* realloc(void* p, size_t size) {
    ++t_allocations;
    return __libc_realloc(p, size);
}

void* memalign(size_t alignment, size_t size) {
    ++t_allocations;
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    ++t_allocations;
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    ++t_allocations;
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}

}  // extern "C"
#endif
