/*
 * Reads blocks ahead on a worker thread. After init the caller alternates request and collect:
 * request posts a target and a size, run fills the target and clears the request, and collect
 * waits for the count. The target must stay valid until collect returns. An exception from the
 * source is kept and rethrown in collect.
 */
#include "AsynchronousReader.h"

namespace io {
namespace detail {

AsynchronousReader::~AsynchronousReader()
{
    stop();
}

void AsynchronousReader::init(std::unique_ptr<ByteSourceBase> source)
{
    byte_source = std::move(source);
    read_error = nullptr;
    termination_requested = false;
    worker_ended = false;
    desired_byte_count = -1;
    read_byte_count = -1;
    // Started last, because the fields above are set without the lock.
    worker = std::thread(&AsynchronousReader::run, this);
}

void AsynchronousReader::run()
{
    std::unique_lock<std::mutex> guard(lock);
    try {
        for (;;) {
            read_requested_condition.wait(guard, [this] { return desired_byte_count != -1 || termination_requested; });
            if (termination_requested)
                break;
            read_byte_count = byte_source->fill(target_buffer, desired_byte_count);
            desired_byte_count = -1;
            read_finished_condition.notify_one();
            // A count of 0 means the source is exhausted, so the worker ends; later collects
            // return 0 through worker_ended.
            if (read_byte_count == 0)
                break;
        }
    } catch (...) {
        read_error = std::current_exception();
    }
    worker_ended = true;
    read_finished_condition.notify_one();
}

void AsynchronousReader::request(char* target, int desired)
{
    std::lock_guard<std::mutex> guard(lock);
    target_buffer = target;
    desired_byte_count = desired;
    read_byte_count = -1;
    read_requested_condition.notify_one();
}

int AsynchronousReader::collect()
{
    std::unique_lock<std::mutex> guard(lock);
    // A worker that has ended answers no further request: its source is at its end.
    read_finished_condition.wait(guard, [this] { return read_byte_count != -1 || read_error || worker_ended; });
    if (read_error)
        std::rethrow_exception(read_error);
    return read_byte_count == -1 ? 0 : read_byte_count;
}

void AsynchronousReader::stop()
{
    // Without a source there is no worker to end, so a repeated stop does nothing.
    if (!byte_source)
        return;
    {
        std::lock_guard<std::mutex> guard(lock);
        termination_requested = true;
        read_requested_condition.notify_one();
    }
    // The join must precede the release, since the worker may still be reading from the source.
    if (worker.joinable())
        worker.join();
    read_error = nullptr;
    byte_source.reset();
}

}  // namespace detail
}  // namespace io
