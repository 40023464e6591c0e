#pragma once

// Test support: the real main window with a sensor object of chosen channels in its live board
// object, and a stream of known samples appended to the board's pending lists as its decoder
// appends them.

#include <QList>
#include <QPointF>
#include <QString>

#include <cmath>
#include <memory>

#include "MainWindow.h"
#include "QChartViewWithScrollBar.h"
#include "QSensors.h"
#include "QSerialPortAsync.h"
#include "QTXB.h"
#include <QTest>

namespace live_test {

// Connects the window to a board's port as the connect command does (open, clear, reset the link,
// ask for the sensor, start the tick) and waits until the sensor is detected.
inline bool connect_to_board(MainWindow& w, const QString& port)
{
    QTXB& txb = *w.txb;
    w.serial->setPortName(port);
    if (!w.serial->open(QIODevice::ReadWrite))
        return false;
    w.serial->clear();
    txb.reset_link();
    txb.firmware_received = true;
    txb.request_sensor_model();
    w.ui_timer.start(20);
    return QTest::qWaitFor([&] { return txb.sensor && txb.sensor_state == Sensor_Detect_Status::Detected; },
                           10000);
}

// The channels of a sensor; every axis mask 7 and both single channels by default.
struct Channels
{
    uint8_t accel = 7;
    uint8_t angular_accel = 7;
    uint8_t gyro = 7;
    uint8_t interrupts = 0;
    bool temperature = true;
    bool external_adc = true;
};

// The value of channel c of sample i: distinct per channel and sample.
inline double value_of(int channel, qsizetype sample)
{
    return channel * 1000.0 + std::sin(0.01 * double(sample)) * (channel + 1);
}

struct LiveWindow
{
    explicit LiveWindow(const Channels& channels = {}, double sample_rate = 100)
    {
        auto* s = new QSensors;
        s->type = 20;
        s->accel_axes = channels.accel;
        s->angular_accel_axes = channels.angular_accel;
        s->gyro_axes = channels.gyro;
        s->interrupt_mask = channels.interrupts;
        s->has_temperature = channels.temperature ? 1 : 0;
        s->has_external_adc = channels.external_adc ? 1 : 0;
        s->sample_rate = sample_rate;
        s->accel_scale = 0.01;
        s->accel_min = -2;
        s->accel_max = 2;
        s->angular_accel_min = -300;
        s->angular_accel_max = 300;
        s->gyro_min = -250;
        s->gyro_max = 250;
        s->temperature_min = -40;
        s->temperature_max = 125;
        window->txb->sensor = s;  // the board object owns it
        window->txb->sensor_state = Sensor_Detect_Status::Detected;
        window->txb->view_rate = sample_rate;
    }

    QTXB& txb() { return *window->txb; }
    QSensors& sensor() { return *window->txb->sensor; }

    // Appends samples [first, first + count) at `period` seconds apart from `start`, to every
    // channel the sensor has, with the arrival count the decoder keeps.
    void append_samples(qsizetype first, qsizetype count, double start, double period)
    {
        QTXB& b = txb();
        const QSensors& s = sensor();
        for (qsizetype i = first; i < first + count; ++i) {
            b.time_series.append(start + double(i) * period);
            for (int k = 0; k < 3; ++k) {
                if (s.accel_axes & (1 << k))
                    b.accel_series[k].append(value_of(k, i));
                if (s.angular_accel_axes & (1 << k))
                    b.angular_accel_series[k].append(value_of(3 + k, i));
                if (s.gyro_axes & (1 << k))
                    b.gyro_series[k].append(value_of(6 + k, i));
            }
            if (s.has_temperature)
                b.temperature_series.append(value_of(9, i));
            if (s.has_external_adc)
                b.external_adc_series.append(value_of(10, i));
        }
        b.sample_arrivals += uint64_t(count);
    }

    void append_magnet_samples(qsizetype first, qsizetype count, double start, double period)
    {
        QTXB& b = txb();
        for (qsizetype i = first; i < first + count; ++i) {
            b.magnet_time_series.append(start + double(i) * period);
            for (int k = 0; k < 3; ++k)
                b.magnet_series[k].append(value_of(20 + k, i));
            b.magnet_norm_series.append(value_of(23, i));
            b.magnet_temperature_series.append(value_of(24, i));
        }
        b.magnet_arrivals += uint64_t(count);
    }

    QChartViewWithScrollBar* view(const char* name)
    {
        return window->findChild<QChartViewWithScrollBar*>(QLatin1String(name));
    }

    template <class T>
    T* child(const char* name)
    {
        return window->findChild<T*>(QLatin1String(name));
    }

    QList<QPointF> points(const char* view_name, int series)
    {
        return view(view_name)->all_points(uint8_t(series));
    }

    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
};

} // namespace live_test
