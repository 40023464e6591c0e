#pragma once

// Test support: what the board object makes of a stream of the emulated board, computed from
// the emulator's own ramp: one time per sample and the channel values, in live units or, with
// unit scales, as the record-file decoder keeps them.

#include <QList>
#include <QString>

#include <cstdint>

#include "EmuStreamService.h"
#include "QSensors.h"

namespace txb_test {

struct StreamScales
{
    double accel = 1;
    double gyro = 1;
    double temperature = 1;
    double temperature_offset = 0;

    static StreamScales of(const QSensors& sensor)
    {
        return {sensor.accel_scale, sensor.gyro_scale, sensor.temperature_scale, sensor.temperature_offset};
    }
};

struct StreamSamples
{
    QList<double> times;
    QList<double> accel[3];
    QList<double> gyro;  // x only
    QList<double> temperature;

    int size() const { return int(times.size()); }
};

// The sample rate a block's header gives for a multi-sample type.
inline int block_rate(int type, uint16_t code)
{
    if (type == 15)
        return 48000;
    if (type == 16 && code > 124)
        return code;
    return (code + 1) * 1000;
}

// The samples of blocks first to first + count - 1 of a multi-sample stream (types 15, 16 and
// 27 to 33): the header time stamps the first sample (15, 16) or the last (27 to 33); ADC codes
// count from the midpoint 2^22, ADC temperatures do not.
inline StreamSamples expected_samples(const EmuStreamService::Stream& stream, const StreamScales& s, int first = 0,
                                      int count = -1)
{
    StreamSamples out;
    const int type = stream.type;
    const int n = EmuStreamService::block_samples(stream);
    const int channels = EmuStreamService::channel_count(type);
    const double step = 1.0 / double(block_rate(type, stream.rate_code));
    const int last = count < 0 ? stream.count : first + count;
    constexpr double midpoint = 4194304.0;
    for (int block = first; block < last; ++block) {
        const double header = double(EmuStreamService::block_ticks(stream, block)) * 1e-5;
        for (int i = 0; i < n; ++i) {
            const int k = EmuStreamService::sample_index(stream, block, i);
            QList<double> code;
            for (int c = 0; c < channels; ++c)
                code << double(EmuStreamService::ramp_code(type, k, c));
            if (type == 15 || type == 16)
                out.times << header + double(i) * step;
            else
                out.times << header - double(n - 1 - i) * step;
            switch (type) {
            case 15:
                for (int a = 0; a < 3; ++a)
                    out.accel[a] << code[a] * s.accel * 0.25;
                break;
            case 16:
                for (int a = 0; a < 3; ++a)
                    out.accel[a] << code[a] * s.accel;
                out.temperature << code[3] * s.temperature;
                break;
            case 27:
                out.gyro << (code[0] - midpoint) * s.gyro;
                out.temperature << code[1] * s.temperature + s.temperature_offset;
                break;
            case 28:
            case 29:
                out.accel[0] << (code[0] - midpoint) * s.accel;
                break;
            default:
                for (int a = 0; a < 3; ++a)
                    out.accel[a] << (code[a] - midpoint) * s.accel;
                if (channels == 4)
                    out.temperature << code[3] * s.temperature + s.temperature_offset;
                break;
            }
        }
    }
    return out;
}

// Sample i as the data file's row: the time, the channels of the header in its order
// (accelerometer axes, gyroscope, temperature), fixed with 10 decimals; the type 27 time in
// the general format with 6 significant digits.
inline QString expected_row(const StreamSamples& e, int i, int type)
{
    const auto fixed = [](double v) { return QString::number(v, 'f', 10); };
    QString row = type == 27 ? QString::number(e.times[i]) : fixed(e.times[i]);
    for (int a = 0; a < 3; ++a)
        if (!e.accel[a].isEmpty())
            row += QLatin1Char(',') + fixed(e.accel[a][i]);
    if (!e.gyro.isEmpty())
        row += QLatin1Char(',') + fixed(e.gyro[i]);
    if (!e.temperature.isEmpty())
        row += QLatin1Char(',') + fixed(e.temperature[i]);
    return row;
}

}  // namespace txb_test
