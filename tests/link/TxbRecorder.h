/*
 * Turns the emissions of a board object into strings, so that a test can compare them as plain
 * text. Once constructed on the object, the recorder converts the arguments of each watched signal
 * with the text_of overloads and appends one entry to one of two lists; the order holds within a
 * list, not between the two. The frame helpers give expected bytes in the same hex form as the
 * recorded frames. The board object is held by reference, and what it emitted before the recorder
 * was constructed is not in the lists.
 */
#pragma once

// Test support: what a board object emits, as text, in emission order.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "QTXB.h"

namespace txb_test {

// A frame built here, independently of the program's frame builder, so a fault in one is not
// hidden by the same fault in the other. `payload_hex` may contain blanks.
inline QByteArray frame(uint8_t cmd, uint8_t sub, const QByteArray& payload)
{
    QByteArray bytes;
    bytes.append(char(0xAA));
    bytes.append(char(0xBB));
    bytes.append(char(cmd));
    bytes.append(char(sub));
    // The length goes low byte first: 300 payload bytes (0x012C) give 2C 01. Two bytes hold at
    // most 65535, so longer payloads do not fit this frame.
    bytes.append(char(payload.size() & 0xFF));
    bytes.append(char((payload.size() >> 8) & 0xFF));
    bytes.append(payload);
    // The sum leaves out the two start bytes and covers command, sub-command, length and payload.
    // For 'S', 0xE2 and no payload it is 0x53 + 0xE2 = 0x135, sent as 35 01.
    unsigned sum = 0;
    for (qsizetype i = 2; i < bytes.size(); ++i)
        sum += uint8_t(bytes[i]);
    bytes.append(char(sum & 0xFF));
    bytes.append(char((sum >> 8) & 0xFF));
    return bytes;
}

inline QByteArray from_hex(const char* text)
{
    // fromHex skips characters that are not hex digits, so a typing slip gives other bytes instead
    // of an error.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

inline QString hex_of(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

inline QString hex_of(const std::vector<uint8_t>& bytes)
{
    return hex_of(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

// The frame as hex, for comparison with what Write emitted.
inline QString frame_hex(uint8_t cmd, uint8_t sub, const char* payload_hex = "")
{
    return hex_of(frame(cmd, sub, from_hex(payload_hex)));
}

// As a non-template this wins over the integral template below, which would print a bool as 1 or
// 0.
inline QString text_of(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
// The quotes keep an empty string visible and a comma inside a string apart from the comma between
// arguments. Quotes within the value are not escaped.
inline QString text_of(const QString& value) { return QLatin1Char('"') + value + QLatin1Char('"'); }
inline QString text_of(const std::vector<uint8_t>& value) { return hex_of(value); }
// Takes the list over, as the SD card view does.
inline QString text_of(QList<QString>* list)
{
    // The names are copied out before the list is freed. The pointer must be non-null and come
    // from new, and no other receiver of the same emission may free it too.
    QStringList names;
    for (const QString& name : *list)
        names << text_of(name);
    delete list;
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}
// Small integers such as uint8_t print as numbers, not characters. Pointers and floating-point
// values do not match here but convert to bool, so a signal carrying one needs an overload of its
// own.
template <typename T>
std::enable_if_t<std::is_enum_v<T> || std::is_integral_v<T>, QString> text_of(T value)
{
    if constexpr (std::is_enum_v<T>)
        return QString::number(static_cast<int>(value));
    else
        return QString::number(value);
}

// Every signal but Write lands in `events` as "name(arg, arg)"; Write lands in `frames` as hex.
// Receivers run during the emission, so a list passed by pointer is read while it is valid.
class Recorder : public QObject
{
public:
    explicit Recorder(QTXB& txb)
        : board(txb)
    {
        // With the recorder as context, the connections end when it is destroyed.
        connect(&txb, &QTXB::Write, this, [this](const QByteArray& bytes) { frames << hex_of(bytes); });
        watch(&QTXB::Message, "Message");
        watch(&QTXB::Report, "Report");
        watch(&QTXB::Data_Received, "Data_Received");
        watch(&QTXB::Progress, "Progress");
        watch(&QTXB::FileLoaded, "FileLoaded");
        watch(&QTXB::sensor_model_detected, "sensor_model_detected");
        watch(&QTXB::sensor_model_not_detected, "sensor_model_not_detected");
        // Connected by hand because text_of would turn the sender pointer into a bool; the
        // comparison shows whether the signal named the observed object.
        connect(&txb, &QTXB::board_firmware_received, this, [this](QTXB* sender) {
            events << QStringLiteral("board_firmware_received(%1)")
                          .arg(sender == &board ? QStringLiteral("this") : QStringLiteral("other"));
        });
        watch(&QTXB::battery_state_received, "battery_state_received");
        watch(&QTXB::txb_mode_detected, "txb_mode_detected");
        watch(&QTXB::sd_status, "sd_status");
        watch(&QTXB::sd_file_list, "sd_file_list");
        watch(&QTXB::sd_file_delete, "sd_file_delete");
        watch(&QTXB::sd_file_start, "sd_file_start");
        watch(&QTXB::sd_file_pause, "sd_file_pause");
        watch(&QTXB::sd_file_size, "sd_file_size");
        watch(&QTXB::sd_file_stop, "sd_file_stop");
        watch(&QTXB::sd_file_error, "sd_file_error");
        watch(&QTXB::sd_file_rename, "sd_file_rename");
        watch(&QTXB::sd_file_download_size, "sd_file_download_size");
        watch(&QTXB::sd_file_download_done, "sd_file_download_done");
        watch(&QTXB::sd_file_download, "sd_file_download");
        watch(&QTXB::sd_format, "sd_format");
        watch(&QTXB::b_boot, "b_boot");
        watch(&QTXB::ble_firmware_received, "ble_firmware_received");
        watch(&QTXB::current_status, "current_status");
        watch(&QTXB::reg_write_done, "reg_write_done");
        watch(&QTXB::magnet_configuration_updated, "magnet_configuration_updated");
        watch(&QTXB::changeRegistryUpdateRate, "changeRegistryUpdateRate");
        watch(&QTXB::calibration_file_uploaded, "calibration_file_uploaded");
        watch(&QTXB::sensor_calibrated, "sensor_calibrated");
        watch(&QTXB::sensor_calibration_cleared, "sensor_calibration_cleared");
        watch(&QTXB::sensor_calibration_file, "sensor_calibration_file");
    }

    void clear()
    {
        events.clear();
        frames.clear();
    }

    QStringList events;
    QStringList frames;

private:
    // The argument types come from the signal's own signature. The braces convert the arguments
    // from left to right, so true and 3 give name(true, 3), and no arguments give name(). Only the
    // pointer to the name is kept, so pass a string literal. A new text_of overload for a built-in
    // or library type must stand above this class to be found.
    template <typename... Args>
    void watch(void (QTXB::*signal)(Args...), const char* name)
    {
        connect(&board, signal, this, [this, name](Args... args) {
            const QStringList texts{text_of(args)...};
            events << QString::fromLatin1(name) + QLatin1Char('(') + texts.join(QStringLiteral(", ")) +
                          QLatin1Char(')');
        });
    }

    QTXB& board;
};

}  // namespace txb_test
