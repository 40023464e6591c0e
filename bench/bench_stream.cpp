// A live stream over a pseudo-terminal: the emulated board, in a process of its own, streams
// sample blocks of a TVA685 (type 2), interrupt samples and magnetometer samples, each paced at
// its rate; this process is the host, wired as the main window wires it (serial port, its two
// queue threads, parser, relay thread, board object), with a 20-ms tick that takes the series
// as the charts do.
//
// Prints, per second of stream, the host's CPU time (all its threads, also those that have
// ended), its context switches, the starts of the link's worker threads, and the samples sent
// against those taken. The baseline is a bare reader of the same stream: a QSerialPort in the
// main thread that reads and counts the bytes. Each round streams once to the bare reader and
// once to the host, so that both see the same load on the machine; the totals and their ratio
// come last.
//
//     bench_stream [--seconds S] [--rounds N] [--rates DATA,INTERRUPTS,MAGNET] [--sweep]
//
// Defaults: 3 rounds of 10 s each way at 3200,3200,1000 Hz. --sweep then doubles every rate,
// 10 s a step, host only, until the emulated board no longer keeps its pace or the host no
// longer keeps up, and prints each step. The board runs in its own process so that its CPU
// time is not the host's.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QStringList>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchClock.h"
#include "EmuBoard.h"
#include "EmuInterruptStreamService.h"
#include "EmuMagnetStreamService.h"
#include "EmuStreamService.h"
#include "QSerialPortAsync.h"
#include "QTXB.h"

namespace {

struct Rates
{
    double data = 3200;
    double interrupts = 3200;
    double magnet = 1000;
};

struct Sent
{
    long long data = 0, interrupts = 0, magnet = 0;
    double send_seconds = 0;  // from the start until the board's last byte was written
    double board_cpu = 0;     // the board process's CPU seconds over the same time
    long long bytes = 0;      // written to the terminal
};

double process_cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

long long context_switches()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

bool write_line(int fd, const std::string& line)
{
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool read_line(int fd, std::string& line)
{
    line.clear();
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (c == '\n')
            return true;
        line += c;
    }
}

// --- The board's process ----------------------------------------------------------------------

int board_process(int commands, int replies)
{
    EmuBoard board;
    auto& interrupts = board.add_service<EmuInterruptStreamService>();
    auto& magnets = board.add_service<EmuMagnetStreamService>();
    QString error;
    if (!board.start(&error)) {
        write_line(replies, "error " + error.toStdString());
        return 1;
    }
    write_line(replies, "port " + board.port_path().toStdString());

    uint64_t next_ticks = 100000;
    std::string line;
    while (read_line(commands, line)) {
        Rates rates;
        double seconds = 0;
        if (std::sscanf(line.c_str(), "stream %lf %lf %lf %lf", &rates.data, &rates.interrupts, &rates.magnet,
                        &seconds) != 4)
            break;
        const auto count = [seconds](double rate) { return int(std::llround(rate * seconds)); };
        EmuStreamService::Stream data;
        data.type = 2;
        data.rate_hz = rates.data;
        data.count = count(rates.data);
        data.start_ticks = next_ticks;
        data.status = 0x01;
        EmuPacedStream::Pace lines;
        lines.rate_hz = rates.interrupts;
        lines.count = count(rates.interrupts);
        lines.start_ticks = next_ticks + 7;
        EmuPacedStream::Pace field;
        field.rate_hz = rates.magnet;
        field.count = count(rates.magnet);
        field.start_ticks = next_ticks;
        next_ticks += uint64_t(std::llround((seconds + 1) * 100000));

        const double cpu_start = process_cpu_seconds();
        const qint64 bytes_start = board.board_byte_count();
        QElapsedTimer clock;
        clock.start();
        if (data.count > 0)
            board.stream().start(data);
        if (lines.count > 0)
            interrupts.start(lines);
        if (field.count > 0)
            magnets.start(field);
        while (board.stream().running() || interrupts.running() || magnets.running())
            QThread::msleep(2);
        board.wait_until_sent(60000);

        Sent sent;
        sent.data = data.count > 0 ? board.stream().samples_sent() : 0;
        sent.interrupts = lines.count > 0 ? interrupts.samples_sent() : 0;
        sent.magnet = field.count > 0 ? magnets.samples_sent() : 0;
        sent.send_seconds = double(clock.nsecsElapsed()) * 1e-9;
        sent.board_cpu = process_cpu_seconds() - cpu_start;
        sent.bytes = board.board_byte_count() - bytes_start;
        char reply[256];
        std::snprintf(reply, sizeof reply, "sent %lld %lld %lld %.6f %.6f %lld", sent.data, sent.interrupts,
                      sent.magnet, sent.send_seconds, sent.board_cpu, sent.bytes);
        write_line(replies, reply);
    }
    board.stop();
    return 0;
}

// The board's side of a run: `bench_stream --board COMMANDS_FD REPLIES_FD`.
constexpr const char* board_option = "--board";

// This program's own file, for the board's process.
std::string own_program(const char* argv0)
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return argv0;
    path[n] = 0;
    return path;
}

struct BoardProcess
{
    pid_t pid = -1;
    int commands = -1;  // to the board
    int replies = -1;   // from the board

    // Forks before the host has any thread; the child never returns. The child runs this
    // program afresh as the board, so that a profiler watching the host (valgrind) does not
    // also slow the board below its pace.
    bool spawn(const std::string& program)
    {
        int down[2], up[2];
        if (pipe(down) != 0 || pipe(up) != 0)
            return false;
        pid = fork();
        if (pid < 0)
            return false;
        if (pid == 0) {
            ::close(down[1]);
            ::close(up[0]);
            const std::string in = std::to_string(down[0]), out = std::to_string(up[1]);
            ::execl(program.c_str(), program.c_str(), board_option, in.c_str(), out.c_str(), nullptr);
            std::_Exit(board_process(down[0], up[1]));
        }
        ::close(down[0]);
        ::close(up[1]);
        commands = down[1];
        replies = up[0];
        return true;
    }

    ~BoardProcess()
    {
        if (pid <= 0)
            return;
        ::close(commands);  // the board's command loop ends at end of input
        int status = 0;
        waitpid(pid, &status, 0);
        ::close(replies);
    }
};

// --- The host ---------------------------------------------------------------------------------

struct Taken
{
    long long data = 0, magnet = 0, messages = 0;
};

struct Step
{
    Rates rates;
    double seconds = 0;
    Sent sent;
    Taken taken;
    double wall = 0, host_cpu = 0, main_cpu = 0;
    long long thread_starts = 0;
    long long chunks = 0;    // reads of the port (bytes_received emissions for the host)
    long long switches = 0;  // the host's context switches, all threads
    long long bytes = 0;     // read by the bare reader
    bool complete = false;

    long long sent_total() const { return sent.data + sent.interrupts + sent.magnet; }
    // Interrupt samples share their series with the blocks' interrupt lines, so they are
    // counted as the messages dispatched besides blocks and magnetometer samples.
    long long taken_interrupts() const { return taken.messages - taken.data - taken.magnet; }
    // The board kept its pace: it sent the last sample within 2 % (and 0.2 s) of the nominal time.
    bool paced() const { return sent.send_seconds <= seconds * 1.02 + 0.2; }
    double cpu_percent() const { return 100.0 * host_cpu / seconds; }
    double switches_per_second() const { return double(switches) / seconds; }
};

// The process's CPU time and context switches over one stream, from construction to stop().
class Meter
{
public:
    Meter()
        : switches_before(context_switches())
        , host_before(process_cpu_seconds())
        , main_before(thread_cpu_seconds())
    {
        clock.start();
    }
    void stop(Step& step) const
    {
        step.wall = double(clock.nsecsElapsed()) * 1e-9;
        step.host_cpu = process_cpu_seconds() - host_before;
        step.main_cpu = thread_cpu_seconds() - main_before;
        step.switches = context_switches() - switches_before;
    }

private:
    const long long switches_before;
    const double host_before, main_before;
    QElapsedTimer clock;
};

// Tells `board` to stream and runs this thread's event loop until the board answers that it
// has sent everything.
bool stream(BoardProcess& board, Step& step)
{
    char command[256];
    std::snprintf(command, sizeof command, "stream %.3f %.3f %.3f %.3f", step.rates.data, step.rates.interrupts,
                  step.rates.magnet, step.seconds);
    if (!write_line(board.commands, command))
        return false;
    std::string reply;
    bool replied = false;
    QSocketNotifier notifier(board.replies, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, [&] {
        notifier.setEnabled(false);
        // The board writes its reply line in one piece.
        replied = true;
        read_line(board.replies, reply);
    });
    while (!replied)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return std::sscanf(reply.c_str(), "sent %lld %lld %lld %lf %lf %lld", &step.sent.data, &step.sent.interrupts,
                       &step.sent.magnet, &step.sent.send_seconds, &step.sent.board_cpu, &step.sent.bytes) == 6;
}

// Runs the event loop until `done` or for at most a second: whatever is still on its way is
// taken within that time, or counts as not kept up with.
template <typename Done>
void finish_stream(Done done)
{
    QDeadlineTimer deadline(1000);
    while (!deadline.hasExpired() && !done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The baseline: the same stream read by a bare serial port in the main thread, which only
// counts the bytes.
class BareReader
{
public:
    BareReader()
    {
        port.setBaudRate(115200);
        QObject::connect(&port, &QIODevice::readyRead, &port, [this] {
            bytes += port.readAll().size();
            ++reads;
        });
    }

    bool run(const QString& path, BoardProcess& board, Step& step, QString* error)
    {
        port.setPortName(path);
        if (!port.open(QIODevice::ReadWrite)) {
            *error = QStringLiteral("cannot open %1: %2").arg(path, port.errorString());
            return false;
        }
        port.clear();
        bytes = 0;
        reads = 0;
        const Meter meter;
        const bool streamed = stream(board, step);
        if (streamed)
            finish_stream([&] { return bytes >= step.sent.bytes; });
        meter.stop(step);
        step.bytes = bytes;
        step.chunks = reads;
        step.complete = streamed && bytes == step.sent.bytes;
        port.close();
        if (!streamed)
            *error = QStringLiteral("lost the emulated board");
        return streamed;
    }

private:
    QSerialPort port;
    long long bytes = 0, reads = 0;
};

class Host
{
public:
    Host()
    {
        port.setBaudRate(115200);
        QSerialPortAsync* serial = &port;
        QObject::connect(&txb, &QTXB::Write, &port, [serial](QByteArray bytes) { serial->write_async(bytes); });
        QObject::connect(&port, &QSerialPortAsync::bytes_received, &txb.parser, &QParser::parse);
        QObject::connect(&port, &QSerialPortAsync::bytes_received, &port, [this] { ++chunks; });
        // Counted in the thread that starts; the link's three worker threads.
        for (QThread* worker : {static_cast<QThread*>(port.rx_queue), static_cast<QThread*>(port.tx_queue),
                                static_cast<QThread*>(&txb.messenger)})
            QObject::connect(worker, &QThread::started, worker, [this] { ++starts; }, Qt::DirectConnection);
        tick.setInterval(20);
        QObject::connect(&tick, &QTimer::timeout, &tick, [this] { take_series(); });
    }

    // Opens the port as the main window connects; the first time, also waits until the board
    // object has built the sensor object.
    bool connect_to(const QString& path, QString* error)
    {
        port.setPortName(path);
        if (!port.open(QIODevice::ReadWrite)) {
            *error = QStringLiteral("cannot open %1: %2").arg(path, port.errorString());
            return false;
        }
        port.clear();
        txb.reset_link();
        QDeadlineTimer deadline(10000);
        if (!txb.sensor) {
            txb.firmware_received = true;
            txb.request_sensor_model();
            while (!(txb.sensor && txb.sensor_state == Sensor_Detect_Status::Detected) && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (!txb.sensor) {
                *error = QStringLiteral("no sensor detected");
                return false;
            }
        } else {
            // As after connecting, requests go out and replies come in, so that the link's
            // workers run when the stream starts.
            const auto before = txb.message_count;
            txb.request_firmware_version();
            while (txb.message_count == before && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        tick.start();
        return true;
    }

    // Closes the port for the bare reader's turn.
    void disconnect()
    {
        tick.stop();
        port.close();
    }

    // One stream; `board` is told to start it and answers when its last byte is written.
    bool run(BoardProcess& board, Step& step)
    {
        take_series();
        taken = Taken{};
        const auto messages_before = txb.message_count;
        const long long starts_before = starts.load();
        const long long chunks_before = chunks;
        const Meter meter;
        // The board answers once it has sent everything; meanwhile this thread runs the link.
        if (!stream(board, step))
            return false;
        finish_stream([&] { return qint64(txb.message_count - messages_before) >= step.sent_total(); });
        meter.stop(step);
        step.thread_starts = starts.load() - starts_before;
        step.chunks = chunks - chunks_before;
        take_series();
        step.taken = taken;
        step.taken.messages = qint64(txb.message_count - messages_before);
        step.complete = step.taken.data == step.sent.data && step.taken.magnet == step.sent.magnet &&
                        step.taken_interrupts() == step.sent.interrupts;
        return true;
    }

private:
    // What the chart tick does with the series: takes everything new.
    void take_series()
    {
        taken.data += txb.time_series.size();
        taken.magnet += txb.magnet_time_series.size();
        txb.time_series.clear();
        txb.interrupt_time_series.clear();
        txb.temperature_series.clear();
        for (int k = 0; k < 3; ++k) {
            txb.accel_series[k].clear();
            txb.interrupt_series[k].clear();
            txb.magnet_series[k].clear();
        }
        txb.magnet_time_series.clear();
        txb.magnet_temperature_series.clear();
        txb.magnet_norm_series.clear();
    }

    QTXB txb{0};
    QSerialPortAsync port;
    QTimer tick;
    std::atomic<long long> starts{0};
    long long chunks = 0;
    Taken taken;
};

void print_step(const Step& s)
{
    const double stream = s.seconds;
    std::printf("ours %5.0f/%5.0f/%5.0f Hz %5.1f s | host CPU %6.2f %% of a core (main thread %6.2f %%) | "
                "thread starts %8.2f /s (%lld) | sent/taken data %lld/%lld interrupts %lld/%lld magnet %lld/%lld | "
                "port reads %.0f /s, context switches %.0f /s | board sent in %.2f s, board CPU %.1f %%%s\n",
                s.rates.data, s.rates.interrupts, s.rates.magnet, stream, s.cpu_percent(),
                100.0 * s.main_cpu / stream, double(s.thread_starts) / stream, s.thread_starts, s.sent.data,
                s.taken.data, s.sent.interrupts, s.taken_interrupts(), s.sent.magnet, s.taken.magnet,
                double(s.chunks) / stream, s.switches_per_second(), s.sent.send_seconds,
                100.0 * s.sent.board_cpu / s.sent.send_seconds, s.complete ? "" : "  INCOMPLETE");
    std::fflush(stdout);
}

void print_bare(const Step& s)
{
    std::printf("bare %5.0f/%5.0f/%5.0f Hz %5.1f s | host CPU %6.2f %% of a core | bytes sent/read %lld/%lld | "
                "port reads %.0f /s, context switches %.0f /s | board sent in %.2f s%s\n",
                s.rates.data, s.rates.interrupts, s.rates.magnet, s.seconds, s.cpu_percent(), s.sent.bytes, s.bytes,
                double(s.chunks) / s.seconds, s.switches_per_second(), s.sent.send_seconds,
                s.complete ? "" : "  INCOMPLETE");
    std::fflush(stdout);
}

// Sums of the rounds of one kind.
struct Total
{
    double seconds = 0, cpu = 0;
    long long switches = 0, starts = 0;
    void add(const Step& s)
    {
        seconds += s.seconds;
        cpu += s.host_cpu;
        switches += s.switches;
        starts += s.thread_starts;
    }
    double cpu_percent() const { return 100.0 * cpu / seconds; }
    double switches_per_second() const { return double(switches) / seconds; }
};

int usage()
{
    std::fprintf(stderr, "usage: bench_stream [--seconds S] [--rounds N] [--rates DATA,INTERRUPTS,MAGNET] [--sweep]\n");
    return 2;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc == 4 && std::strcmp(argv[1], board_option) == 0)
        return board_process(std::atoi(argv[2]), std::atoi(argv[3]));

    double seconds = 10;
    int rounds = 3;
    Rates rates;
    bool sweep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (arg == "--rates" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%lf,%lf,%lf", &rates.data, &rates.interrupts, &rates.magnet) != 3)
                return usage();
        } else if (arg == "--sweep") {
            sweep = true;
        } else {
            return usage();
        }
    }
    if (!(seconds > 0) || rounds < 1 || rates.data < 0 || rates.interrupts < 0 || rates.magnet < 0)
        return usage();

    // The board's process is forked before the host starts any thread.
    std::signal(SIGPIPE, SIG_IGN);
    BoardProcess board;
    if (!board.spawn(own_program(argv[0]))) {
        std::perror("bench_stream: fork");
        return 1;
    }
    std::string first;
    if (!read_line(board.replies, first) || first.rfind("port ", 0) != 0) {
        std::fprintf(stderr, "bench_stream: the emulated board did not start: %s\n", first.c_str());
        return 1;
    }
    const QString port_path = QString::fromStdString(first.substr(5));

    QCoreApplication application(argc, argv);
    Host host;
    BareReader bare;
    QString error;
    if (!host.connect_to(port_path, &error)) {
        std::fprintf(stderr, "bench_stream: %s\n", qPrintable(error));
        return 1;
    }

    std::printf("bench_stream: TVA685 blocks (type 2), interrupt and magnetometer samples from the emulated board\n"
                "over a pseudo-terminal; CPU, context switches and thread starts per second of stream (rates\n"
                "data/interrupts/magnet); ours is the host wired as the main window wires it, bare a QSerialPort\n"
                "in the main thread that only counts the bytes\n");
    bool all_complete = true;
    Total ours_total, bare_total;
    for (int round = 0; round < rounds; ++round) {
        Step baseline;
        baseline.rates = rates;
        baseline.seconds = seconds;
        host.disconnect();
        if (!bare.run(port_path, board, baseline, &error) || !host.connect_to(port_path, &error)) {
            std::fprintf(stderr, "bench_stream: %s\n", qPrintable(error));
            return 1;
        }
        print_bare(baseline);
        bare_total.add(baseline);

        Step step;
        step.rates = rates;
        step.seconds = seconds;
        if (!host.run(board, step)) {
            std::fprintf(stderr, "bench_stream: lost the emulated board\n");
            return 1;
        }
        print_step(step);
        ours_total.add(step);
        all_complete = all_complete && step.complete && baseline.complete;
    }
    std::printf("over %d rounds: ours host CPU %.2f %% of a core, %.0f context switches/s, %lld thread starts | "
                "bare %.2f %%, %.0f context switches/s | ratio CPU %.2fx, context switches %.2fx\n",
                rounds, ours_total.cpu_percent(), ours_total.switches_per_second(), ours_total.starts,
                bare_total.cpu_percent(), bare_total.switches_per_second(),
                ours_total.cpu_percent() / bare_total.cpu_percent(),
                ours_total.switches_per_second() / bare_total.switches_per_second());

    if (sweep) {
        std::printf("sweep: every rate doubled per step, 10 s each, until the board or the host falls behind\n");
        Step fastest;
        for (double factor = 2; factor <= 1024; factor *= 2) {
            Step s;
            s.rates = {rates.data * factor, rates.interrupts * factor, rates.magnet * factor};
            s.seconds = 10;
            if (!host.run(board, s))
                break;
            print_step(s);
            if (!s.paced() || !s.complete)
                break;
            fastest = s;
        }
        if (fastest.seconds > 0)
            std::printf("fastest paced and kept up with: %.0f/%.0f/%.0f Hz at %.2f %% of a core, %.2f thread starts/s\n",
                        fastest.rates.data, fastest.rates.interrupts, fastest.rates.magnet,
                        100.0 * fastest.host_cpu / fastest.seconds, double(fastest.thread_starts) / fastest.seconds);
        else
            std::printf("no doubled rate was both paced and kept up with\n");
    }
    std::printf("target: at 3200/3200/1000 Hz host CPU at most 1.5x the bare reader's, no thread start; %s\n",
                all_complete ? "every sample and byte sent was taken" : "ERROR: samples or bytes were lost");
    return all_complete ? 0 : 1;
}
