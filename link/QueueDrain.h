#pragma once

#include <algorithm>
#include <climits>

#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>
#include <QWaitCondition>

// The start/drain handshake shared by the worker threads that empty a locked queue.
// `active` is true from the enqueue that starts a worker until that worker has seen the
// queue empty under the queue mutex, so an item queued while a pass is ending is never
// left waiting: either the worker still finds it, or the enqueue starts a new pass.
struct QueueDrain
{
    // How long a link worker that has emptied its queue waits for the next item before its
    // thread ends: a running stream, even the magnetometer alone at its slowest rate (0.625 Hz),
    // keeps it alive and costs no thread starts. A waiting thread costs nothing.
    static constexpr int quiet_spell_ms = 5000;

    // How a link worker that has emptied its queue sleeps until the next item. Only an item
    // that finds the worker asleep wakes it, with one futex call on either side: a burst of
    // items queued while the worker is waking, or busy, costs no call at all. (A condition
    // variable signals under a mutex of its own, which the woken thread then sleeps on again.)
    struct Wake
    {
        QSemaphore token;
        bool asleep = false;  // guarded by the queue mutex

        // With the queue mutex held: true when the caller must hand the worker a token (after
        // unlocking), for it sleeps and nobody else has woken it yet.
        bool claim()
        {
            if (!asleep)
                return false;
            asleep = false;
            return true;
        }
    };

    // Appends under the mutex; starts the worker when no pass is active, and otherwise wakes
    // it if it waits on `more`.
    template <typename T>
    static void push(QThread* worker, QMutex& queue_mutex, QList<T>& queue, bool& active, const T& item,
                     Wake* more = nullptr)
    {
        bool start_needed = false;
        bool wake_needed = false;
        {
            QMutexLocker lock(&queue_mutex);
            queue.append(item);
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
    template <typename T>
    static bool take(QMutex& queue_mutex, QList<T>& queue, bool& active, QList<T>& out)
    {
        QMutexLocker lock(&queue_mutex);
        return take_locked(queue, active, out);
    }

    // As take(), but an empty queue ends the pass only after `linger_ms` without new items, so
    // that a steady stream is served by one pass instead of a thread start per item. Producers
    // wake `more` after push(); `stop`, set under the mutex before waking, ends the wait at once.
    template <typename T>
    static bool take_or_linger(QMutex& queue_mutex, QList<T>& queue, bool& active, QList<T>& out,
                               QWaitCondition& more, int linger_ms, const bool& stop)
    {
        QMutexLocker lock(&queue_mutex);
        wait_for_items(queue_mutex, queue, more, linger_ms, [&stop] { return stop; });
        return take_locked(queue, active, out);
    }

    // take() with the queue mutex held.
    template <typename T>
    static bool take_locked(QList<T>& queue, bool& active, QList<T>& out)
    {
        if (queue.isEmpty()) {
            active = false;
            return false;
        }
        out.swap(queue);
        queue.clear();
        return true;
    }

    // A link worker's whole run(): each pass takes the run mutex, then everything queued in
    // one move, and hands each item to `handle`, oldest first. Between passes the worker waits
    // on `more` with only the queue mutex held, and its thread ends once the queue has stayed
    // empty for `quiet_ms`, or at once when the thread is asked to stop (see stop()), also
    // between two items. The run mutex is taken before the queue is, so whoever holds it keeps
    // the worker from taking anything.
    template <typename T, typename Handle>
    static void serve(QThread* worker, QMutex& run_mutex, QMutex& queue_mutex, QList<T>& queue, bool& active,
                      Wake& more, int quiet_ms, Handle handle)
    {
        QList<T> pending;
        for (;;) {
            {
                QMutexLocker run_lock(&run_mutex);
                {
                    QMutexLocker lock(&queue_mutex);
                    pending.swap(queue);
                }
                for (T& item : pending) {
                    if (worker->isInterruptionRequested()) {
                        end_pass(queue_mutex, active);
                        return;
                    }
                    handle(item);
                }
                pending.clear();
            }
            QMutexLocker lock(&queue_mutex);
            sleep_for_items(lock, queue, more, quiet_ms, worker);
            if (queue.isEmpty() || worker->isInterruptionRequested()) {
                active = false;
                return;
            }
        }
    }

    // For a destructor: drops what is queued, asks the worker to stop (a pass in progress
    // stops between items, a waiting one at once) and waits for the thread to return. Never
    // terminate(): a thread killed inside a receiver can leave a mutex locked.
    template <typename T>
    static void stop(QThread* worker, QMutex& queue_mutex, QList<T>& queue, Wake& more)
    {
        bool wake_needed = false;
        {
            // Asked under the queue mutex, so a worker about to sleep sees it before it sleeps.
            QMutexLocker lock(&queue_mutex);
            queue.clear();
            worker->requestInterruption();
            wake_needed = more.claim();
        }
        if (wake_needed)
            more.token.release();
        worker->wait();
    }

    // A pass that has just declared itself done may still be returning from run():
    // wait for that before starting the next one (QThread::start ignores a running thread).
    static void restart(QThread* worker)
    {
        worker->wait();
        worker->start(QThread::InheritPriority);
    }

private:
    // With the queue mutex held: waits until something is queued, `stopped()` holds, or
    // `wait_ms` have passed.
    template <typename T, typename Stopped>
    static void wait_for_items(QMutex& queue_mutex, const QList<T>& queue, QWaitCondition& more, int wait_ms,
                               Stopped stopped)
    {
        const QDeadlineTimer deadline(wait_ms);
        while (queue.isEmpty() && !stopped() && !deadline.hasExpired())
            more.wait(&queue_mutex, deadline);
    }

    // With the queue mutex held (by `lock`): sleeps until something is queued, the worker is
    // asked to stop, or `wait_ms` have passed. A token handed over just after a time-out stays
    // in the semaphore and only makes the next sleep return at once, to look again.
    template <typename T>
    static void sleep_for_items(QMutexLocker<QMutex>& lock, const QList<T>& queue, Wake& more, int wait_ms,
                                QThread* worker)
    {
        const QDeadlineTimer deadline(wait_ms);
        while (queue.isEmpty() && !worker->isInterruptionRequested() && !deadline.hasExpired()) {
            more.asleep = true;
            lock.unlock();
            // Rounded up, so that the sleep never ends just short of the deadline and spins.
            const qint64 left_ns = deadline.remainingTimeNSecs();
            more.token.tryAcquire(1, int(std::min<qint64>((left_ns + 999999) / 1000000, INT_MAX)));
            lock.relock();
            more.asleep = false;
        }
    }

    static void end_pass(QMutex& queue_mutex, bool& active)
    {
        QMutexLocker lock(&queue_mutex);
        active = false;
    }
};
