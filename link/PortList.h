#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The serial ports the program offers: what the system lists, plus the port paths named in the
// environment variable TRELMO_EXTRA_PORTS (separated by ':'), which the system listing does not
// show (pseudo-terminals, for instance).
class PortList
{
public:
    struct Port_t
    {
        QString port_name;      // what QSerialPort opens; the full path for an extra port
        QString description;    // the device description the system reports; empty for an extra port
        QString friendly_name;  // "<description> (<port name>)", or "(<port name>)" without a description
    };

    static constexpr const char* extra_ports_variable = "TRELMO_EXTRA_PORTS";

    // The system's ports in the order the system lists them, then the extra ports in the
    // order they are named; a name is listed once.
    static QList<Port_t> available_ports();

    // The non-empty paths of a TRELMO_EXTRA_PORTS value, in order, each named once.
    static QStringList parse_extra_ports(const QString& value);

    static QString friendly_name(const QString& description, const QString& port_name);
};
