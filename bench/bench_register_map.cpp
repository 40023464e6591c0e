// The register map's refresh as the 20-ms tick runs it, refresh_register_map(false), on a built
// map of 256 16-bit registers with two bitfields each, in the real window, shown. Prints the GUI
// thread's CPU time per call (median, 95th percentile, mean) and the rows rewritten per call
// (registers whose Value cell the model reported changed):
//   - with no register changed (target: at most 0.2 ms per call and no row rewritten);
//   - with one register changed before every call (target: exactly one row rewritten);
//   - as baselines, a bare pass over the same rows (two cell parses and a table comparison per
//     register, the ratio printed) and the same call on the empty map of a sensor reset.
//
//   QT_QPA_PLATFORM=offscreen build/bin/bench_register_map

#include <QApplication>
#include <QSet>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchClock.h"
#include "MainWindow.h"
#include "QSensors.h"
#include "QTXB.h"
#include "SensorCatalogue.h"
#include "TreeModel.h"

namespace {

constexpr int register_count = 256;
constexpr int calls = 5000;

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::size_t(p * double(values.size() - 1))];
}

struct Figures
{
    std::vector<double> ms;
    long rows_rewritten = 0;
    long calls_with_other_than_one_row = 0;
};

// Runs the refresh `calls` times; `before` runs ahead of each call, outside the clock.
template <class Before>
Figures measure(MainWindow& window, Before before)
{
    Figures figures;
    QSet<int> rows;
    const QMetaObject::Connection counting =
        QObject::connect(window.reg_map_model, &TreeModel::dataChanged,
                         [&rows](const QModelIndex& index) { rows.insert(index.row()); });
    for (int i = 0; i < calls; ++i) {
        before(i);
        rows.clear();
        const double start = thread_cpu_seconds();
        window.refresh_register_map(false);
        figures.ms.push_back((thread_cpu_seconds() - start) * 1000);
        figures.rows_rewritten += rows.size();
        figures.calls_with_other_than_one_row += rows.size() != 1;
        // Whatever the view was told to repaint is painted, outside the clock.
        QCoreApplication::processEvents();
    }
    QObject::disconnect(counting);
    return figures;
}

void print(const char* what, const Figures& f)
{
    double sum = 0;
    for (double v : f.ms)
        sum += v;
    std::printf("%-34s median %.4f ms  p95 %.4f ms  mean %.4f ms  rows rewritten per call %.3f\n", what,
                percentile(f.ms, 0.5), percentile(f.ms, 0.95), sum / double(f.ms.size()),
                double(f.rows_rewritten) / double(f.ms.size()));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    MainWindow window;
    QTXB& txb = *window.txb;
    txb.sensor = SensorCatalogue::create(QStringLiteral("TVI73x"), QStringLiteral("TVI731_1Q")).release();
    txb.sensor_state = Sensor_Detect_Status::Detected;
    for (int i = 0; i < register_count; ++i) {
        QRegistry::Register_t reg(uint16_t(2 * i), QStringLiteral("REGISTER_%1").arg(i), 0, 'w', 16);
        reg.value = uint16_t(i * 37);
        QRegistry::Bitfield_t low;
        low.first_bit = 0;
        low.last_bit = 7;
        low.name = QStringLiteral("LOW");
        low.access = 'w';
        QRegistry::Bitfield_t high = low;
        high.first_bit = 8;
        high.last_bit = 15;
        high.name = QStringLiteral("HIGH");
        reg.bitfields = {low, high};
        txb.registry.entries.push_back(reg);
    }
    txb.register_map_complete = true;
    window.resize(1500, 1000);
    window.show();
    window.findChild<QTabWidget*>(QStringLiteral("tabWidget_conf_reg"))
        ->setCurrentWidget(window.findChild<QWidget*>(QStringLiteral("tab_reg_map")));
    window.refresh_register_map(false);
    QCoreApplication::processEvents();
    if (!window.register_map_built || window.reg_map_model->rowCount() != register_count) {
        std::fprintf(stderr, "the map was not built\n");
        return 1;
    }

    std::printf("refresh_register_map(false), %d 16-bit registers, %d calls each\n", register_count, calls);
    const Figures unchanged = measure(window, [](int) {});
    print("no register changed:", unchanged);
    const Figures one_changed = measure(window, [&txb](int i) {
        QRegistry::Register_t& reg = txb.registry.entries[std::size_t(i % register_count)];
        reg.value = uint16_t(reg.value + 1);
    });
    print("one register changed per call:", one_changed);
    std::printf("calls rewriting other than one row: %ld\n", one_changed.calls_with_other_than_one_row);

    // Baseline: what the refresh of an unchanged map cannot do without, a bare pass over the same
    // model reading and parsing each row's Address and Value cells and comparing with the table.
    std::vector<double> bare_ms;
    long bare_differ = 0;
    for (int i = 0; i < calls; ++i) {
        TreeModel* model = window.reg_map_model;
        const double start = thread_cpu_seconds();
        for (int row = 0; row < model->rowCount(); ++row) {
            bool address_ok = false;
            bool value_ok = false;
            const uint address = model->data(model->index(row, 0), Qt::EditRole).toString().toUInt(&address_ok, 16);
            const uint shown = model->data(model->index(row, 2), Qt::EditRole).toString().toUInt(&value_ok, 16);
            const QRegistry::Register_t& reg = txb.registry.entries[std::size_t(row)];
            bare_differ += address_ok && value_ok && (reg.address != address || reg.value != shown);
        }
        bare_ms.push_back((thread_cpu_seconds() - start) * 1000);
    }
    double bare_sum = 0;
    for (double v : bare_ms)
        bare_sum += v;
    std::printf("%-34s median %.4f ms  p95 %.4f ms  mean %.4f ms  (rows differing %ld)\n",
                "baseline, bare pass over the rows:", percentile(bare_ms, 0.5), percentile(bare_ms, 0.95),
                bare_sum / double(bare_ms.size()), bare_differ);
    std::printf("ratio, no register changed / bare pass (medians): %.2f\n",
                percentile(unchanged.ms, 0.5) / std::max(percentile(bare_ms, 0.5), 1e-9));

    window.clear_charts(ChartClearFlags::SensorConfig);
    txb.sensor_state = Sensor_Detect_Status::Detected;
    const Figures empty = measure(window, [](int) {});
    print("baseline, empty map:", empty);

    const bool ok = percentile(unchanged.ms, 0.5) <= 0.2 && unchanged.rows_rewritten == 0
                    && one_changed.calls_with_other_than_one_row == 0;
    std::printf("targets (<= 0.2 ms and no row unchanged; exactly one row changed): %s\n", ok ? "met" : "NOT met");
    std::printf("peak memory %.1f MiB\n", peak_mib());
    return 0;
}
