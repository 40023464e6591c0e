// A live stream over a pseudo-terminal: the emulated board, in a process of its own, streams
// sample blocks of a TVA685 (type 2), interrupt samples and magnetometer samples, each paced at
// its rate; this process is the host, wired as the main window wires it (serial port, its two
// queue threads, parser, relay thread, board object), with a 20-ms tick that takes the series
// as the charts do.
//
// Prints, per second of stream, the host's CPU time (all its threads, also those that have
// ended), the starts of the link's worker threads, and the samples sent against those taken.
//
//     bench_stream [--seconds S] [--rates DATA,INTERRUPTS,MAGNET] [--sweep]
//
// Defaults: 30 s at 3200,3200,1000 Hz. --sweep then doubles every rate, 10 s a step, until the
// emulated board no longer keeps its pace or the host no longer keeps up, and prints each step.
// The board runs in its own process so that its CPU time is not the host's.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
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
        char reply[256];
        std::snprintf(reply, sizeof reply, "sent %lld %lld %lld %.6f %.6f", sent.data, sent.interrupts, sent.magnet,
                      sent.send_seconds, sent.board_cpu);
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
    long long chunks = 0;    // bytes_received emissions: reads of the port
    long long switches = 0;  // the host's context switches, all threads
    bool complete = false;

    long long sent_total() const { return sent.data + sent.interrupts + sent.magnet; }
    // Interrupt samples share their series with the blocks' interrupt lines, so they are
    // counted as the messages dispatched besides blocks and magnetometer samples.
    long long taken_interrupts() const { return taken.messages - taken.data - taken.magnet; }
    // The board kept its pace: it sent the last sample within 2 % (and 0.2 s) of the nominal time.
    bool paced() const { return sent.send_seconds <= seconds * 1.02 + 0.2; }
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

    bool connect_to(const QString& path, QString* error)
    {
        port.setPortName(path);
        if (!port.open(QIODevice::ReadWrite)) {
            *error = QStringLiteral("cannot open %1: %2").arg(path, port.errorString());
            return false;
        }
        port.clear();
        txb.reset_link();
        txb.firmware_received = true;
        txb.request_sensor_model();
        QDeadlineTimer deadline(10000);
        while (!(txb.sensor && txb.sensor_state == Sensor_Detect_Status::Detected) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!txb.sensor) {
            *error = QStringLiteral("no sensor detected");
            return false;
        }
        tick.start();
        return true;
    }

    // One stream; `board` is told to start it and answers when its last byte is written.
    bool run(BoardProcess& board, Step& step)
    {
        take_series();
        taken = Taken{};
        const auto messages_before = txb.message_count;
        const long long starts_before = starts.load();
        const long long chunks_before = chunks;
        const long long switches_before = context_switches();
        const double host_before = process_cpu_seconds();
        const double main_before = thread_cpu_seconds();
        QElapsedTimer clock;
        clock.start();

        char command[256];
        std::snprintf(command, sizeof command, "stream %.3f %.3f %.3f %.3f", step.rates.data, step.rates.interrupts,
                      step.rates.magnet, step.seconds);
        if (!write_line(board.commands, command))
            return false;
        // The board answers once it has sent everything; meanwhile this thread runs the link.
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
        if (std::sscanf(reply.c_str(), "sent %lld %lld %lld %lf %lf", &step.sent.data, &step.sent.interrupts,
                        &step.sent.magnet, &step.sent.send_seconds, &step.sent.board_cpu) != 5)
            return false;

        // Whatever is still on its way is taken within a second, or counts as not kept up with.
        QDeadlineTimer deadline(1000);
        while (!deadline.hasExpired() &&
               qint64(txb.message_count - messages_before) < step.sent_total())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        step.wall = double(clock.nsecsElapsed()) * 1e-9;
        step.host_cpu = process_cpu_seconds() - host_before;
        step.main_cpu = thread_cpu_seconds() - main_before;
        step.thread_starts = starts.load() - starts_before;
        step.chunks = chunks - chunks_before;
        step.switches = context_switches() - switches_before;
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
    std::printf("%5.0f/%5.0f/%5.0f Hz %5.1f s | host CPU %6.2f %% of a core (main thread %6.2f %%) | "
                "thread starts %8.2f /s (%lld) | sent/taken data %lld/%lld interrupts %lld/%lld magnet %lld/%lld | "
                "port reads %.0f /s, context switches %.0f /s | board sent in %.2f s, board CPU %.1f %%%s\n",
                s.rates.data, s.rates.interrupts, s.rates.magnet, stream, 100.0 * s.host_cpu / stream,
                100.0 * s.main_cpu / stream, double(s.thread_starts) / stream, s.thread_starts, s.sent.data,
                s.taken.data, s.sent.interrupts, s.taken_interrupts(), s.sent.magnet, s.taken.magnet,
                double(s.chunks) / stream, double(s.switches) / stream, s.sent.send_seconds, 100.0 * s.sent.board_cpu / s.sent.send_seconds,
                s.complete ? "" : "  INCOMPLETE");
    std::fflush(stdout);
}

int usage()
{
    std::fprintf(stderr, "usage: bench_stream [--seconds S] [--rates DATA,INTERRUPTS,MAGNET] [--sweep]\n");
    return 2;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc == 4 && std::strcmp(argv[1], board_option) == 0)
        return board_process(std::atoi(argv[2]), std::atoi(argv[3]));

    double seconds = 30;
    Rates rates;
    bool sweep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (arg == "--rates" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%lf,%lf,%lf", &rates.data, &rates.interrupts, &rates.magnet) != 3)
                return usage();
        } else if (arg == "--sweep") {
            sweep = true;
        } else {
            return usage();
        }
    }
    if (!(seconds > 0) || rates.data < 0 || rates.interrupts < 0 || rates.magnet < 0)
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

    QCoreApplication application(argc, argv);
    Host host;
    QString error;
    if (!host.connect_to(QString::fromStdString(first.substr(5)), &error)) {
        std::fprintf(stderr, "bench_stream: %s\n", qPrintable(error));
        return 1;
    }

    std::printf("bench_stream: TVA685 blocks (type 2), interrupt and magnetometer samples from the emulated board\n"
                "over a pseudo-terminal; CPU and thread starts per second of stream (rates data/interrupts/magnet)\n");
    bool all_complete = true;
    Step step;
    step.rates = rates;
    step.seconds = seconds;
    if (!host.run(board, step)) {
        std::fprintf(stderr, "bench_stream: lost the emulated board\n");
        return 1;
    }
    print_step(step);
    all_complete = step.complete;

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
    std::printf("target: at most 5 %% of one core at 3200/3200/1000 Hz, no thread start per second; %s\n",
                all_complete ? "every sample sent was taken" : "ERROR: samples were lost");
    return all_complete ? 0 : 1;
}
