#pragma once

#include <QList>

#include "FuzzApp.h"
#include "QTXB.h"

// The board object's sample lists are index-aligned with their time lists: the charts and
// the record-file view read entry i of a channel at entry i of its time list. A channel list
// is either unused (empty) or exactly as long as its time list.
class SeriesCheck
{
public:
    static void verify(const QTXB& txb)
    {
        const qsizetype samples = txb.time_series.size();
        for (int k = 0; k < 3; ++k) {
            aligned(txb.accel_series[k], samples, "acceleration");
            aligned(txb.gyro_series[k], samples, "gyroscope");
            aligned(txb.angular_accel_series[k], samples, "angular acceleration");
            aligned(txb.interrupt_series[k], txb.interrupt_time_series.size(), "interrupt line");
            aligned(txb.magnet_series[k], txb.magnet_time_series.size(), "magnetometer");
        }
        aligned(txb.temperature_series, samples, "temperature");
        aligned(txb.external_adc_series, samples, "external ADC");
        aligned(txb.magnet_norm_series, txb.magnet_time_series.size(), "magnetometer norm");
        aligned(txb.magnet_temperature_series, txb.magnet_time_series.size(), "magnetometer temperature");
    }

private:
    template <typename T>
    static void aligned(const QList<T>& list, qsizetype times, const char* what)
    {
        if (!list.isEmpty() && list.size() != times) {
            std::fprintf(stderr, "%s list holds %lld entries for %lld times\n", what, static_cast<long long>(list.size()),
                         static_cast<long long>(times));
            FuzzApp::fail("a sample list is not aligned with its time list");
        }
    }
};
