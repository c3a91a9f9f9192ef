#include "core/platform/largememory.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace platform {

void *allocateLarge(std::size_t bytes)
{
#ifdef Q_OS_WIN
    // Committed at once, backed by zeroed pages only as they are written.
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
#if defined(MADV_HUGEPAGE)
    madvise(p, bytes, MADV_HUGEPAGE); // a hint: failure is harmless
#endif
    return p;
#endif
}

void releaseLarge(void *data, std::size_t bytes)
{
    if (!data)
        return;
#ifdef Q_OS_WIN
    Q_UNUSED(bytes);
    VirtualFree(data, 0, MEM_RELEASE);
#else
    munmap(data, bytes);
#endif
}

} // namespace platform
