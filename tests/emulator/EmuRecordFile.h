#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "EmuPacedStream.h"
#include "EmuStreamService.h"

// What the board writes on its SD card while it records, a record file (.klr): its messages,
// frame after frame, exactly as they travel over the serial link. Tests build such files
// here from the emulator's own message encoders: the sensor report, then the sensor-data
// blocks of the sensor's layout, the interrupt-line samples and the magnetometer samples of
// the board, merged in board-time order. Sample i of each stream is the stream service's
// known sample i at that service's time stamp, so a test computes what the file holds with
// the same functions (EmuStreamService, EmuInterruptStreamService, EmuMagnetStreamService).
class EmuRecordFile
{
public:
    struct Recording
    {
        QString family = QStringLiteral("TVA6xx(D)");
        QStringList models{QStringLiteral("TVA685")};  // the first is the sensor fitted
        bool sensor_report = true;       // a file without one has its sensor data ignored
        uint8_t sensor_status = 0;       // status of the report: 0 detected
        int type = 0;                    // block layout; 0 takes the family's type code
        double duration_s = 1.0;         // board time covered by each stream
        double rate_hz = 800;            // sensor-data blocks per second; 0 for none
        uint16_t rate_code = 0;
        uint8_t block_status = 0;        // status byte of every block (the interrupt lines)
        int block_samples = 0;           // type 16 only: samples per block (0: 60)
        uint64_t start_ticks = 100000;   // board time of sample 0 of each stream (10 us units)
        double interrupt_rate_hz = 0;    // interrupt-line samples per second; 0 for none
        double magnet_rate_hz = 0;       // magnetometer samples per second; 0 for none
    };

    // The type code of a family name as the board reports it, with the model fitted (it
    // tells the two types of one family apart); 0 for a name it does not know.
    static int type_of(const QString& family, const QString& model = QString());
    static int block_type(const Recording& recording);

    // The three streams of a recording; each holds duration x rate samples, rounded down.
    static EmuStreamService::Stream block_stream(const Recording& recording);
    static EmuPacedStream::Pace interrupt_pace(const Recording& recording);
    static EmuPacedStream::Pace magnet_pace(const Recording& recording);

    // The messages of the file in file order: the sensor report first, then the three streams
    // merged by board time (at equal times: block, interrupt sample, magnetometer sample).
    // False, and nothing given, when sensor data is asked for a layout the emulator lacks.
    using MessageSink = std::function<void(uint8_t cmd, uint8_t sub, const QByteArray& payload)>;
    static bool for_each_message(const Recording& recording, const MessageSink& sink);

    // The file's bytes; empty when for_each_message() refuses the recording.
    static QByteArray bytes(const Recording& recording);
    // A file during which the board reports another sensor: the parts in order, each a
    // recording of its own (its sensor report, then its streams, at its own start_ticks).
    // With `detached`, the board's report of the sensor leaving the socket (status 4) comes
    // before each later part's report. Empty when a part is refused.
    static QByteArray bytes(const QList<Recording>& parts, bool detached);
    static bool write(const QString& path, const Recording& recording);
};
