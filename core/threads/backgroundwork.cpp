/*
 * Keeps a per-thread flag, set by run() around each piece of work, so that Lending gives up a pool
 * place only on a thread that holds one.
 */
#include "core/threads/backgroundwork.h"

namespace background {

namespace {
thread_local bool t_poolThread = false;
} // namespace

QThreadPool &pool()
{
    return *QThreadPool::globalInstance();
}

int threads()
{
    return std::max(1, pool().maxThreadCount());
}

namespace detail {

void markPoolThread(bool on)
{
    t_poolThread = on;
}

} // namespace detail

Lending::Lending()
{
    if (t_poolThread) {
        pool().releaseThread();
        m_released = true;
    }
}

Lending::~Lending()
{
    if (m_released)
        pool().reserveThread();
}

} // namespace background
