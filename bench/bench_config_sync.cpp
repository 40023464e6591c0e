// GUI-thread CPU of one re-sync of the configuration tree. For the analog families the UI tick
// re-syncs on every 20-ms tick, inside a budget the charts already use most of: with nothing to
// change, a re-sync should cost at most 0.1 ms.
//
// Prints, for a TVG37x tree (analog, the every-tick case) and a TVI73x tree (digital: decimation
// edit and chart titles too), the CPU time per call; and as the baseline of the same run, the
// CPU time per call of a loop that only reads the sensor's setting indexes, and the ratio.
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchClock.h"
#include "MainWindow.h"
#include "QSensors.h"
#include "QTXB.h"
#include "SensorCatalogue.h"

namespace {

void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The window told of the sensor as the board object tells it.
bool detect(MainWindow& w, const QString& family, const QString& model)
{
    std::unique_ptr<QSensors> sensor = SensorCatalogue::create(family, model);
    if (!sensor)
        return false;
    sensor->family = family;
    sensor->catalogue = std::make_unique<QList<QSensors::Family_t>>(QList<QSensors::Family_t>{{family, {model}}});
    delete w.txb->sensor;
    w.txb->sensor = sensor.release();
    w.txb->sensor_state = Sensor_Detect_Status::Detected;
    w.sensor_detected(Sensor_Detect_Status::Detected);
    settle(200);
    return w.txb->config_tree_ready;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Median over batches of the thread CPU microseconds per call.
template <class F>
double us_per_call(F&& call, int batches = 41, int calls = 2000)
{
    std::vector<double> figures;
    for (int b = 0; b < batches; ++b) {
        const double start = thread_cpu_seconds();
        for (int i = 0; i < calls; ++i)
            call();
        figures.push_back((thread_cpu_seconds() - start) * 1e6 / calls);
        QCoreApplication::processEvents();
    }
    return median(figures);
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QApplication app(argc, argv);
    MainWindow w;
    w.resize(1920, 1080);
    w.show();
    settle(300);

    volatile int sink = 0;
    for (const auto& [family, model] : {std::pair{"TVG37x", "TVG371"}, std::pair{"TVI73x", "TVI736_1Q"}}) {
        if (!detect(w, QLatin1String(family), QLatin1String(model))) {
            std::printf("%s: no tree built\n", family);
            return 1;
        }
        const QSensors& sensor = *w.txb->sensor;
        const double sync = us_per_call([&] { w.sync_config_tree(); });
        const double baseline = us_per_call([&] {
            int sum = 0;
            for (const QSensors::Setting_t& setting : sensor.settings)
                sum += setting.index;
            sink = sink + sum;
        });
        std::printf("%s %s: %lld combos; sync_config_tree %.2f us per call (target 100 us: %s), "
                    "baseline (reading the 29 indexes) %.3f us, ratio %.0f\n",
                    family, model, static_cast<long long>(w.config_combos.size()), sync,
                    sync <= 100.0 ? "met" : "missed", baseline, baseline > 0 ? sync / baseline : 0.0);
    }
    std::printf("peak memory %.1f MiB\n", peak_mib());
    return 0;
}
