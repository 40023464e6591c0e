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
// First it sets the window beside the plain Qt Charts program (PlainCharts) at its fastest: the
// same seven charts at the same places, series and point counts, fed with Qt Charts alone (each
// tick's points picked at the view rate, one replace() per series, the x axis moved to the data
// and a repaint asked for), at a 3200-Hz stream with view rate 1000 Hz and at the 256-kHz stream.
// The plain program runs by the painter and, where an OpenGL context can be made, with OpenGL
// series, each in a process of its own after the window's run. Both are set side by side by the
// CPU time of a drawn frame (a redraw of the acceleration chart): that of every thread of the
// process, less the stand-in stream's appends, over the frames drawn in 10 s. With OpenGL series
// on a software renderer the renderer's threads take most of it and the frames come a few times
// a second, so the GUI thread's tick says little of the cost. The section prints both ways, and
// the window's ratio to the cheaper, saying which.
// With --compare it prints only that; --large makes the window 2560 x 1440 instead of 1920 x 1080.
// Each section (the two comparisons, the 256-kHz run, the four 32-kHz runs, the rising rates) runs
// in a process of its own with a fresh window; --section NAME runs one of them alone.
//
// Run it as a user runs the program, under X with OpenGL, for example:
//   QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 2560x1440x24" build/bin/bench_realtime

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineSeries>
#include <QProcess>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "PaintCounter.h"
#include "MainWindow.h"
#include "PlainCharts.h"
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

// The window's seven real-time charts, in the order of their series' channels.
const char* const realtime_chart_names[] = {"chartView_rt_accel", "chartView_rt_angular_accel", "chartView_rt_gyro",
                                            "chartView_rt_temp",  "chartView_rt_EADC",          "chartView_rt_magnet",
                                            "chartView_rt_magnet_temp"};

constexpr std::size_t realtime_chart_count = std::size(realtime_chart_names);

// Counts the paints of the real-time charts' viewports, in the order of the chart names: how
// often each chart is redrawn. The acceleration chart's, the first, tell the drawn frames.
class ChartPaints
{
public:
    explicit ChartPaints(const std::array<QWidget*, realtime_chart_count>& shown)
        : viewports(shown)
    {
        for (std::size_t i = 0; i < counters.size(); ++i)
            viewports[i]->installEventFilter(&counters[i]);
    }

    explicit ChartPaints(const MainWindow& w)
        : ChartPaints(viewports_of(w))
    {
    }

    static std::array<QWidget*, realtime_chart_count> viewports_of(const MainWindow& w)
    {
        std::array<QWidget*, realtime_chart_count> found{};
        for (std::size_t i = 0; i < found.size(); ++i)
            found[i] = w.findChild<QChartViewWithScrollBar*>(QLatin1String(realtime_chart_names[i]))->viewport();
        return found;
    }

    int first_chart_paints() const { return counters[0].paints; }

    // False for a chart that lies wholly outside the visible part of its tab (it is not drawn).
    bool on_screen(std::size_t i) const { return !viewports[i]->visibleRegion().isEmpty(); }

    void restart()
    {
        for (PaintCounter& counter : counters)
            counter.paints = 0;
        clock.start();
    }

    // Redraws a second of each chart since the restart, in the order of the chart names.
    std::vector<double> rates() const
    {
        const double seconds = double(clock.nsecsElapsed()) * 1e-9;
        std::vector<double> result;
        for (const PaintCounter& counter : counters)
            result.push_back(double(counter.paints) / seconds);
        return result;
    }

private:
    std::array<PaintCounter, realtime_chart_count> counters;
    std::array<QWidget*, realtime_chart_count> viewports{};
    QElapsedTimer clock;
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
    // What a drawn frame costs, for a run that counted its paints: the CPU time of every thread
    // of the process (the renderer's too) less the stand-in stream's appends, over the frames.
    // A drawn frame is a tick whose change reached the screen: one after which the acceleration
    // chart, whose lines every tick moves, was painted before the next tick (a chart may be
    // painted more than once for one tick).
    double seconds = 0;
    double drawing_cpu_s = 0;
    int frames = 0;

    double frame_cpu_ms() const { return frames > 0 ? drawing_cpu_s * 1e3 / frames : 0; }
    double frames_per_second() const { return seconds > 0 ? frames / seconds : 0; }
    double cores() const { return seconds > 0 ? drawing_cpu_s / seconds : 0; }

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

// What a run drives: the pending lists it fills, how the charts start empty, and the tick.
struct Subject
{
    QTXB& txb;
    std::function<void()> clear;
    std::function<void()> tick;
    const QLabel* sps_label = nullptr;  // the window's rate label, read after each tick
    ChartPaints* paints = nullptr;      // the charts' redraws, counted from the run's start
};

Subject window_subject(MainWindow& w, ChartPaints* paints = nullptr)
{
    return {*w.txb, [&w] { w.clear_charts(ChartClearFlags::Realtime); }, [&w] { w.ui_timer_tick(); },
            w.findChild<QLabel*>(QStringLiteral("label_sensor_sps")), paints};
}

// Runs the tick at 20 ms for `seconds` while the stream is appended at `rate`, with the window
// drawing in between; the charts first get a full time scope of history. A run whose pending
// lists pass `pending_limit` ends there.
RunFigures run(const Subject& subject, double rate, double seconds, qsizetype pending_limit, bool quiet = false)
{
    subject.clear();
    Stream stream(subject.txb, rate, 1000);
    stream.prefill(double(subject.txb.time_scope), std::min(rate, subject.txb.view_rate));
    QElapsedTimer first;
    first.start();
    subject.tick();
    if (!quiet)
        std::printf("  first tick, with %d s of history to draw: %.0f ms\n", int(subject.txb.time_scope),
                    double(first.nsecsElapsed()) * 1e-6);

    RunFigures figures;
    QElapsedTimer clock;
    QElapsedTimer since_tick;
    // The stand-in for the board's decoder is no part of what either program draws: its CPU
    // time is kept apart.
    double stream_cpu = 0;
    const auto advance = [&] {
        const double before = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
        stream.advance_to(double(clock.nsecsElapsed()) * 1e-9);
        stream_cpu += cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - before;
    };
    QTimer producer;  // the decoder appends as frames come in
    producer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&producer, &QTimer::timeout, advance);
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    // The event loop as the program runs it, asleep while nothing is due: a loop of
    // processEvents with a time limit never sleeps, and its spin would count as drawing.
    QEventLoop loop;
    QTimer end;
    end.setSingleShot(true);
    end.setTimerType(Qt::PreciseTimer);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    int paints_at_tick = -1;
    const auto count_frame = [&] {
        if (!subject.paints)
            return;
        const int paints = subject.paints->first_chart_paints();
        figures.frames += paints_at_tick >= 0 && paints > paints_at_tick;
        paints_at_tick = paints;
    };
    QObject::connect(&tick, &QTimer::timeout, [&] {
        advance();
        count_frame();
        figures.most_pending = std::max(figures.most_pending, stream.pending());
        figures.pending.push_back(double(stream.pending()));
        if (figures.most_pending > pending_limit)
            loop.quit();
        if (since_tick.isValid())
            figures.interval_ms.push_back(double(since_tick.nsecsElapsed()) * 1e-6);
        since_tick.start();
        QElapsedTimer one;
        const double cpu_before = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
        one.start();
        subject.tick();
        figures.tick_ms.push_back(double(one.nsecsElapsed()) * 1e-6);
        figures.tick_cpu_ms.push_back((cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - cpu_before) * 1e3);
        if (subject.sps_label) {
            const double shown = subject.sps_label->text().section(QLatin1Char(' '), -1).toDouble();
            if (shown > 0)
                figures.shown_rate.push_back(shown);
        }
    });
    const double cpu_start = cpu_seconds();
    if (subject.paints)
        subject.paints->restart();
    clock.start();
    producer.start(5);
    tick.start(20);
    end.start(int(seconds * 1000));
    loop.exec();
    tick.stop();
    producer.stop();
    // The last tick's paint.
    QCoreApplication::processEvents();
    count_frame();
    figures.seconds = double(clock.nsecsElapsed()) * 1e-9;
    const double process_cpu = cpu_seconds() - cpu_start;
    figures.cpu_share = process_cpu / figures.seconds;
    figures.drawing_cpu_s = process_cpu - stream_cpu;
    return figures;
}

// The plain program's seven charts (PlainCharts: at the window's chart places, with the window's
// series), fed from pending lists of its own. A tick picks the samples more than 0.95 of a view
// period apart, gives each series its points in one replace(), moves the x axis to the data and
// asks for a repaint; the y axes are set once to the history's bounds, which fixed data bounds
// give a plain program for nothing.
class PlainRealtime
{
public:
    PlainRealtime(QSize size, const std::vector<PlainCharts::Place>& places, bool opengl, QSensors* sensor)
        : pending(QTXB::RecordFile), plain(size, places, opengl)
    {
        pending.sensor = sensor;
        // In the order of the charts' series.
        QList<double>* const values[] = {&pending.accel_series[0],         &pending.accel_series[1],
                                         &pending.accel_series[2],         &pending.angular_accel_series[0],
                                         &pending.angular_accel_series[1], &pending.angular_accel_series[2],
                                         &pending.gyro_series[0],          &pending.gyro_series[1],
                                         &pending.gyro_series[2],          &pending.temperature_series,
                                         &pending.external_adc_series,     &pending.magnet_series[0],
                                         &pending.magnet_series[1],        &pending.magnet_series[2],
                                         &pending.magnet_norm_series,      &pending.magnet_temperature_series};
        std::size_t next_values = 0;
        for (const char* name : realtime_chart_names) {
            const PlainCharts::Chart* found = plain.find(name);
            if (!found)
                continue;
            Chart chart;
            chart.plain = found;
            chart.magnet = std::strstr(name, "magnet") != nullptr;
            for (QLineSeries* series : found->lines) {
                if (next_values < std::size(values))
                    chart.lines.push_back({series, values[next_values], {}, {}});
                ++next_values;
            }
            charts.push_back(std::move(chart));
        }
        complete = next_values == std::size(values) && charts.size() == std::size(realtime_chart_names);
    }

    // Whether the places held the seven charts with every channel's series.
    bool complete = false;

    Subject subject(ChartPaints* paints)
    {
        return {pending, [this] { clear(); }, [this] { tick(); }, nullptr, paints};
    }

    // The charts' viewports in the order of the chart names.
    std::array<QWidget*, realtime_chart_count> viewports() const
    {
        std::array<QWidget*, realtime_chart_count> found{};
        for (std::size_t i = 0; i < charts.size() && i < found.size(); ++i)
            found[i] = charts[i].plain->view->viewport();
        return found;
    }

    void clear()
    {
        plain.clear();
        for (Chart& chart : charts) {
            for (Line& line : chart.lines)
                line.points.clear();
        }
        ranged = false;
        last_shown = 0;
        last_shown_magnet = 0;
        build_ms.clear();
    }

    void tick()
    {
        const double window = pending.time_scope;
        const double build_start = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
        pick(pending.time_series, last_shown, false);
        pick(pending.magnet_time_series, last_shown_magnet, true);
        // The lists handed over: what was there, less what left the time scope, and the new.
        for (Chart& chart : charts) {
            for (Line& line : chart.lines) {
                if (line.fresh.isEmpty())
                    continue;
                const double last = line.fresh.last().x();
                qsizetype old = 0;
                while (old < line.points.size() && last - line.points[old].x() > window)
                    ++old;
                QList<QPointF> next;
                next.reserve(line.points.size() - old + line.fresh.size());
                next.append(line.points.cbegin() + old, line.points.cend());
                next.append(line.fresh);
                line.points = std::move(next);
                line.fresh.clear();
            }
        }
        build_ms.push_back((cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - build_start) * 1e3);
        for (Chart& chart : charts) {
            for (Line& line : chart.lines)
                line.series->replace(line.points);
            const QList<QPointF>& first = chart.lines.front().points;
            if (first.size() > 1)
                chart.plain->x->setRange(first.first().x(), first.last().x());
            if (!ranged)
                set_y_range(chart);
            chart.plain->view->chart()->update();
        }
        ranged = true;
        pending.time_series.clear();
        pending.magnet_time_series.clear();
        for (Chart& chart : charts) {
            for (Line& line : chart.lines)
                line.values->clear();
        }
    }

    qsizetype point_count() const { return plain.points(); }

    QTXB pending;
    std::vector<double> build_ms;  // per tick, the GUI thread's CPU time spent building the lists

private:
    struct Line
    {
        QLineSeries* series;
        QList<double>* values;
        QList<QPointF> points;  // what the series was last given
        QList<QPointF> fresh;   // this tick's points
    };
    struct Chart
    {
        const PlainCharts::Chart* plain = nullptr;
        bool magnet = false;
        std::vector<Line> lines;
    };

    void pick(const QList<double>& times, double& last, bool magnet)
    {
        const double gap = (1.0 / pending.view_rate) * 0.95;
        for (qsizetype i = 0; i < times.size(); ++i) {
            const double t = times[i];
            if (!(t > gap + last))
                continue;
            last = t;
            for (Chart& chart : charts) {
                if (chart.magnet != magnet)
                    continue;
                for (Line& line : chart.lines) {
                    if (i < line.values->size())
                        line.fresh.append(QPointF(t, (*line.values)[i]));
                }
            }
        }
    }

    // The chart's y axis over what its lines hold, with a tenth of a margin.
    static void set_y_range(const Chart& chart)
    {
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        for (const Line& line : chart.lines) {
            for (const QPointF& point : line.points) {
                low = std::min(low, point.y());
                high = std::max(high, point.y());
            }
        }
        if (low > high)
            return;
        const double margin = std::max(0.1 * (high - low), 1e-3);
        chart.plain->y->setRange(low - margin, high + margin);
    }

    PlainCharts plain;
    std::vector<Chart> charts;
    bool ranged = false;
    double last_shown = 0;
    double last_shown_magnet = 0;
};

qsizetype realtime_point_count(const MainWindow& w)
{
    qsizetype points = 0;
    for (const QChartViewWithScrollBar* view : w.charts) {
        if (view->name.startsWith(QStringLiteral("RealtimeView_"))) {
            for (int i = 0; i < view->series_count; ++i)
                points += view->point_count(uint8_t(i));
        }
    }
    return points;
}

// The points the real-time series hold: what Qt Charts maps, strokes and paints.
qsizetype realtime_shown_count(const MainWindow& w)
{
    qsizetype points = 0;
    for (const QChartViewWithScrollBar* view : w.charts) {
        if (view->name.startsWith(QStringLiteral("RealtimeView_"))) {
            for (const auto& line : view->series)
                points += line->count();
        }
    }
    return points;
}

// Runs the event loop for a while, so the window is shown and laid out.
void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The figures of a tick's CPU time, for one line.
std::string tick_figures(const std::vector<double>& tick_cpu_ms)
{
    char text[96];
    std::snprintf(text, sizeof text, "median %.2f ms, 95th percentile %.2f ms", percentile(tick_cpu_ms, 0.5),
                  percentile(tick_cpu_ms, 0.95));
    return text;
}

// One way of the plain program at one stream rate and view rate (see plain_section): what a
// drawn frame cost it, its frames a second and cores, and its ticks' CPU times of the GUI
// thread; nothing where it failed.
struct PlainWay
{
    double frame_cpu_ms = 0;
    double frames_per_second = 0;
    double cores = 0;
    std::vector<double> tick_cpu_ms;

    // What plain_section reports, in that order.
    static std::vector<double> report_of(const RunFigures& f)
    {
        std::vector<double> figures{f.frame_cpu_ms(), f.frames_per_second(), f.cores()};
        figures.insert(figures.end(), f.tick_cpu_ms.begin(), f.tick_cpu_ms.end());
        return figures;
    }

    static PlainWay from_report(const std::vector<double>& figures)
    {
        PlainWay way;
        if (figures.size() < 4)
            return way;
        way.frame_cpu_ms = figures[0];
        way.frames_per_second = figures[1];
        way.cores = figures[2];
        way.tick_cpu_ms.assign(figures.begin() + 3, figures.end());
        return way;
    }

    bool measured() const { return frame_cpu_ms > 0; }
};

// "<frame CPU> ms of CPU a drawn frame, <fps> frames a second on <cores> cores; tick CPU of the
// GUI thread <median and 95th percentile>", for one line.
std::string frame_figures(double frame_cpu_ms, double frames_per_second, double cores,
                          const std::vector<double>& tick_cpu_ms)
{
    char text[192];
    std::snprintf(text, sizeof text, "%.1f ms of CPU a drawn frame, %.1f frames a second on %.2f cores; tick CPU of"
                  " the GUI thread %s", frame_cpu_ms, frames_per_second, cores, tick_figures(tick_cpu_ms).c_str());
    return text;
}

struct PlainWays
{
    bool gl = false;
    PlainWay painter;
    PlainWay opengl;
};

PlainWays plain_ways(MainWindow& w, double rate, double view_rate)
{
    PlainWays ways;
    ways.gl = cube::platform_supports_gl_widgets();
    const std::vector<PlainCharts::Place> places = PlainCharts::places_of(
        w, std::vector<const char*>(std::begin(realtime_chart_names), std::end(realtime_chart_names)));
    const QStringList arguments = {QStringLiteral("--plain"),   QString::number(w.width()),
                                   QString::number(w.height()), QString::number(rate, 'f', 0),
                                   QString::number(view_rate),  QString::number(w.txb->time_scope)};
    ways.painter = PlainWay::from_report(PlainCharts::run(arguments, false, places));
    if (ways.gl)
        ways.opengl = PlainWay::from_report(PlainCharts::run(arguments, true, places));
    return ways;
}

// The window's run at one stream rate and view rate, 10 s, the time scope filled with history
// first, beside the plain program's at its fastest by the CPU time of a drawn frame, every
// thread's: with OpenGL series the renderer's threads draw, and the GUI thread's tick is only
// part of the cost.
bool compare(MainWindow& w, double rate, double view_rate, bool opengl)
{
    w.txb->view_rate = view_rate;
    const qsizetype limit = qsizetype(rate * 10);
    ChartPaints paints(w);
    const RunFigures ours = run(window_subject(w, &paints), rate, 10, limit, true);
    const std::vector<double> redraws = paints.rates();
    std::vector<bool> on_screen;
    for (std::size_t i = 0; i < redraws.size(); ++i)
        on_screen.push_back(paints.on_screen(i));
    const qsizetype our_points = realtime_point_count(w);
    const qsizetype our_shown = realtime_shown_count(w);
    const double ours_median = percentile(ours.tick_cpu_ms, 0.5);
    std::printf(" stream %.0f samples/s x 11 channels + magnetometer 1000/s, view rate %.0f Hz, %d s scope:\n", rate,
                view_rate, int(w.txb->time_scope));
    std::printf("  ours: %s; interval median %.1f ms; %zu ticks, %lld points, %lld of them on the series\n",
                frame_figures(ours.frame_cpu_ms(), ours.frames_per_second(), ours.cores(), ours.tick_cpu_ms).c_str(),
                percentile(ours.interval_ms, 0.5), ours.tick_cpu_ms.size(), static_cast<long long>(our_points),
                static_cast<long long>(our_shown));
    std::printf("  ours: redraws a second of each chart on screen (target at least 25):");
    for (std::size_t i = 0; i < redraws.size(); ++i) {
        if (on_screen[i])
            std::printf(" %s %.1f", realtime_chart_names[i] + std::strlen("chartView_rt_"), redraws[i]);
    }
    std::printf("; below the visible part of the tab, not drawn:");
    for (std::size_t i = 0; i < redraws.size(); ++i) {
        if (!on_screen[i])
            std::printf(" %s %.1f", realtime_chart_names[i] + std::strlen("chartView_rt_"), redraws[i]);
    }
    std::printf("\n");

    const PlainWays plain = plain_ways(w, rate, view_rate);
    if (!plain.painter.measured() || (plain.gl && !plain.opengl.measured())) {
        std::fprintf(stderr, "the plain Qt Charts program failed\n");
        return false;
    }
    const bool opengl_faster = plain.gl && plain.opengl.frame_cpu_ms < plain.painter.frame_cpu_ms;
    const PlainWay& fastest = opengl_faster ? plain.opengl : plain.painter;
    const double ratio = ours.frame_cpu_ms() / fastest.frame_cpu_ms;
    std::printf("  ours against %s, by the CPU of a drawn frame: %.1f / %.1f ms = %.2fx (target at most 1.2x%s)\n",
                PlainCharts::at_its_fastest(plain.gl, opengl_faster).c_str(), ours.frame_cpu_ms(),
                fastest.frame_cpu_ms, ratio, ratio > 1.2 ? ", over" : "");
    // The series show what the plot's columns can of the points: before that, every channel over
    // 60 s took 336-356 ms of the GUI thread by the painter here, 7 ms through OpenGL.
    const double tick_target = opengl ? 5 : 20;
    const double interval = percentile(ours.interval_ms, 0.5);
    std::printf("  target for ours: tick CPU median at most %.0f ms (%.2f ms%s)", tick_target, ours_median,
                ours_median > tick_target ? ", over" : "");
    if (!opengl)
        std::printf(", interval median at most 40 ms (%.1f ms%s)", interval, interval > 40 ? ", over" : "");
    std::printf("\n");
    return true;
}

// The plain program's process: its seven charts in a window of the given size at a stream rate,
// view rate and time scope, 10 s, then what a drawn frame cost it (PlainWay) for the section
// that started it. Arguments: --plain WIDTH HEIGHT RATE VIEW_RATE SCOPE [painter|opengl] PLACES...
int plain_section(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::optional<PlainCharts::Options> options = argc > 6 ? PlainCharts::options(argc, argv, 7) : std::nullopt;
    if (!options) {
        std::fprintf(stderr, "usage: bench_realtime --plain WIDTH HEIGHT RATE VIEW_RATE SCOPE [%s|%s] PLACES...\n",
                     PlainCharts::painter_mode, PlainCharts::opengl_mode);
        return 2;
    }
    const QSize size(std::atoi(argv[2]), std::atoi(argv[3]));
    const double rate = std::atof(argv[4]);
    auto* sensor = new QSensors;
    sensor->accel_axes = sensor->angular_accel_axes = sensor->gyro_axes = 7;
    sensor->has_temperature = sensor->has_external_adc = 1;
    PlainRealtime plain(size, options->places, options->opengl, sensor);
    if (!plain.complete) {
        std::fprintf(stderr, "the plain program's places are not the seven real-time charts with every channel\n");
        return 2;
    }
    plain.pending.view_rate = std::atof(argv[5]);
    plain.pending.time_scope = std::atoi(argv[6]);
    ChartPaints paints(plain.viewports());
    const RunFigures f = run(plain.subject(&paints), rate, 10, qsizetype(rate * 10), true);
    std::printf("  %s: %s (of which building its lists %.2f ms); interval median %.1f ms; %zu ticks, %lld points\n",
                PlainCharts::name(options->opengl),
                frame_figures(f.frame_cpu_ms(), f.frames_per_second(), f.cores(), f.tick_cpu_ms).c_str(),
                percentile(plain.build_ms, 0.5), percentile(f.interval_ms, 0.5), f.tick_cpu_ms.size(),
                static_cast<long long>(plain.point_count()));
    PlainCharts::report(PlainWay::report_of(f));
    return f.frames > 0 ? 0 : 1;
}

// The sections of a whole run, each measured in a process of its own from a freshly shown
// window: once a section's series have gone through OpenGL on a software renderer, the window
// and the renderer stay in another state (the tick interval grew to 76-90 ms and the process
// took 3 to 4 cores where a fresh one took 20 ms and one core), and so would every section after
// it. The comparisons come first; --compare runs only those.
const char* const compare_sections[] = {"compare-painter", "compare-opengl"};
const char* const other_sections[] = {"main",
                                      "32k-newcomer-painter",
                                      "32k-newcomer-opengl",
                                      "32k-every-painter",
                                      "32k-every-opengl",
                                      "sustained"};

// Runs each section in a child process of this program, its output forwarded; the failures.
int run_sections(bool compare_only, bool large)
{
    std::vector<const char*> sections(std::begin(compare_sections), std::end(compare_sections));
    if (!compare_only)
        sections.insert(sections.end(), std::begin(other_sections), std::end(other_sections));
    int failures = 0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const std::string section = sections[i];
        if (section == "32k-newcomer-painter")
            std::printf("a 32-kHz stream with the series by the painter and through OpenGL:\n");
        QStringList arguments{QStringLiteral("--section"), QString::fromLatin1(sections[i])};
        if (large)
            arguments << QStringLiteral("--large");
        // The window's size and the renderer are the same in every section: said once.
        if (i > 0)
            arguments << QStringLiteral("--no-header");
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), arguments);
        child.waitForFinished(-1);
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            std::printf("section %s failed\n", sections[i]);
            ++failures;
        }
        if (section == "32k-every-opengl")
            std::printf("  target: peak memory no higher than before the series showed only what the plot's columns"
                        " can (799-800 MiB here)\n");
    }
    return failures;
}

// Every real-time series drawn by the painter or forced through OpenGL.
void draw_series_through_opengl(MainWindow& w, bool opengl)
{
    for (QChartViewWithScrollBar* view : w.charts) {
        if (view->name.startsWith(QStringLiteral("RealtimeView_")))
            for (const auto& line : view->series)
                line->setUseOpenGL(opengl);
    }
    settle(300);
}

int run_section(const std::string& section, bool large, bool header)
{
    const bool gl = cube::platform_supports_gl_widgets();
    const bool software = gl && cube::is_software_renderer(cube::gl_renderer());
    if (header)
        std::printf("platform %s, series drawn through %s; GL renderer \"%s\"\n",
                    qPrintable(QGuiApplication::platformName()),
                    !gl         ? "the painter (no OpenGL here: run under X for the user's figures)"
                    : software ? "the painter (a software OpenGL renderer)"
                               : "OpenGL",
                    gl ? qPrintable(cube::gl_renderer()) : "none");
    const bool opengl = section.size() > 7 && section.compare(section.size() - 7, 7, "-opengl") == 0;
    if (opengl && !gl) {
        std::printf("%s: no OpenGL here, not measured\n", section.c_str());
        return 0;
    }

    MainWindow w;
    w.resize(large ? 2560 : 1920, large ? 1440 : 1080);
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
    if (header)
        std::printf("window %dx%d, accelerometer chart %d px wide, view rate %s Hz, time scope %d s\n", w.width(),
                    w.height(), width, qPrintable(pps->currentText()), int(w.txb->time_scope));
    const double highest_view_rate = w.txb->view_rate;

    if (section == "compare-painter" || section == "compare-opengl") {
        // Ours beside the plain program, first at the rate of the commonest sensors, then at the
        // fastest; the series drawn as the window chooses here, or through OpenGL as on a
        // machine with a graphics card: Qt Charts' own share of the tick differs widely between
        // the two.
        if (opengl)
            draw_series_through_opengl(w, true);
        std::printf("the window's drawn frames, series drawn %s, beside a plain Qt Charts program's with the same"
                    " charts and points, by the painter and with OpenGL series:\n",
                    opengl ? "through OpenGL" : "as the window chooses");
        const bool done = compare(w, 3200, 1000, opengl) && compare(w, 256000, highest_view_rate, opengl);
        return done ? 0 : 1;
    }

    if (section == "main") {
        const double stream_rate = 256000;
        const RunFigures main_run = run(window_subject(w), stream_rate, 10, qsizetype(stream_rate * 10));
        const qsizetype points = realtime_point_count(w);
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
        return 0;
    }

    if (section.rfind("32k-", 0) == 0) {
        // The series drawn by the painter, as the window chooses on a software rasteriser, or
        // forced through OpenGL, at a 32-kHz stream: as a newcomer meets it (a three-axis
        // accelerometer, the 1-s time scope, view rate 1000 Hz), or with every channel over the
        // 60-s scope.
        const bool newcomer = section.rfind("32k-newcomer-", 0) == 0;
        sensor->angular_accel_axes = sensor->gyro_axes = newcomer ? 0 : 7;
        sensor->has_temperature = sensor->has_external_adc = newcomer ? 0 : 1;
        w.txb->time_scope = newcomer ? 1 : 60;
        w.txb->view_rate = newcomer ? 1000 : highest_view_rate;
        draw_series_through_opengl(w, opengl);
        reset_peak();
        const RunFigures f = run(window_subject(w), 32000, 10, qsizetype(32000 * 10));
        std::printf("  %s, %-7s: tick CPU of the GUI thread median %.2f ms, 95th percentile %.2f ms; tick"
                    " interval median %.2f ms, 95th percentile %.2f ms; CPU %.0f %%; peak memory %.0f MiB;"
                    " SenSPS shown %.0f to %.0f\n",
                    newcomer ? "accelerometer x, y, z, 1 s, view rate 1000 Hz" : "every channel, 60 s, the highest view rate",
                    opengl ? "OpenGL" : "painter", percentile(f.tick_cpu_ms, 0.5), percentile(f.tick_cpu_ms, 0.95),
                    percentile(f.interval_ms, 0.5), percentile(f.interval_ms, 0.95), 100 * f.cpu_share, peak_mib(),
                    percentile(f.shown_rate, 0.0), percentile(f.shown_rate, 1.0));
        return 0;
    }

    if (section == "sustained") {
        // Faster and faster streams: sustained while the pending lists stop growing, that is
        // while the window takes in a tick's samples faster than they come.
        double sustained = 0;
        for (double rate = 16000; rate <= 64e6; rate *= 2) {
            const qsizetype limit = qsizetype(rate * 2);  // two seconds of samples waiting
            const RunFigures f = run(window_subject(w), rate, 4, limit);
            const bool bounded = f.bounded(limit);
            std::printf("  %9.0f samples/s: tick median %.2f ms (CPU %.2f ms), interval median %.2f ms, CPU %.0f %%,"
                        " most pending %lld%s\n",
                        rate, percentile(f.tick_ms, 0.5), percentile(f.tick_cpu_ms, 0.5),
                        percentile(f.interval_ms, 0.5), 100 * f.cpu_share, static_cast<long long>(f.most_pending),
                        bounded ? "" : "  (not sustained)");
            if (!bounded)
                break;
            sustained = rate;
        }
        std::printf("highest sustained stream rate: %.0f samples/s (every channel)\n", sustained);
        return 0;
    }

    std::fprintf(stderr, "no section %s\n", section.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // --large: a 2560 x 1440 screen's window instead of a 1920 x 1080 one.
    bool large = false;
    bool compare_only = false;
    bool header = true;
    std::string section;
    if (argc > 1 && std::strcmp(argv[1], "--plain") == 0)
        return plain_section(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--large")
            large = true;
        else if (argument == "--compare")
            compare_only = true;
        else if (argument == "--no-header")
            header = false;
        else if (argument == "--section" && i + 1 < argc)
            section = argv[++i];
    }
    if (section.empty()) {
        QCoreApplication app(argc, argv);
        return run_sections(compare_only, large);
    }
    QApplication app(argc, argv);
    return run_section(section, large, header);
}
