#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "EmuFrame.h"
#include "EmuFrameParser.h"
#include "EmuPty.h"
#include "EmuService.h"

class EmuBleService;
class EmuBootService;
class EmuCalibrationService;
class EmuCurrentService;
class EmuMagnetService;
class EmuRegisterFileService;
class EmuRegisterService;
class EmuSdService;
class EmuSensorService;
class EmuStreamService;
class EmuSystemService;

// A TXB board played on the master side of a pseudo-terminal, in a thread of its own, so a
// test's event loop and the board never wait on each other. The program under test opens
// port_path() as an ordinary serial port.
//
// Every frame the host writes is logged (host_frames()) and then routed on (cmd, sub) to the
// service that answers it; requests no service knows are logged and left unanswered, as the
// board does. In boot mode (system mode 1) only the boot loader's requests (command 0xFF) are
// answered. The board's own output goes through one queue, written in order, with optional
// pauses between pieces, and with the faults set below. A link delay (set_link_delay()) holds
// what goes each way for that long.
//
// All public members may be called from any thread.
class EmuBoard
{
public:
    using Clock = std::chrono::steady_clock;

    EmuBoard();
    ~EmuBoard();
    EmuBoard(const EmuBoard&) = delete;
    EmuBoard& operator=(const EmuBoard&) = delete;

    // Opens the pseudo-terminal and starts the board's thread.
    bool start(QString* error = nullptr);
    // Stops the thread and closes the pseudo-terminal; what was not written yet is dropped.
    void stop();
    QString port_path() const;

    // The board services; each is the one place for its part of the protocol.
    EmuSystemService& system() { return *system_service; }
    EmuSensorService& sensor() { return *sensor_service; }
    EmuStreamService& stream() { return *stream_service; }
    EmuMagnetService& magnet() { return *magnet_service; }
    EmuRegisterService& registers() { return *register_service; }
    EmuRegisterFileService& register_file() { return *register_file_service; }
    EmuCalibrationService& calibration() { return *calibration_service; }
    EmuBleService& ble() { return *ble_service; }
    EmuBootService& boot() { return *boot_service; }
    EmuSdService& sd() { return *sd_service; }
    EmuCurrentService& current() { return *current_service; }

    // Adds a service and routes its requests to it (a later route for the same pair wins).
    template <typename T>
    T& add_service()
    {
        auto service = std::make_unique<T>(*this);
        T& ref = *service;
        install(std::move(service));
        return ref;
    }

    // What the host sent.
    QList<EmuFrame> host_frames() const;
    int host_frame_count() const;
    qint64 host_byte_count() const;   // every byte read, frame or not
    int host_bad_checksums() const;
    qint64 host_stray_bytes() const;  // bytes outside good frames
    // Forgets the host log, its counters and a partial host frame.
    void clear_host_log();
    // Called in the board's thread for every good host frame, before it is answered.
    void set_host_frame_observer(std::function<void(const EmuFrame&)> observer);

    // Waits, running the calling thread's Qt events meanwhile (the port under test usually
    // lives there), until the host has sent `count` frames; false on time-out.
    bool wait_for_host_frames(int count, int timeout_ms = 10000) const;
    // Waits the same way until everything queued for output has been written.
    bool wait_until_sent(int timeout_ms = 10000) const;

    // The board sends one message; the reply faults below apply.
    void send(uint8_t cmd, uint8_t sub, const QByteArray& payload = QByteArray());
    // Exact bytes (noise, hand-made frames), unaffected by the faults.
    void send_raw(const QByteArray& bytes);
    // Exact bytes written in pieces of `piece_size` bytes, `pause_ms` apart.
    void send_split(const QByteArray& bytes, int piece_size, int pause_ms);
    qint64 board_byte_count() const;  // bytes written to the host so far

    // Faults. Silent: host frames are logged but nothing is answered.
    void set_silent(bool silent);
    // Every message sent with send() is written in pieces (0: whole), `pause_ms` apart.
    void set_reply_split(int piece_size, int pause_ms);
    // The next `count` messages sent with send() carry a wrong checksum.
    void corrupt_next_replies(int count);
    // These bytes go out before every message sent with send().
    void set_garbage_before_replies(const QByteArray& bytes);
    // From now on every `every`-th message (cmd, sub) sent with send() has its length field hit
    // to 0xFFFF (0: none); the rest of the frame goes out unchanged.
    void set_length_hit(uint8_t cmd, uint8_t sub, int every);

    // The link's delay each way, as a USB serial bridge or a radio adds it: what the host sends
    // reaches the board (is logged and answered) `ms` after it was written, and what the board
    // sends reaches the host `ms` after the board sent it, in order both ways. 0 (the default):
    // none beyond the pseudo-terminal's.
    void set_link_delay(int ms);
    int link_delay() const;

    // A service's next_tick() has moved: the board's thread looks at it again.
    void reschedule();

    // Guards all board state; services take it in their setters.
    std::recursive_mutex& mutex() const { return state_mutex; }

private:
    struct Output
    {
        QByteArray bytes;
        Clock::time_point due;
        qsizetype written = 0;
    };

    void install(std::unique_ptr<EmuService> service);
    void run();
    void wake();
    void on_host_bytes(const char* data, qsizetype size);
    // Hands on the host's bytes whose delay has run out; the milliseconds until the next, or -1.
    int deliver_due_host_bytes(Clock::time_point now);
    void queue_output(const QByteArray& bytes, int piece_size, int pause_ms);
    bool write_due_output(Clock::time_point now);
    int next_due_timeout(Clock::time_point now) const;
    // Runs the services whose tick has come; the milliseconds until the next one, or -1.
    int run_due_ticks(Clock::time_point now);
    static bool spin_until(const std::function<bool()>& done, int timeout_ms);

    mutable std::recursive_mutex state_mutex;
    EmuPty pty;
    std::thread thread;
    int wake_pipe[2] = {-1, -1};
    bool stopping = false;

    std::vector<std::unique_ptr<EmuService>> services;
    QHash<uint16_t, EmuService*> routes;
    EmuSystemService* system_service = nullptr;
    EmuSensorService* sensor_service = nullptr;
    EmuStreamService* stream_service = nullptr;
    EmuMagnetService* magnet_service = nullptr;
    EmuRegisterService* register_service = nullptr;
    EmuRegisterFileService* register_file_service = nullptr;
    EmuCalibrationService* calibration_service = nullptr;
    EmuBleService* ble_service = nullptr;
    EmuBootService* boot_service = nullptr;
    EmuSdService* sd_service = nullptr;
    EmuCurrentService* current_service = nullptr;

    EmuFrameParser parser;
    QList<EmuFrame> host_log;
    qint64 host_bytes = 0;
    std::function<void(const EmuFrame&)> host_observer;

    struct Inbound
    {
        QByteArray bytes;
        Clock::time_point due;
    };
    std::deque<Inbound> inbound;  // read, not yet reached the board
    std::chrono::milliseconds delay{0};

    std::deque<Output> output;
    Clock::time_point last_due{};
    qint64 board_bytes = 0;

    bool silent_board = false;
    int reply_piece_size = 0;
    int reply_pause_ms = 0;
    int corrupt_count = 0;
    uint16_t length_hit_message = 0;  // cmd << 8 | sub
    int length_hit_every = 0;
    int since_length_hit = 0;
    QByteArray reply_garbage;
};
