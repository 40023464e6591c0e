#pragma once

#include <QList>
#include <QString>

#include <cstdint>

#include "PortList.h"

// The serial-port devices present, with what the bus reports for each of them: the port scan
// recognises boards and BLE dongles by the device description their USB interface reports,
// and opens the port that port_name() gives.
//
// On Windows this is the ports device class of the system's device set. Elsewhere it is the
// serial-port library's listing (its description is the USB product string), with the friendly
// name made as "<description> (<port name>)". On every platform the ports named in
// TRELMO_EXTRA_PORTS follow, with the description their entry gives (PortList).
class SerialDeviceSet
{
public:
    static constexpr int description_buffer_size = 1024;
    static constexpr int friendly_name_buffer_size = 2046;

    SerialDeviceSet();
    ~SerialDeviceSet();
    SerialDeviceSet(const SerialDeviceSet&) = delete;
    SerialDeviceSet& operator=(const SerialDeviceSet&) = delete;

    // Takes the set of present devices; false when the system cannot give it.
    bool open();
    // True while `index` names a device of the set (devices are numbered from 0).
    bool device(uint32_t index) const;
    // Writes the device's bus-reported description into `buffer` as UTF-16, low byte first,
    // with a terminating zero unit; the number of bytes written, or -1 when it cannot be read
    // (no description, or one that does not fit).
    int bus_reported_description(uint32_t index, uint8_t* buffer, int size) const;
    // Writes the device's friendly name into `buffer` as a zero-terminated 8-bit string in the
    // local encoding; false when it cannot be read or does not fit.
    bool friendly_name(uint32_t index, char* buffer, int size) const;

    // The port the device opens: for a device of the system's set the port name its friendly
    // name carries, for a listed one its port name as listed (a path may hold any character).
    // Empty when the friendly name cannot be read or carries none.
    QString port_name(uint32_t index) const;

    // The port name a friendly name carries in its last parentheses, between its last '(' and
    // the next ')' ("Board (rev 2) (COM3)" carries COM3); empty when it carries none.
    static QString port_name_in(const QString& friendly_name);

private:
    void close();

    void* system_set = nullptr;  // the system's device set, where there is one
    uint32_t system_count = 0;   // its devices come first
    QList<PortList::Port_t> listed;  // the devices after those
};
