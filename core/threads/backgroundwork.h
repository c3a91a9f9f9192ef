#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

// The program's background work runs on one pool of threads, Qt's global
// one, sized to the machine's cores: the register's readings, the open
// rows' index, the palmarès' categories and pages, the cache's checks. No
// piece of it makes a thread of its own (the journal's keeper, which waits
// on its queue for as long as a category is open, keeps its own thread so
// that it never holds one of the pool).
//
// A piece of work may wait for others (the palmarès waits for its pages):
// a thread of the pool that waits gives its place to another meanwhile
// (QThreadPool::releaseThread), so that work waiting on work never holds
// the pool up, even with one core.
namespace background {

// The pool every piece of background work runs on.
QThreadPool &pool();

// How many pieces of work the pool runs at once (at least 1).
int threads();

// While it lives, a thread of the pool that is going to wait on other
// pieces of work (a condition they fulfil) lends its place to them, so that
// they start even when every thread of the pool is taken. On a thread that
// is not the pool's it does nothing.
class Lending
{
public:
    Lending();
    ~Lending();
    Lending(const Lending &) = delete;
    Lending &operator=(const Lending &) = delete;

private:
    bool m_released = false;
};

namespace detail {
void markPoolThread(bool on);
} // namespace detail

// Runs fn() on the pool; the future holds its result, or the exception it
// threw (given again by result()).
template <typename F>
auto run(F fn) -> QFuture<std::invoke_result_t<F>>
{
    using T = std::invoke_result_t<F>;
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    pool().start([promise, fn = std::move(fn)]() mutable {
        detail::markPoolThread(true);
        try {
            if constexpr (std::is_void_v<T>)
                fn();
            else
                promise->addResult(fn());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        detail::markPoolThread(false);
        promise->finish();
    });
    return future;
}

// The result of a piece of work, once it is done: waits for it.
template <typename T>
T result(QFuture<T> future)
{
    {
        Lending waiting;
        future.waitForFinished(); // gives the work's exception again, if any
    }
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

// A piece of work that borrows the caller's data (references to its
// locals): it is waited for at the latest when the Task goes out of scope,
// also when an exception leaves that scope, as std::async's future is.
template <typename T>
class Task
{
public:
    explicit Task(QFuture<T> future)
        : m_future(std::move(future))
    {
    }
    Task(Task &&other) noexcept
        : m_future(other.m_future)
        , m_owned(std::exchange(other.m_owned, false))
    {
    }
    Task &operator=(Task &&) = delete;
    Task(const Task &) = delete;
    Task &operator=(const Task &) = delete;
    ~Task()
    {
        if (!m_owned)
            return;
        Lending waiting;
        try {
            m_future.waitForFinished();
        } catch (...) {
            // Its exception was the result nobody asked for.
        }
    }

    // Waits for the work; its result, or its exception again.
    T get() { return background::result(m_future); }

private:
    QFuture<T> m_future;
    bool m_owned = true;
};

// Runs fn() on the pool as a Task of the calling scope.
template <typename F>
Task<std::invoke_result_t<F>> start(F fn)
{
    return Task<std::invoke_result_t<F>>(run(std::move(fn)));
}

} // namespace background
