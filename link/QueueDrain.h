#pragma once

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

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
        if (queue.isEmpty()) {
            active = false;
            return false;
        }
        out.swap(queue);
        queue.clear();
        return true;
    }

    // A pass that has just declared itself done may still be returning from run():
    // wait for that before starting the next one (QThread::start ignores a running thread).
    static void restart(QThread* worker)
    {
        worker->wait();
        worker->start(QThread::InheritPriority);
    }
};
