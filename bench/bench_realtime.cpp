// The 20-ms user-interface tick of the real window with all seven real-time charts filled: a
// sensor with every channel (three accelerometer, three angular-accelerometer and three gyro
// axes, temperature and external ADC) and the magnetometer, a 60-s time scope, the highest view
// rate the accelerometer chart's width allows, and the stream at the fastest rate of any family
// (256 kHz) with the magnetometer at its fastest (1 kHz). Samples are appended in the GUI thread
// as the board object's decoder appends them, at the real rate; the window is shown and draws
// between ticks as it does for a user.
//
// Prints milliseconds per tick (median, 95th percentile, largest; wall time and the GUI thread's
// own CPU time, which a busy machine does not inflate), the tick interval, the process's CPU
// share at the real rate, and then the highest stream rate at which the pending lists stay
// bounded (the window takes in each tick's samples faster than they come).
//
// Run it as a user runs the program, under X with OpenGL, for example:
//   QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 2560x1440x24" build/bin/bench_realtime

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "BenchClock.h"
#include "MainWindow.h"
#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "QTXB.h"
#include "cube.h"

namespace {

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = std::size_t(std::clamp(p * double(values.size() - 1), 0.0, double(values.size() - 1)));
    return values[index];
}

// The board object's pending lists, appended as its decoder appends them.
class Stream
{
public:
    Stream(QTXB& txb, double rate, double magnet_rate)
        : txb(txb), rate(rate), magnet_rate(magnet_rate)
    {
        // A table, so that making the samples costs little beside appending them.
        for (std::size_t i = 0; i < wave.size(); ++i)
            wave[i] = std::sin(2 * M_PI * double(i) / double(wave.size()));
    }

    // Appends what the board sent up to `seconds` after the start, board time `origin` on.
    void advance_to(double seconds)
    {
        const auto due = qsizetype(seconds * rate);
        for (; sent < due; ++sent)
            append_sample(origin + double(sent) / rate, sent);
        const auto magnet_due = qsizetype(seconds * magnet_rate);
        for (; magnet_sent < magnet_due; ++magnet_sent)
            append_magnet(origin + double(magnet_sent) / magnet_rate, magnet_sent);
    }

    // The last `seconds` before the start at the given rate: the charts' history.
    void prefill(double seconds, double history_rate)
    {
        const auto count = qsizetype(seconds * history_rate);
        for (qsizetype i = 0; i < count; ++i)
            append_sample(origin - seconds + double(i) / history_rate, i);
        const auto magnet_count = qsizetype(seconds * std::min(history_rate, magnet_rate));
        for (qsizetype i = 0; i < magnet_count; ++i)
            append_magnet(origin - seconds + double(i) / std::min(history_rate, magnet_rate), i);
    }

    qsizetype pending() const { return txb.time_series.size(); }

    double origin = 100;

private:
    void append_sample(double t, qsizetype i)
    {
        const auto at = [this, i](qsizetype shift) { return wave[std::size_t((i / 64 + shift) & 1023)]; };
        // The channels the sensor has, as its decoder fills them.
        const QSensors& s = *txb.sensor;
        txb.time_series.append(t);
        for (int k = 0; k < 3; ++k) {
            if (s.accel_axes & (1 << k))
                txb.accel_series[k].append(at(100 * k));
            if (s.angular_accel_axes & (1 << k))
                txb.angular_accel_series[k].append(at(300 + 100 * k));
            if (s.gyro_axes & (1 << k))
                txb.gyro_series[k].append(100 * at(600 + 100 * k));
        }
        if (s.has_temperature)
            txb.temperature_series.append(25 + at(i / 4096));
        if (s.has_external_adc)
            txb.external_adc_series.append(1.5 + at(900));
        ++txb.sample_arrivals;
    }

    void append_magnet(double t, qsizetype i)
    {
        txb.magnet_time_series.append(t);
        for (int k = 0; k < 3; ++k)
            txb.magnet_series[k].append(0.3 * wave[std::size_t((i + 300 * k) & 1023)]);
        txb.magnet_norm_series.append(0.3);
        txb.magnet_temperature_series.append(30 + wave[std::size_t(i & 1023)]);
        ++txb.magnet_arrivals;
    }

    QTXB& txb;
    std::array<double, 1024> wave{};
    double rate;
    double magnet_rate;
    qsizetype sent = 0;
    qsizetype magnet_sent = 0;
};

struct RunFigures
{
    std::vector<double> tick_ms;
    std::vector<double> tick_cpu_ms;  // the GUI thread's own CPU time: what the tick costs on a busy machine
    std::vector<double> interval_ms;
    std::vector<double> pending;  // samples waiting as each tick starts
    std::vector<double> shown_rate;  // the SenSPS label after each tick
    double cpu_share = 0;
    qsizetype most_pending = 0;

    // The lists keep up when the last third of the run waits for no more than twice what the
    // first two thirds did at most, and they never passed the run's limit.
    bool bounded(qsizetype limit) const
    {
        if (pending.size() < 6 || most_pending > limit)
            return false;
        const auto split = pending.begin() + std::ptrdiff_t(pending.size() * 2 / 3);
        const double early = *std::max_element(pending.begin(), split);
        const double late = *std::max_element(split, pending.end());
        return late <= 2 * std::max(early, 1.0);
    }
};

// Runs the tick at 20 ms for `seconds` while the stream is appended at `rate`, with the window
// drawing in between; the charts first get a full time scope of history. A run whose pending
// lists pass `pending_limit` ends there.
RunFigures run(MainWindow& w, double rate, double seconds, qsizetype pending_limit)
{
    w.clear_charts(ChartClearFlags::Realtime);
    Stream stream(*w.txb, rate, 1000);
    stream.prefill(double(w.txb->time_scope), std::min(rate, w.txb->view_rate));
    QElapsedTimer first;
    first.start();
    w.ui_timer_tick();
    std::printf("  first tick, with %d s of history to draw: %.0f ms\n", int(w.txb->time_scope),
                double(first.nsecsElapsed()) * 1e-6);

    RunFigures figures;
    const QLabel* sps_label = w.findChild<QLabel*>(QStringLiteral("label_sensor_sps"));
    QElapsedTimer clock;
    QElapsedTimer since_tick;
    QTimer producer;  // the decoder appends as frames come in
    producer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&producer, &QTimer::timeout, [&] { stream.advance_to(double(clock.nsecsElapsed()) * 1e-9); });
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        stream.advance_to(double(clock.nsecsElapsed()) * 1e-9);
        figures.most_pending = std::max(figures.most_pending, stream.pending());
        figures.pending.push_back(double(stream.pending()));
        if (since_tick.isValid())
            figures.interval_ms.push_back(double(since_tick.nsecsElapsed()) * 1e-6);
        since_tick.start();
        QElapsedTimer one;
        const double cpu_before = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
        one.start();
        w.ui_timer_tick();
        figures.tick_ms.push_back(double(one.nsecsElapsed()) * 1e-6);
        figures.tick_cpu_ms.push_back((cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - cpu_before) * 1e3);
        const double shown = sps_label->text().section(QLatin1Char(' '), -1).toDouble();
        if (shown > 0)
            figures.shown_rate.push_back(shown);
    });
    const double cpu_start = cpu_seconds();
    clock.start();
    producer.start(5);
    tick.start(20);
    while (clock.elapsed() < qint64(seconds * 1000) && figures.most_pending <= pending_limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    tick.stop();
    producer.stop();
    figures.cpu_share = (cpu_seconds() - cpu_start) / (double(clock.nsecsElapsed()) * 1e-9);
    return figures;
}

// Runs the event loop for a while, so the window is shown and laid out.
void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QApplication app(argc, argv);
    const bool gl = cube::platform_supports_gl_widgets();
    const bool software = gl && cube::is_software_renderer(cube::gl_renderer());
    std::printf("platform %s, series drawn through %s\n", qPrintable(QGuiApplication::platformName()),
                !gl         ? "the painter (no OpenGL here: run under X for the user's figures)"
                : software ? "the painter (a software OpenGL renderer)"
                           : "OpenGL");

    MainWindow w;
    w.resize(1920, 1080);
    w.show();
    w.findChild<QTabWidget*>(QStringLiteral("tabWidget_charts"))->setCurrentIndex(charts_tab_realtime);
    settle(500);

    // A sensor with every channel, rated as the fastest family is.
    auto* sensor = new QSensors;
    sensor->type = 20;
    sensor->accel_axes = sensor->angular_accel_axes = sensor->gyro_axes = 7;
    sensor->has_temperature = sensor->has_external_adc = 1;
    sensor->sample_rate = 256000;
    sensor->accel_scale = 1;
    sensor->rate_texts = {"256000", "128000", "64000", "32000", "16000", "8000", "4000", "2000", "1000", "500", "250"};
    w.txb->sensor = sensor;
    w.txb->sensor_state = Sensor_Detect_Status::Detected;

    // Every real-time series on its chart, and the window laid out with them.
    for (QChartViewWithScrollBar* view : w.charts) {
        if (!view->name.startsWith(QStringLiteral("RealtimeView_")))
            continue;
        for (int i = 0; i < view->series_count; ++i)
            view->show_series(uint8_t(i));
    }
    settle(500);

    // The configuration tree's Sample_Rate combo shows the fastest rate; the view-rate combo then
    // offers what the chart width allows, the highest first.
    auto* sample_rate = new QComboBox;
    sample_rate->addItem(QStringLiteral("256000"));
    w.config_combos.append(sample_rate);
    w.config_combo_index[QStringLiteral("Sample_Rate")] = 0;
    QMetaObject::invokeMethod(&w, "adapt_pps_comboBox");
    auto* pps = w.findChild<QComboBox*>(QStringLiteral("comboBox_pps"));
    w.txb->view_rate = pps->currentText().toDouble();
    w.findChild<QComboBox*>(QStringLiteral("comboBox_time_scope"))->setCurrentText(QStringLiteral("60"));
    w.txb->time_scope = 60;
    const int width = w.findChild<QChartViewWithScrollBar*>(QStringLiteral("chartView_rt_accel"))->viewport()->width();
    std::printf("window %dx%d, accelerometer chart %d px wide, view rate %s Hz, time scope %d s\n", w.width(),
                w.height(), width, qPrintable(pps->currentText()), int(w.txb->time_scope));

    const double stream_rate = 256000;
    const RunFigures main_run = run(w, stream_rate, 10, qsizetype(stream_rate * 10));
    qsizetype points = 0;
    for (QChartViewWithScrollBar* view : w.charts) {
        if (view->name.startsWith(QStringLiteral("RealtimeView_"))) {
            for (const auto& line : view->series)
                points += line->count();
        }
    }
    std::printf("stream %.0f samples/s x 11 channels + magnetometer 1000/s, %zu ticks, %lld points on the charts\n",
                stream_rate, main_run.tick_ms.size(), static_cast<long long>(points));
    std::printf("tick: median %.2f ms, 95th percentile %.2f ms, largest %.2f ms (budget 20 ms)\n",
                percentile(main_run.tick_ms, 0.5), percentile(main_run.tick_ms, 0.95),
                percentile(main_run.tick_ms, 1.0));
    std::printf("tick CPU time of the GUI thread: median %.2f ms, 95th percentile %.2f ms\n",
                percentile(main_run.tick_cpu_ms, 0.5), percentile(main_run.tick_cpu_ms, 0.95));
    std::printf("tick interval: median %.2f ms, 95th percentile %.2f ms; CPU at the real rate %.0f %%;"
                " most pending samples %lld\n",
                percentile(main_run.interval_ms, 0.5), percentile(main_run.interval_ms, 0.95),
                100 * main_run.cpu_share, static_cast<long long>(main_run.most_pending));

    // The series drawn by the painter, as the window chooses on a software rasteriser, against
    // the same series forced through OpenGL, at a 32-kHz stream: first as a newcomer meets it
    // (a three-axis accelerometer, the 1-s time scope, view rate 1000 Hz), then with every
    // channel over the 60-s scope.
    std::printf("GL renderer \"%s\"; a 32-kHz stream with the series by the painter and through OpenGL:\n",
                qPrintable(cube::gl_renderer()));
    std::vector<QLineSeries*> realtime_series;
    for (QChartViewWithScrollBar* view : w.charts) {
        if (view->name.startsWith(QStringLiteral("RealtimeView_")))
            for (const auto& line : view->series)
                realtime_series.push_back(line.get());
    }
    std::vector<bool> chosen;
    for (const QLineSeries* line : realtime_series)
        chosen.push_back(line->useOpenGL());
    const double kept_view_rate = w.txb->view_rate;
    for (const bool newcomer : {true, false}) {
        sensor->angular_accel_axes = sensor->gyro_axes = newcomer ? 0 : 7;
        sensor->has_temperature = sensor->has_external_adc = newcomer ? 0 : 1;
        w.txb->time_scope = newcomer ? 1 : 60;
        w.txb->view_rate = newcomer ? 1000 : kept_view_rate;
        std::printf(" %s:\n", newcomer ? "accelerometer x, y, z, 1 s, view rate 1000 Hz"
                                        : "every channel, 60 s, the highest view rate");
        for (const bool opengl : {false, true}) {
            if (!gl && opengl)
                break;
            for (QLineSeries* line : realtime_series)
                line->setUseOpenGL(opengl);
            settle(300);
            reset_peak();
            const RunFigures f = run(w, 32000, 10, qsizetype(32000 * 10));
            std::printf("  %-8s: tick CPU of the GUI thread median %.2f ms, 95th percentile %.2f ms; tick interval"
                        " median %.2f ms, 95th percentile %.2f ms; CPU %.0f %%; peak memory %.0f MiB;"
                        " SenSPS shown %.0f to %.0f\n",
                        opengl ? "OpenGL" : "painter", percentile(f.tick_cpu_ms, 0.5),
                        percentile(f.tick_cpu_ms, 0.95), percentile(f.interval_ms, 0.5),
                        percentile(f.interval_ms, 0.95), 100 * f.cpu_share, peak_mib(),
                        percentile(f.shown_rate, 0.0), percentile(f.shown_rate, 1.0));
        }
    }
    for (std::size_t i = 0; i < realtime_series.size(); ++i)
        realtime_series[i]->setUseOpenGL(chosen[i]);

    // Faster and faster streams: sustained while the pending lists stop growing, that is while
    // the window takes in a tick's samples faster than they come.
    double sustained = 0;
    for (double rate = 16000; rate <= 64e6; rate *= 2) {
        const qsizetype limit = qsizetype(rate * 2);  // two seconds of samples waiting
        const RunFigures f = run(w, rate, 4, limit);
        const bool bounded = f.bounded(limit);
        std::printf("  %9.0f samples/s: tick median %.2f ms (CPU %.2f ms), interval median %.2f ms, CPU %.0f %%,"
                    " most pending %lld%s\n",
                    rate, percentile(f.tick_ms, 0.5), percentile(f.tick_cpu_ms, 0.5), percentile(f.interval_ms, 0.5),
                    100 * f.cpu_share, static_cast<long long>(f.most_pending), bounded ? "" : "  (not sustained)");
        if (!bounded)
            break;
        sustained = rate;
    }
    std::printf("highest sustained stream rate: %.0f samples/s (every channel)\n", sustained);
    return 0;
}
