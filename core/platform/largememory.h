#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <vector>

// Room for the large tables built once and kept (the register's rings and
// places, a large category's indexes), taken from the system directly
// rather than from the C library's heap. Given back whole the moment it is
// freed, whatever the heap's thresholds (the program keeps freed heap
// memory for its printing), so that the working room of a build does not
// stay in the process once the build is done; asked for in large pages
// where the system has them (one page fault for 2 MiB written instead of
// one for 4 KiB). Untouched room costs no memory on either system.
namespace platform {

// The size from which room is taken from the system (smaller blocks come
// from the heap as any other).
inline constexpr std::size_t kLargeBlock = std::size_t(1) << 20;

// Fresh room of bytes (at least kLargeBlock), zeroed; null when the system
// has none.
void *allocateLarge(std::size_t bytes);
// Gives back room of allocateLarge(bytes).
void releaseLarge(void *data, std::size_t bytes);

} // namespace platform

// An allocator for std::vector over platform::allocateLarge: blocks of
// kLargeBlock and more from the system, smaller ones from the heap.
template <typename T>
struct LargeAllocator {
    using value_type = T;

    LargeAllocator() noexcept = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < platform::kLargeBlock)
            return static_cast<T *>(::operator new(bytes, std::align_val_t(alignof(T))));
        void *p = platform::allocateLarge(bytes);
        if (!p)
            throw std::bad_alloc();
        return static_cast<T *>(p);
    }

    void deallocate(T *p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < platform::kLargeBlock)
            ::operator delete(p, std::align_val_t(alignof(T)));
        else
            platform::releaseLarge(p, bytes);
    }

    template <typename U>
    bool operator==(const LargeAllocator<U> &) const noexcept
    {
        return true;
    }
};

// A vector whose large storage is taken and given back as above.
template <typename T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

// Empties v and gives its room back. (Assigning {} to a vector does not:
// it picks the assignment from an empty list, which keeps the capacity.)
template <typename V>
void freeRoom(V &v) noexcept
{
    V().swap(v);
}
