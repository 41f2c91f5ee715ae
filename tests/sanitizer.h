// Which sanitizer a test program is built with, under either compiler: GCC
// names them with __SANITIZE_*__ macros, clang only answers __has_feature.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define ORX_SANITIZE_THREAD 1
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ORX_SANITIZE_ADDRESS 1
#endif
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORX_SANITIZE_THREAD 1
#endif
#if __has_feature(address_sanitizer)
#define ORX_SANITIZE_ADDRESS 1
#endif
#if __has_feature(memory_sanitizer)
#define ORX_SANITIZE_MEMORY 1
#endif
#endif

// Address, thread and memory sanitizers bring their own allocator: a test
// must not wrap the C library's then.
#if defined(ORX_SANITIZE_THREAD) || defined(ORX_SANITIZE_ADDRESS) || defined(ORX_SANITIZE_MEMORY)
#define ORX_SANITIZER_ALLOCATOR 1
#endif

#include <cstddef>

#if defined(ORX_SANITIZER_ALLOCATOR)
// Every sanitizer runtime with its own allocator has it; GCC ships no header
// that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
// The address sanitizer's runtime has it, the thread sanitizer's not.
extern "C" __attribute__((weak)) void __sanitizer_purge_allocator();
#endif

// Under a sanitizer's allocator the resident size says little about what a
// program keeps: freed blocks wait in a quarantine and shadow memory comes on
// top. A check that memory stays flat reads there the bytes allocated and not
// yet freed (in KiB); without such an allocator this is -1 and the resident
// size is the figure.
inline long long sanitizer_heap_kib()
{
#if defined(ORX_SANITIZER_ALLOCATOR)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    return -1;
#endif
}

// The address sanitizer does not reuse a freed block at once: it waits in a
// quarantine of 256 MB, and the free that overfills it returns the oldest
// tenth in one go (unmapping large blocks, with the machine's other
// processors told to drop the mappings), which can take a hundred
// milliseconds and more on a busy machine. A test that judges handlers of
// the program against each other settles what its own set-up freed before
// each measured stretch, so that a handler pays for what the program freed,
// not for the blocks the test's set-up left in the quarantine. Nothing
// without such a runtime.
inline void settle_allocator()
{
#if defined(ORX_SANITIZER_ALLOCATOR)
    if (__sanitizer_purge_allocator != nullptr)
        __sanitizer_purge_allocator();
#endif
}
