#pragma once

#include <QList>
#include <QString>

// The serial ports the program offers: what the system lists, plus the ports named in the
// environment variable TRELMO_EXTRA_PORTS, which the system listing does not show
// (pseudo-terminals, for instance).
//
// TRELMO_EXTRA_PORTS holds entries separated by ':'. An entry is a port path, optionally
// followed by '=' and the device description the port stands for, as a USB device would
// report it: "/tmp/txb=NRV TXB:/tmp/dongle=NRV BLE Dongle:/tmp/other". The path ends at the
// first '='; the description may hold any character but ':'.
class PortList
{
public:
    struct Port_t
    {
        QString port_name;      // what QSerialPort opens; the full path for an extra port
        QString description;    // the device description the system reports, or the entry's
        QString friendly_name;  // "<description> (<port name>)", or "(<port name>)" without a description
    };

    static constexpr const char* extra_ports_variable = "TRELMO_EXTRA_PORTS";

    // The system's ports in the order the system lists them, then the extra ports in the
    // order they are named; a name is listed once.
    static QList<Port_t> available_ports();

    // The entries of a TRELMO_EXTRA_PORTS value with a non-empty path, in order, each path
    // once (its first entry counts).
    static QList<Port_t> parse_extra_ports(const QString& value);

    static QString friendly_name(const QString& description, const QString& port_name);
};
