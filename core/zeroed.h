// SPDX-License-Identifier: MIT
// Arrays that are zero without being written. A large block is mapped
// fresh from the kernel, whose pages read as zero and take memory only
// once written; so an array allocated at full capacity, as the polygon's
// point arrays and the incremental refresh's levels are, costs only the
// part that is used, and a start that uses a few points touches a page or
// two of each.
//
// For element types whose value-initialised form is all zero bytes (the
// point types): an element made zero where the block was never written
// since it was mapped costs no write. The allocator keeps, for the block
// its vector holds, where the never-written part begins; an element made
// below it (after a shrink, say) is written zero as usual.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace lumask {

template <class T>
class TZeroedAllocator {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    using value_type = T;

    TZeroedAllocator() = default;
    template <class U>
    TZeroedAllocator(const TZeroedAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
        void* p = nullptr;
        if (Mapped(n)) {
            p = mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED) p = nullptr;
        } else {
            p = std::calloc(n, sizeof(T));
        }
        if (!p) throw std::bad_alloc();
        m_fresh = static_cast<T*>(p);
        return m_fresh;
    }
    void deallocate(T* p, size_t n) noexcept {
        if (Mapped(n))
            munmap(p, n * sizeof(T));
        else
            std::free(p);
    }

    void construct(T* p) {
        if (std::less<T*>()(p, m_fresh)) {
            ::new (static_cast<void*>(p)) T();
            return;
        }
        m_fresh = p + 1;  // zero already; the caller may write it from now on
    }
    template <class... Args>
    void construct(T* p, Args&&... args) {
        ::new (static_cast<void*>(p)) T(std::forward<Args>(args)...);
        m_fresh = std::max(m_fresh, p + 1, std::less<T*>());
    }

    // The state belongs to the block: it goes where the block goes.
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;
    friend bool operator==(const TZeroedAllocator&, const TZeroedAllocator&) { return true; }

private:
    // Below this the allocator's own zeroed blocks (calloc) serve.
    static bool Mapped(size_t n) { return n * sizeof(T) >= 64 * 1024; }

    T* m_fresh = nullptr;  // where the last block allocated is still as it came
};

template <class T>
using TZeroedVector = std::vector<T, TZeroedAllocator<T>>;

}  // namespace lumask
