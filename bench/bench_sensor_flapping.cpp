// The window against an emulated board whose sensor status flaps: before every sample block the
// board reports the sensor detached (status 4) and detected again (status 0), for 10 s of a
// TVA685 streaming 800 blocks a second (its default rate), 1600 reports a second. The board
// runs in a thread of its own on a pseudo-terminal; the window is shown and connected with its
// connect button, as a user connects it.
//
// Each round streams the same blocks twice, flapping and then with a steady status, so that
// both see the same load on the machine and the same view of the sensor found again. Prints per
// round and as medians the GUI thread's share of a core over the stream, the longest gap between
// two ticks of the window's 20-ms timer and the blocks taken against those sent, then what the
// reports cost: the flapping share less the steady one (the charts drawing the stream cost the
// same in both). Aim: under a tenth of a core.
//
// Each stream starts once the window has taken every block of the one before: a window that
// fell behind would take the backlog in the next stream, counted as that stream's cost (a steady
// stream that takes the flapping one's reports makes their cost look small). When the window has
// not taken a stream whole 10 s after its end, the rounds stop there and the cost is not
// measured: the benchmark says so, with no verdict, and ends with status 1.
//
//     bench_sensor_flapping [--seconds S] [--rate HZ] [--rounds N]
//
// Defaults: 10 s at 800 blocks a second, 3 rounds. Run it headless (QT_QPA_PLATFORM=offscreen)
// or under X as a user runs the program.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QPushButton>

#include <algorithm>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "BenchClock.h"
#include "BenchWindow.h"
#include "EmuBoard.h"
#include "EmuRegisterFileService.h"
#include "EmuSensorService.h"
#include "EmuStreamService.h"
#include "MainWindow.h"
#include "PortList.h"
#include "QScanner.h"
#include "QSerialPortAsync.h"
#include "QTXB.h"

namespace {

struct Figures
{
    double gui_share = 0;     // of a core, over the stream
    double longest_gap_ms = 0;  // between two ticks of the window's timer
    quint64 taken = 0;        // samples the board object took
    int sent = 0;             // blocks the board sent

    bool drained() const { return taken == quint64(sent); }
};

// Runs the event loop as the program's own does, blocking while nothing is due, until `done`
// (looked at every 10 ms) or the time-out.
bool wait_for(const std::function<bool()>& done, int timeout_ms)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
    look.start(10);
    loop.exec();
    return done();
}

// One stream of `seconds` at `rate` blocks a second, with the status steady or flapping.
Figures run(MainWindow& w, EmuBoard& board, double seconds, double rate, bool flapping, uint64_t start_ticks)
{
    Figures f;
    QTXB& txb = *w.txb;
    EmuStreamService::Stream stream;
    stream.type = 2;
    stream.rate_hz = rate;
    stream.count = int(seconds * rate);
    stream.start_ticks = start_ticks;

    QElapsedTimer since_tick;
    qint64 longest = 0;
    const QMetaObject::Connection ticks = QObject::connect(&w.ui_timer, &QTimer::timeout, [&] {
        if (since_tick.isValid())
            longest = std::max(longest, since_tick.restart());
        else
            since_tick.start();
    });

    const quint64 taken_before = txb.sample_arrivals;
    board.sensor().set_flapping(flapping);
    QElapsedTimer wall;
    wall.start();
    const double cpu_start = thread_cpu_seconds();
    board.stream().start(stream);
    wait_for([&] { return board.stream().samples_sent() >= stream.count; }, int(seconds * 4000) + 30000);
    board.sensor().set_flapping(false);
    wait_for([&] { return txb.sample_arrivals - taken_before >= quint64(stream.count); }, 10000);
    f.gui_share = (thread_cpu_seconds() - cpu_start) / (double(wall.nsecsElapsed()) * 1e-9);
    QObject::disconnect(ticks);

    f.longest_gap_ms = double(longest);
    f.taken = txb.sample_arrivals - taken_before;
    f.sent = board.stream().samples_sent();
    return f;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    double seconds = 10;
    double rate = 800;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc)
            rate = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: bench_sensor_flapping [--seconds S] [--rate HZ] [--rounds N]\n");
            return 2;
        }
    }
    if (!(seconds > 0) || !(rate > 0) || rounds < 1) {
        std::fprintf(stderr, "seconds, rate and rounds must be positive\n");
        return 2;
    }
    QApplication app(argc, argv);

    EmuBoard board;
    QString error;
    if (!board.start(&error) || !board.sensor().set_sensor(QStringLiteral("TVA6xx(D)"), {QStringLiteral("TVA685")}) ||
        !board.register_file().load_family(QStringLiteral("TVA6xx(D)"))) {
        std::printf("emulated board: %s\n", qPrintable(error));
        return 1;
    }
    qputenv(PortList::extra_ports_variable, (board.port_path() + QStringLiteral("=NRV TXB")).toLocal8Bit());

    auto w = std::make_unique<MainWindow>();
    w->resize(1500, 1000);
    w->show();
    if (!wait_for([&] { return w->scanner->done; }, 20000)) {
        std::printf("the port scan did not end\n");
        return 1;
    }
    widget<QPushButton>(*w, "pushButton_connect")->click();
    if (!w->serial->isOpen() || !wait_for([&] { return w->txb->sensor_state == Sensor_Detect_Status::Detected; }, 20000)) {
        std::printf("the window did not detect the sensor\n");
        return 1;
    }
    wait_for([] { return false; }, 500);

    std::printf("TVA685, %g blocks/s for %g s, 2 reports before every block while flapping\n", rate, seconds);
    std::string behind;  // the first stream the window did not take whole
    std::vector<double> steady_share, flapping_share, steady_gap, flapping_gap, cost;
    uint64_t start_ticks = 100000;
    // Prints a stream's figures; false, with `behind` naming it, when the window did not take it whole.
    const auto taken_whole = [&](int round, const char* name, const Figures& f) {
        std::printf("round %d, %-13s GUI thread %.3f of a core, longest gap between ticks %.0f ms, samples taken "
                    "%llu of %d%s\n",
                    round + 1, name, f.gui_share, f.longest_gap_ms, static_cast<unsigned long long>(f.taken), f.sent,
                    f.drained() ? "" : " (NOT ALL TAKEN 10 s after the stream)");
        if (!f.drained())
            behind = std::string("round ") + std::to_string(round + 1) + ", " + name;
        return f.drained();
    };
    for (int round = 0; round < rounds; ++round) {
        // Flapping first: the window shows the sensor found again as the steady stream after it
        // finds it (the view rate a detection chooses, which the charts' cost follows).
        const Figures flapping = run(*w, board, seconds, rate, true, start_ticks);
        start_ticks += uint64_t(seconds * 200000);
        if (!taken_whole(round, "flapping", flapping))
            break;
        const Figures steady = run(*w, board, seconds, rate, false, start_ticks);
        start_ticks += uint64_t(seconds * 200000);
        if (!taken_whole(round, "steady status", steady))
            break;
        steady_share.push_back(steady.gui_share);
        flapping_share.push_back(flapping.gui_share);
        steady_gap.push_back(steady.longest_gap_ms);
        flapping_gap.push_back(flapping.longest_gap_ms);
        cost.push_back(flapping.gui_share - steady.gui_share);
    }
    if (!behind.empty()) {
        std::printf("what the reports cost the GUI thread: not measured (aim < 0.1): the window fell behind the "
                    "stream (%s), and a stream started on its backlog would count the backlog as its own\n",
                    behind.c_str());
    } else {
        std::printf("median, steady status: GUI thread %.3f of a core, longest gap between ticks %.0f ms\n",
                    median(steady_share), median(steady_gap));
        std::printf("median, flapping:      GUI thread %.3f of a core, longest gap between ticks %.0f ms\n",
                    median(flapping_share), median(flapping_gap));
        const double reports = median(cost);
        std::printf("what the reports cost the GUI thread: %.3f of a core (aim < 0.1): %s\n", reports,
                    reports < 0.1 ? "met" : "MISSED");
    }

    w.reset();
    board.stop();
    return behind.empty() ? 0 : 1;
}
