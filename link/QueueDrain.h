#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

// The start/drain handshake shared by the worker threads that empty a locked queue.
// `active` is true from the enqueue that starts a worker until that worker has seen the
// queue empty under the queue mutex, so an item queued while a pass is ending is never
// left waiting: either the worker still finds it, or the enqueue starts a new pass.
struct QueueDrain
{
    // Appends under the mutex; starts the worker when no pass is active.
    template <typename T>
    static void push(QThread* worker, QMutex& queue_mutex, QList<T>& queue, bool& active, const T& item)
    {
        bool start_needed = false;
        {
            QMutexLocker lock(&queue_mutex);
            queue.append(item);
            start_needed = !active;
            active = true;
        }
        if (start_needed)
            restart(worker);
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
        const QDeadlineTimer deadline(linger_ms);
        while (queue.isEmpty() && !stop && !deadline.hasExpired())
            more.wait(&queue_mutex, deadline);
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

    // A worker's whole run(): under the run mutex, takes the queue in one move and hands each
    // item to `handle`, oldest first, until the queue is seen empty. It returns early, between
    // items, once the thread has been asked to stop (see stop()).
    template <typename T, typename Handle>
    static void drain(QThread* worker, QMutex& run_mutex, QMutex& queue_mutex, QList<T>& queue, bool& active,
                      Handle handle)
    {
        QMutexLocker run_lock(&run_mutex);
        QList<T> pending;
        while (take(queue_mutex, queue, active, pending)) {
            for (T& item : pending) {
                if (worker->isInterruptionRequested())
                    return;
                handle(item);
            }
            pending.clear();
        }
    }

    // For a destructor: drops what is queued, asks a pass in progress to stop between items,
    // and waits for the thread to return. Never terminate(): a thread killed inside a receiver
    // can leave a mutex locked.
    template <typename T>
    static void stop(QThread* worker, QMutex& queue_mutex, QList<T>& queue)
    {
        {
            QMutexLocker lock(&queue_mutex);
            queue.clear();
        }
        worker->requestInterruption();
        worker->wait();
    }

    // A pass that has just declared itself done may still be returning from run():
    // wait for that before starting the next one (QThread::start ignores a running thread).
    static void restart(QThread* worker)
    {
        worker->wait();
        worker->start(QThread::InheritPriority);
    }
};
