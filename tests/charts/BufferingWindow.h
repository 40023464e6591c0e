#pragma once

// Test support: the main window shown with a sensor of a real family, and a stand-in for the
// tick's part in buffering: it copies samples into the full-view and data-analysis buffers the
// way the tick does (only the channels the sensor has, only while a group buffers) and then runs
// both groups' steps.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

#include "MainWindow.h"
#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "QTXB.h"

namespace buffering_test {

// Value of channel c (0-2 acceleration, 3-5 angular acceleration, 6-8 angular rate, 9
// temperature, 10 external ADC) at time t.
using Signal = std::function<double(int channel, double t)>;

inline double ramp(int channel, double t)
{
    return 10.0 * channel + t;
}

// One event of a transition table and what the group shows after it.
struct Step
{
    enum Kind { Click, Tick, Spectra } kind;
    double until;  // Tick: samples up to this time
    BufferingState state;
    QString button;  // text of the start/stop button
    int points;      // points of series 0 of the group's acceleration chart
    int progress;    // value of the group's progress bar; -1: not checked
    bool progress_shown;
};
using Script = QList<Step>;

} // namespace buffering_test

// Declared before the first QTest::addColumn<Script>, which instantiates the meta type.
Q_DECLARE_METATYPE(buffering_test::Script)

namespace buffering_test {

constexpr auto Idle = BufferingState::Idle;
constexpr auto Buffering = BufferingState::Buffering;
constexpr auto Draw = BufferingState::Draw;
constexpr auto Waiting = BufferingState::Waiting;
// The start/stop button of an idle group.
inline const char* const start_text = "Start Buffering ...";

// Columns of a transition table: buffering type (combo index), buffering time, script.
inline void add_transition_columns()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("time");
    QTest::addColumn<Script>("script");
}

inline Step click(BufferingState state, const char* button, int points = 0, int progress = -1, bool shown = false)
{
    return {Step::Click, 0, state, QLatin1String(button), points, progress, shown};
}
inline Step tick(double until, BufferingState state, const char* button, int points = 0, int progress = -1,
                 bool shown = false)
{
    return {Step::Tick, until, state, QLatin1String(button), points, progress, shown};
}
inline Step spectra(BufferingState state, const char* button, int points)
{
    return {Step::Spectra, 0, state, QLatin1String(button), points, -1, false};
}

class BufferingWindow
{
public:
    BufferingWindow()
        : window(std::make_unique<MainWindow>())
    {
        window->show();
        // The tab switching that shows the panels is not under test here.
        for (const char* name : {"groupBox_fv_panel", "groupBox_da", "pushButton_fv_sync", "groupBox_accel",
                                 "groupBox_axis", "groupBox_range", "groupBox_ints", "groupBox_da_type"})
            widget<QWidget>(name)->show();
    }

    template <class T>
    T* widget(const char* name) const
    {
        T* found = window->findChild<T*>(QLatin1String(name));
        if (!found)
            qFatal("no widget %s", name);
        return found;
    }
    QPushButton* button(const char* name) const { return widget<QPushButton>(name); }
    QChartViewWithScrollBar* view(const char* name) const { return widget<QChartViewWithScrollBar>(name); }
    QString status() const { return window->statusBar()->currentMessage(); }

    // A sensor object of the family, detected, streaming at `rate` Hz.
    void use_sensor(const char* family, const char* model, double rate)
    {
        QVERIFY(window->txb->select_sensor(QLatin1String(family), QLatin1String(model)));
        window->txb->sensor_state = Sensor_Detect_Status::Detected;
        window->txb->sensor->sample_rate = rate;
        this->rate = rate;
    }
    QSensors& sensor() const { return *window->txb->sensor; }

    // Picks a buffering type and time through the form's own signals.
    void set_type(const char* combo, int index)
    {
        auto* box = widget<QComboBox>(combo);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    void set_time(const char* edit, const QString& text) { widget<QLineEdit>(edit)->setText(text); }

    // One tick that brings the samples up to `until` (every sample, in order, one per 1/rate):
    // each is copied into the groups that buffer, and both steps run after.
    void tick(double until)
    {
        const QSensors& s = sensor();
        MainWindow& w = *window;
        for (; next_sample * (1.0 / rate) <= until + 1e-12; ++next_sample) {
            const double t = next_sample / rate;
            if (w.fv_state == BufferingState::Buffering) {
                w.fv_time.append(t);
                for (int a = 0; a < 3; ++a) {
                    if (s.accel_axes & (1u << a))
                        w.fv_accel[a].append(signal(a, t));
                    if (s.angular_accel_axes & (1u << a))
                        w.fv_angular_accel[a].append(signal(3 + a, t));
                    if (s.gyro_axes & (1u << a))
                        w.fv_gyro[a].append(signal(6 + a, t));
                }
                if (s.has_temperature)
                    w.fv_temperature.append(signal(9, t));
                if (s.has_external_adc)
                    w.fv_external_adc.append(signal(10, t));
            }
            if (w.da_state == BufferingState::Buffering) {
                w.da_time.append(t);
                for (int a = 0; a < 3; ++a) {
                    if (s.accel_axes & (1u << a))
                        w.da_accel[a].append(signal(a, t));
                    if (s.angular_accel_axes & (1u << a))
                        w.da_angular_accel[a].append(signal(3 + a, t));
                    if (s.gyro_axes & (1u << a))
                        w.da_gyro[a].append(signal(6 + a, t));
                }
            }
            w.txb->last_time = t;
        }
        w.update_full_view();
        w.update_data_analysis();
    }

    // Ticks (with one more sample each) until the spectra of the data analysis are drawn.
    void tick_until_spectra_drawn()
    {
        QTRY_VERIFY_WITH_TIMEOUT(window->txb->fft_done(), 20000);
        tick(next_sample / rate);
        QVERIFY(window->da_state != BufferingState::Waiting);
    }

    // Runs the current row of a transition table (add_transition_columns()) on the group, then
    // checks what every group shows after it: when idle, the charts drawn and its buttons back;
    // otherwise its busy animation.
    void run_transitions(const QString& group)
    {
        QFETCH(int, type);
        QFETCH(QString, time);
        QFETCH(Script, script);
        run(script, group, type, time);
        if (QTest::currentTestFailed())
            return;
        const bool fv = group == QLatin1String("fv");
        const bool busy = fv ? bool(window->fv_busy_movie) : bool(window->da_busy_movie);
        if ((fv ? window->fv_state : window->da_state) == BufferingState::Idle) {
            QCOMPARE(status(), QStringLiteral("Charts Drawn."));
            QVERIFY(button(fv ? "pushButton_fv_sb" : "pushButton_da_sb")->isEnabled());
            QVERIFY(button(fv ? "pushButton_fv_sync" : "pushButton_da_sync")->isEnabled());
            QVERIFY(!busy);
        } else {
            QVERIFY(busy);
        }
    }

    // Sets the group's buffering type and time through its form, then runs the script on it.
    void run(const Script& script, const QString& group, int type, const QString& time)
    {
        const QByteArray g = group.toLatin1();
        set_type(QByteArray("comboBox_" + g + "_buffering_type").constData(), type);
        set_time(QByteArray("lineEdit_" + g + "_buffering_time").constData(), time);
        run(script, group);
    }

    // Runs a transition table on one group: "fv" or "da".
    void run(const Script& script, const QString& group)
    {
        const bool fv = group == QLatin1String("fv");
        QPushButton* start = button(fv ? "pushButton_fv_sb" : "pushButton_da_sb");
        QChartViewWithScrollBar* chart = view(fv ? "chartView_fv_accel" : "chartView_da_accel");
        auto* bar = widget<QProgressBar>(fv ? "progressBar_fv" : "progressBar_da");
        for (int i = 0; i < script.size(); ++i) {
            const Step& step = script[i];
            switch (step.kind) {
            case Step::Click:
                start->click();
                break;
            case Step::Tick:
                tick(step.until);
                break;
            case Step::Spectra:
                tick_until_spectra_drawn();
                break;
            }
            if (QTest::currentTestFailed())
                return;
            const QByteArray where = "step " + QByteArray::number(i);
            const BufferingState state = fv ? window->fv_state : window->da_state;
            QVERIFY2(state == step.state, where + ": state " + QByteArray::number(int(state)));
            QVERIFY2(start->text() == step.button, where + ": " + start->text().toUtf8());
            QVERIFY2(chart->point_count(0) == step.points,
                     where + ": " + QByteArray::number(chart->point_count(0)) + " points");
            if (step.progress >= 0)
                QVERIFY2(bar->value() == step.progress, where + ": progress " + QByteArray::number(bar->value()));
            QVERIFY2(!bar->isHidden() == step.progress_shown, where + ": progress bar shown or hidden");
        }
    }

    std::unique_ptr<MainWindow> window;
    Signal signal = ramp;
    double rate = 1000;
    qint64 next_sample = 1;  // the first sample comes at 1/rate
};

} // namespace buffering_test
