#pragma once

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "ByteSourceBase.h"

namespace io {
namespace detail {

// Read-ahead: a worker thread that fills one requested block at a time from a byte source it
// owns, while the caller parses the blocks before it. Everything shared is under one mutex;
// the worker holds it while it reads, so a collect that comes early waits for the whole block.
class AsynchronousReader
{
public:
    AsynchronousReader() = default;
    AsynchronousReader(const AsynchronousReader&) = delete;
    AsynchronousReader& operator=(const AsynchronousReader&) = delete;
    ~AsynchronousReader();

    // Takes over the source and starts the worker.
    void init(std::unique_ptr<ByteSourceBase> source);
    // Whether a source is held (a read-ahead runs or has run to the end of its source).
    bool is_valid() const { return byte_source != nullptr; }

    // Asks for desired bytes at target.
    void request(char* target, int desired);
    // Waits for the requested read; returns its count (0 at the end of the source), or
    // rethrows what the source threw.
    int collect();

    // Asks the worker to end, joins it, then releases the source.
    void stop();

private:
    void run();

    std::unique_ptr<ByteSourceBase> byte_source;
    std::thread worker;
    bool termination_requested = false;
    std::exception_ptr read_error;
    char* target_buffer = nullptr;
    int desired_byte_count = -1;  // -1: no request pending
    int read_byte_count = -1;     // -1: the read has not finished
    bool worker_ended = false;
    std::mutex lock;
    std::condition_variable read_finished_condition;
    std::condition_variable read_requested_condition;
};

}  // namespace detail
}  // namespace io
