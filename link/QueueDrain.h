#pragma once

#include <algorithm>
#include <climits>

#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>

// The one protocol of the worker threads that empty a locked queue: push() from the producers,
// serve() as the worker's whole run(), stop() or finish() from its owner.
// `active` is true from the push that starts a worker until that worker has seen the queue
// empty under the queue mutex, so an item queued while a pass is ending is never left
// waiting: either the worker still finds it, or the push starts a new pass.
struct QueueDrain
{
    // How long a link worker that has emptied its queue waits for the next item before its
    // thread ends: a running stream, even the magnetometer alone at its slowest rate (0.625 Hz),
    // keeps it alive and costs no thread starts. A waiting thread costs nothing.
    static constexpr int quiet_spell_ms = 5000;

    // How a worker spends the time between two passes.
    struct Pace
    {
        // With the queue empty this long, the thread ends.
        int quiet_ms = quiet_spell_ms;
        // After each pass the worker lets items gather this long before it looks again, so
        // that a steady stream costs one wake-up per spell instead of one per item. The first
        // item after an idle time is taken at once; no item waits longer than this (plus the
        // pass in progress).
        int gather_ms = 0;
        // Woken from its sleep by an item, the worker lets the items that follow it gather
        // this long before it takes them, so that a burst costs one wake-up instead of one per
        // item. The worker takes what came during a pass at once.
        int burst_ms = 0;
    };

    // How a worker that has emptied its queue sleeps until the next item. Only an item that
    // finds the worker asleep wakes it, with one futex call on either side: a burst of items
    // queued while the worker is waking, busy or gathering costs no call at all. (A condition
    // variable signals under a mutex of its own, which the woken thread then sleeps on again.)
    // A token handed over just as a sleep ends stays in the semaphore and only makes the next
    // sleep return at once, to look again.
    struct Wake
    {
        QSemaphore token;
        bool asleep = false;     // waiting for items; guarded by the queue mutex
        bool gathering = false;  // in the pause after a pass; guarded by the queue mutex

        // With the queue mutex held: true when the caller must hand the worker a token (after
        // unlocking), for it sleeps and nobody else has woken it yet. A gathering worker is
        // woken only to stop.
        bool claim(bool to_stop = false)
        {
            if (!asleep && !(to_stop && gathering))
                return false;
            asleep = false;
            gathering = false;
            return true;
        }
    };

    // Appends under the mutex; starts the worker when no pass is active, and otherwise wakes
    // it if it sleeps on `more`.
    template <typename T>
    static void push(QThread* worker, QMutex& queue_mutex, QList<T>& queue, bool& active, const T& item,
                     Wake* more = nullptr)
    {
        push_with(worker, queue_mutex, active, more, [&] { queue.append(item); });
    }

    // push() for several items at once, in order, under one lock.
    template <typename T, typename Items>
    static void push_all(QThread* worker, QMutex& queue_mutex, QList<T>& queue, bool& active, const Items& items,
                         Wake* more = nullptr)
    {
        push_with(worker, queue_mutex, active, more, [&] {
            for (const auto& item : items)
                queue.append(item);
        });
    }

    // push() for a queue that `append` fills in its own way, under the queue mutex.
    template <typename Append>
    static void push_with(QThread* worker, QMutex& queue_mutex, bool& active, Wake* more, Append append)
    {
        bool start_needed = false;
        bool wake_needed = false;
        {
            QMutexLocker lock(&queue_mutex);
            append();
            start_needed = !active;
            active = true;
            wake_needed = more && more->claim();
        }
        if (start_needed)
            restart(worker);
        else if (wake_needed)
            more->token.release();
    }

    // Moves everything queued into `out`; false (and the pass ends) when nothing is left.
    // For a worker that ends as soon as its queue is empty and needs no wake-up.
    template <typename T>
    static bool take(QMutex& queue_mutex, QList<T>& queue, bool& active, QList<T>& out)
    {
        QMutexLocker lock(&queue_mutex);
        if (queue.isEmpty()) {
            active = false;
            return false;
        }
        out.swap(queue);
        queue.clear();
        return true;
    }

    // A worker's whole run(): each pass takes `pass_mutex`, then everything queued in one
    // move, and hands each item to `handle`, oldest first. Between passes the worker holds
    // only the queue mutex, and its thread ends once the queue has stayed empty for `quiet_ms`,
    // or at once when the thread is asked to stop (see stop()), also between two items. The
    // pass mutex is taken before the queue is, so whoever holds it keeps the worker from
    // taking anything.
    template <typename T, typename Handle>
    static void serve(QThread* worker, QMutex& pass_mutex, QMutex& queue_mutex, QList<T>& queue, bool& active,
                      Wake& more, int quiet_ms, Handle handle)
    {
        serve(worker, pass_mutex, queue_mutex, queue, active, more, Pace{quiet_ms, 0}, handle);
    }

    template <typename T, typename Handle>
    static void serve(QThread* worker, QMutex& pass_mutex, QMutex& queue_mutex, QList<T>& queue, bool& active,
                      Wake& more, Pace pace, Handle handle)
    {
        serve_passes(worker, pass_mutex, queue_mutex, queue, active, more, pace, [&](QList<T>& items) {
            for (T& item : items) {
                if (worker->isInterruptionRequested())
                    return false;
                handle(item);
            }
            return true;
        });
    }

    // serve() for a worker that handles each pass's items as a whole: `handle_pass` gets them
    // all, oldest first, and returns false to end the thread at once.
    template <typename T, typename HandlePass>
    static void serve_passes(QThread* worker, QMutex& pass_mutex, QMutex& queue_mutex, QList<T>& queue,
                             bool& active, Wake& more, Pace pace, HandlePass handle_pass)
    {
        QList<T> pending;
        for (;;) {
            {
                QMutexLocker pass_lock(&pass_mutex);
                {
                    QMutexLocker lock(&queue_mutex);
                    pending.swap(queue);
                }
                if (!handle_pass(pending)) {
                    QMutexLocker lock(&queue_mutex);
                    active = false;
                    return;
                }
                pending.clear();
            }
            QMutexLocker lock(&queue_mutex);
            if (pace.gather_ms > 0)
                gather(lock, more, pace.gather_ms, worker);
            const bool slept = sleep_for_items(lock, queue, more, pace.quiet_ms, worker);
            if (queue.isEmpty() || worker->isInterruptionRequested()) {
                active = false;
                return;
            }
            if (slept && pace.burst_ms > 0)
                gather(lock, more, pace.burst_ms, worker);
        }
    }

    // For an owner that is done with the worker: asks it to end (a pass in progress ends as
    // its handler decides, a sleeping or gathering worker at once) and waits for the thread
    // to return. What is still queued stays there. Never terminate(): a thread killed inside
    // a receiver can leave a mutex locked.
    template <typename T>
    static void finish(QThread* worker, QMutex& queue_mutex, QList<T>& queue, Wake& more)
    {
        end(worker, queue_mutex, queue, more, false);
    }

    // For a destructor: finish(), dropping what is queued.
    template <typename T>
    static void stop(QThread* worker, QMutex& queue_mutex, QList<T>& queue, Wake& more)
    {
        end(worker, queue_mutex, queue, more, true);
    }

    // A pass that has just declared itself done may still be returning from run():
    // wait for that before starting the next one (QThread::start ignores a running thread).
    static void restart(QThread* worker)
    {
        worker->wait();
        worker->start(QThread::InheritPriority);
    }

private:
    template <typename T>
    static void end(QThread* worker, QMutex& queue_mutex, QList<T>& queue, Wake& more, bool drop)
    {
        bool wake_needed = false;
        {
            // Asked under the queue mutex, so a worker about to sleep sees it before it sleeps.
            QMutexLocker lock(&queue_mutex);
            if (drop)
                queue.clear();
            worker->requestInterruption();
            wake_needed = more.claim(true);
        }
        if (wake_needed)
            more.token.release();
        worker->wait();
    }

    // Milliseconds to a deadline, rounded up, so that a sleep never ends just short of the
    // deadline and spins.
    static int ms_left(const QDeadlineTimer& deadline)
    {
        const qint64 left_ns = deadline.remainingTimeNSecs();
        return int(std::min<qint64>((left_ns + 999999) / 1000000, INT_MAX));
    }

    // With the queue mutex held (by `lock`): sleeps `wait_ms` whatever is queued meanwhile,
    // unless the worker is asked to stop.
    static void gather(QMutexLocker<QMutex>& lock, Wake& more, int wait_ms, QThread* worker)
    {
        const QDeadlineTimer deadline(wait_ms, Qt::PreciseTimer);
        while (!worker->isInterruptionRequested() && !deadline.hasExpired()) {
            more.gathering = true;
            lock.unlock();
            more.token.tryAcquire(1, ms_left(deadline));
            lock.relock();
            more.gathering = false;
        }
    }

    // With the queue mutex held (by `lock`): sleeps until something is queued, the worker is
    // asked to stop, or `wait_ms` have passed. True when it had to sleep.
    template <typename T>
    static bool sleep_for_items(QMutexLocker<QMutex>& lock, const QList<T>& queue, Wake& more, int wait_ms,
                                QThread* worker)
    {
        const QDeadlineTimer deadline(wait_ms);
        bool slept = false;
        while (queue.isEmpty() && !worker->isInterruptionRequested() && !deadline.hasExpired()) {
            slept = true;
            more.asleep = true;
            lock.unlock();
            more.token.tryAcquire(1, ms_left(deadline));
            lock.relock();
            more.asleep = false;
        }
        return slept;
    }
};
