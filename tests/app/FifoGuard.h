#pragma once

// Test support: a FIFO whose open does not hang the test that fails. Whatever opens a FIFO waits
// for the other end, for ever when none comes: after a generous while the guard comes as that
// other end, again and again until it ends, so that code which opens it fails its test instead
// of hanging it, and released() tells.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

class FifoGuard
{
public:
    // Reader: the code under test would open the FIFO for reading; the guard comes as a writer.
    // Writer: it would open it for writing; the guard comes as a reader and takes what is written.
    enum class Waits { Reader, Writer };

    explicit FifoGuard(const QString& path, Waits waits = Waits::Reader)
        : name(QFile::encodeName(path))
        , made(::mkfifo(name.constData(), 0600) == 0)
        , waits(waits)
        , watcher([this] { watch(); })
    {
    }
    ~FifoGuard()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ending = true;
        }
        wake.notify_all();
        watcher.join();
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

    bool released() const { return releases.load() > 0; }

    const QByteArray name;
    const bool made;

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait_for(lock, std::chrono::seconds(30), [this] { return ending; });
        if (waits == Waits::Writer) {
            be_the_reader(lock);
            return;
        }
        for (;;) {
            // Opens only while a reader has the FIFO open, or waits in its open.
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                ++releases;
            }
            if (ending)
                return;
            wake.wait_for(lock, std::chrono::milliseconds(200), [this] { return ending; });
        }
    }

    // A reader's open lets a waiting writer's open return. The reader stays until the end, so a
    // write finds someone to take it rather than ending the test with SIGPIPE; a writer that came
    // shows as data or as its hang-up.
    void be_the_reader(std::unique_lock<std::mutex>& lock)
    {
        const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return;
        char buffer[4096];
        while (!ending) {
            // Data, a hang-up, or a read that would wait (a writer holds the FIFO open).
            pollfd watched{fd, POLLIN, 0};
            const bool came = ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLIN | POLLHUP)) != 0;
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (came || got > 0 || (got < 0 && errno == EAGAIN))
                ++releases;
            while (::read(fd, buffer, sizeof buffer) > 0) {
            }
            wake.wait_for(lock, std::chrono::milliseconds(200), [this] { return ending; });
        }
        ::close(fd);
    }

    const Waits waits;
    std::mutex mutex;
    std::condition_variable wake;
    bool ending = false;
    std::atomic<int> releases{0};
    std::thread watcher;
};
