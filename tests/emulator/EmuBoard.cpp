/*
 * Plays the board in one thread: each pass of run() hands over delayed host bytes, ticks the
 * services and writes output that is due, then sleeps in poll() until the terminal, a deadline or
 * the wake pipe needs it. on_host_bytes() parses and logs frames and calls the routed service,
 * which can answer through send(), where the faults are applied before queue_output(). Other
 * threads reach the same state under the recursive state_mutex and use the wake pipe to interrupt
 * the sleep, during which the loop holds no lock.
 */
#include "EmuBoard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "EmuBleService.h"
#include "EmuBootService.h"
#include "EmuCalibrationService.h"
#include "EmuCurrentService.h"
#include "EmuMagnetService.h"
#include "EmuRegisterFileService.h"
#include "EmuRegisterService.h"
#include "EmuSdService.h"
#include "EmuSensorService.h"
#include "EmuStreamService.h"
#include "EmuSystemService.h"

namespace {

uint16_t route_key(uint8_t cmd, uint8_t sub)
{
    return static_cast<uint16_t>(cmd << 8 | sub);
}

}  // namespace

EmuBoard::EmuBoard()
{
    system_service = &add_service<EmuSystemService>();
    sensor_service = &add_service<EmuSensorService>();
    stream_service = &add_service<EmuStreamService>();
    magnet_service = &add_service<EmuMagnetService>();
    register_service = &add_service<EmuRegisterService>();
    register_file_service = &add_service<EmuRegisterFileService>();
    calibration_service = &add_service<EmuCalibrationService>();
    ble_service = &add_service<EmuBleService>();
    boot_service = &add_service<EmuBootService>();
    sd_service = &add_service<EmuSdService>();
    current_service = &add_service<EmuCurrentService>();
}

EmuBoard::~EmuBoard()
{
    stop();
}

void EmuBoard::install(std::unique_ptr<EmuService> service)
{
    std::lock_guard lock(state_mutex);
    // The raw pointers in the routes stay valid because moving the unique_ptr leaves the service
    // where it is, and services are not removed.
    for (const EmuService::Request& request : service->requests())
        routes.insert(route_key(request.cmd, request.sub), service.get());
    services.push_back(std::move(service));
}

bool EmuBoard::start(QString* error)
{
    stop();
    if (!pty.open(error))
        return false;
    // Neither end may block: run() drains the pipe until read() fails, and wake() may find it
    // full.
    if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        if (error)
            *error = QStringLiteral("pipe2 failed");
        pty.close();
        return false;
    }
    stopping = false;
    thread = std::thread([this] { run(); });
    return true;
}

void EmuBoard::stop()
{
    if (thread.joinable()) {
        {
            // The lock ends before join() because run() needs it to see the flag. So a caller must
            // not hold mutex() here, and the board's own thread must not call stop().
            std::lock_guard lock(state_mutex);
            stopping = true;
        }
        wake();
        thread.join();
    }
    // This waits for the join, as run() polls these descriptors. The reset to -1 lets stop() be
    // called repeatedly.
    for (int& fd : wake_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    pty.close();
    std::lock_guard lock(state_mutex);
    output.clear();
    inbound.clear();
}

QString EmuBoard::port_path() const
{
    return pty.slave_path();
}

void EmuBoard::wake()
{
    if (wake_pipe[1] >= 0) {
        const char byte = 1;
        // A full pipe already holds a wake-up, so a failed write loses nothing.
        [[maybe_unused]] const ssize_t written = ::write(wake_pipe[1], &byte, 1);
    }
}

void EmuBoard::run()
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        bool blocked = false;
        int timeout = -1;
        {
            // One lock and one `now` cover all three steps. A reply queued here is normally due
            // just after `now` and misses this pass, but queue_output() has also written to the
            // wake pipe, so poll() returns at once.
            std::lock_guard lock(state_mutex);
            if (stopping)
                return;
            const Clock::time_point now = Clock::now();
            const int host_timeout = deliver_due_host_bytes(now);
            const int tick_timeout = run_due_ticks(now);
            blocked = write_due_output(now);
            // While the terminal is full the timeout stays -1, and POLLOUT, host input or a
            // wake-up ends the wait. Otherwise the earliest deadline wins, with -1 meaning none:
            // output -1, host 40 and tick 15 give 15.
            if (!blocked) {
                timeout = next_due_timeout(now);
                for (const int other : {host_timeout, tick_timeout})
                    if (other >= 0 && (timeout < 0 || other < timeout))
                        timeout = other;
            }
        }
        // POLLOUT is asked for only while blocked; a terminal with room would otherwise end poll()
        // at once and spin the loop.
        pollfd fds[2] = {{pty.master_fd(), short(POLLIN | (blocked ? POLLOUT : 0)), 0},
                         {wake_pipe[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents & POLLIN) {
            char drain[64];
            while (::read(wake_pipe[0], drain, sizeof drain) > 0) {
            }
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t got = ::read(pty.master_fd(), buffer.data(), buffer.size());
            if (got > 0) {
                std::lock_guard lock(state_mutex);
                // Bytes are queued even at delay 0 while older ones still wait, or they would
                // overtake them.
                if (delay.count() > 0 || !inbound.empty())
                    inbound.push_back(Inbound{QByteArray(buffer.data(), got), Clock::now() + delay});
                else
                    on_host_bytes(buffer.data(), got);
            }
        }
        if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Should not happen while the slave is held open; do not spin if it does.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

void EmuBoard::on_host_bytes(const char* data, qsizetype size)
{
    // The callers already hold this mutex, which works because it is recursive. The observer and
    // the services run locked: they may call back into the board but must not wait for a thread
    // that needs the lock.
    std::lock_guard lock(state_mutex);
    host_bytes += size;
    const QList<EmuFrame> frames = parser.feed(QByteArray(data, size));
    for (const EmuFrame& frame : frames) {
        host_log.append(frame);
        if (host_observer)
            host_observer(frame);
        // Checked for each frame, so a service that silences the board while handling one frame
        // also silences the rest of the same read.
        if (silent_board)
            continue;
        // The boot loader knows only its own requests (0xFF): the sensor, the card and the
        // rest belong to the normal firmware.
        if (frame.cmd != 0xFF && system_service->mode() == 1)
            continue;
        EmuService* service = routes.value(route_key(frame.cmd, frame.sub), nullptr);
        if (service)
            service->handle(frame);
    }
}

int EmuBoard::deliver_due_host_bytes(Clock::time_point now)
{
    while (!inbound.empty() && inbound.front().due <= now) {
        const Inbound item = std::move(inbound.front());
        inbound.pop_front();
        on_host_bytes(item.bytes.constData(), item.bytes.size());
    }
    if (inbound.empty())
        return -1;
    // Rounded up, because 0.3 ms cut to 0 would make poll() return before the bytes are due, again
    // and again.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(inbound.front().due - now);
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, wait.count()));
}

// True means the terminal took no more and run() must wait for POLLOUT; false means the queue is
// empty or its front is not due yet.
bool EmuBoard::write_due_output(Clock::time_point now)
{
    while (!output.empty()) {
        Output& item = output.front();
        if (item.due > now)
            return false;
        const ssize_t n = ::write(pty.master_fd(), item.bytes.constData() + item.written,
                                  static_cast<size_t>(item.bytes.size() - item.written));
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                return true;
            output.pop_front();  // the terminal is gone; nothing to write to
            continue;
        }
        item.written += n;
        board_bytes += n;
        if (item.written < item.bytes.size())
            return true;
        output.pop_front();
    }
    return false;
}

int EmuBoard::next_due_timeout(Clock::time_point now) const
{
    if (output.empty())
        return -1;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(output.front().due - now);
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, wait.count()));
}

int EmuBoard::run_due_ticks(Clock::time_point now)
{
    Clock::time_point next = Clock::time_point::max();
    for (const std::unique_ptr<EmuService>& service : services) {
        // At most one tick per service and pass; next_tick() is read again afterwards because
        // tick() may have moved it.
        if (service->next_tick() <= now)
            service->tick(now);
        next = std::min(next, service->next_tick());
    }
    if (next == Clock::time_point::max())
        return -1;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now);
    // A service still behind gives a negative wait, say -5, which poll() would take as no timeout;
    // 0 brings the loop straight back.
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, wait.count()));
}

void EmuBoard::reschedule()
{
    wake();
}

void EmuBoard::queue_output(const QByteArray& bytes, int piece_size, int pause_ms)
{
    if (bytes.isEmpty())
        return;
    std::lock_guard lock(state_mutex);
    // Not earlier than the last queued piece, so messages keep their order even when the link
    // delay is lowered between them.
    last_due = std::max(last_due, Clock::now() + delay);
    const qsizetype step = piece_size > 0 ? piece_size : bytes.size();
    // Ten bytes with piece_size 4 and pause_ms 5 become 4, 4 and 2 bytes, due at t, t+5 and t+10.
    // No pause follows the last piece.
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        output.push_back(Output{bytes.mid(at, step), last_due});
        if (at + step < bytes.size())
            last_due += std::chrono::milliseconds(pause_ms);
    }
    wake();
}

void EmuBoard::send(uint8_t cmd, uint8_t sub, const QByteArray& payload)
{
    std::lock_guard lock(state_mutex);
    QByteArray frame = EmuFrame::encode(cmd, sub, payload);
    sd_service->record_sent(cmd, sub, frame);
    if (corrupt_count > 0) {
        EmuFrame::corrupt_checksum(frame);
        --corrupt_count;
    }
    // The order of the tests matters: the counter moves only for the chosen message. With
    // length_hit_every at 3, the third, sixth and ninth are hit. The checksum is not computed
    // anew.
    if (length_hit_every > 0 && (cmd << 8 | sub) == length_hit_message && ++since_length_hit == length_hit_every) {
        since_length_hit = 0;
        frame[4] = char(0xFF);
        frame[5] = char(0xFF);
    }
    queue_output(reply_garbage + frame, reply_piece_size, reply_pause_ms);
}

void EmuBoard::send_raw(const QByteArray& bytes)
{
    queue_output(bytes, 0, 0);
}

void EmuBoard::send_split(const QByteArray& bytes, int piece_size, int pause_ms)
{
    queue_output(bytes, piece_size, pause_ms);
}

qint64 EmuBoard::board_byte_count() const
{
    std::lock_guard lock(state_mutex);
    return board_bytes;
}

QList<EmuFrame> EmuBoard::host_frames() const
{
    std::lock_guard lock(state_mutex);
    return host_log;
}

int EmuBoard::host_frame_count() const
{
    std::lock_guard lock(state_mutex);
    return static_cast<int>(host_log.size());
}

qint64 EmuBoard::host_byte_count() const
{
    std::lock_guard lock(state_mutex);
    return host_bytes;
}

int EmuBoard::host_bad_checksums() const
{
    std::lock_guard lock(state_mutex);
    return parser.bad_checksums();
}

qint64 EmuBoard::host_stray_bytes() const
{
    std::lock_guard lock(state_mutex);
    return parser.stray_bytes();
}

void EmuBoard::clear_host_log()
{
    // Bytes still held back by the link delay are kept, and their frames enter the new log when
    // delivered.
    std::lock_guard lock(state_mutex);
    host_log.clear();
    host_bytes = 0;
    parser = EmuFrameParser();
}

void EmuBoard::set_host_frame_observer(std::function<void(const EmuFrame&)> observer)
{
    // Observer calls are made under this lock, so once another thread returns from here the old
    // observer is no longer running.
    std::lock_guard lock(state_mutex);
    host_observer = std::move(observer);
}

void EmuBoard::set_link_delay(int ms)
{
    {
        std::lock_guard lock(state_mutex);
        delay = std::chrono::milliseconds(std::max(0, ms));
    }
    wake();
}

int EmuBoard::link_delay() const
{
    std::lock_guard lock(state_mutex);
    return int(delay.count());
}

void EmuBoard::set_silent(bool silent)
{
    std::lock_guard lock(state_mutex);
    silent_board = silent;
}

void EmuBoard::set_reply_split(int piece_size, int pause_ms)
{
    std::lock_guard lock(state_mutex);
    reply_piece_size = std::max(0, piece_size);
    reply_pause_ms = std::max(0, pause_ms);
}

void EmuBoard::corrupt_next_replies(int count)
{
    std::lock_guard lock(state_mutex);
    corrupt_count = std::max(0, count);
}

void EmuBoard::set_garbage_before_replies(const QByteArray& bytes)
{
    std::lock_guard lock(state_mutex);
    reply_garbage = bytes;
}

void EmuBoard::set_length_hit(uint8_t cmd, uint8_t sub, int every)
{
    std::lock_guard lock(state_mutex);
    length_hit_message = uint16_t(cmd << 8 | sub);
    length_hit_every = std::max(0, every);
    since_length_hit = 0;
}

bool EmuBoard::wait_for_host_frames(int count, int timeout_ms) const
{
    // The count runs from the last clear_host_log(), so frames logged before this call are
    // included.
    return spin_until([&] { return host_frame_count() >= count; }, timeout_ms);
}

bool EmuBoard::wait_until_sent(int timeout_ms) const
{
    return spin_until(
        [&] {
            std::lock_guard lock(state_mutex);
            return output.empty();
        },
        timeout_ms);
}

bool EmuBoard::spin_until(const std::function<bool()>& done, int timeout_ms)
{
    // The caller must not hold mutex(), or the board's thread could not make the progress waited
    // for. The condition is tested before the deadline, so a timeout of 0 still checks once.
    QDeadlineTimer deadline(timeout_ms);
    for (;;) {
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!done())
            QThread::msleep(1);
    }
}
