/*
 * Merges the system's serial ports with those named in an environment variable into one list
 * without duplicates. System ports are added first, so an extra entry for the same port is dropped
 * along with its description.
 */
#include "PortList.h"

#include <QSerialPortInfo>
#include <QSet>
#include <QtGlobal>

QList<PortList::Port_t> PortList::available_ports()
{
    QList<Port_t> ports;
    QSet<QString> seen;
    const auto add = [&](const QString& name, const QString& location, const QString& description) {
        // Both forms are remembered because the system may call a port ttyUSB0 while an extra
        // entry names it /dev/ttyUSB0; either match counts as the same port.
        if (seen.contains(name) || seen.contains(location))
            return;
        seen.insert(name);
        seen.insert(location);
        ports.append(Port_t{name, description, friendly_name(description, name)});
    };

    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        add(info.portName(), info.systemLocation(), info.description());

    const QString extra = qEnvironmentVariable(extra_ports_variable);
    for (const Port_t& port : parse_extra_ports(extra))
        add(port.port_name, port.port_name, port.description);
    return ports;
}

QList<PortList::Port_t> PortList::parse_extra_ports(const QString& value)
{
    QList<Port_t> ports;
    QSet<QString> paths;
    for (const QString& entry : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const qsizetype split = entry.indexOf(QLatin1Char('='));
        const QString path = split < 0 ? entry : entry.left(split);
        const QString description = split < 0 ? QString() : entry.mid(split + 1);
        // An entry such as "=Name" has no path to open and is skipped. A repeated path keeps the
        // description of its first entry.
        if (path.isEmpty() || paths.contains(path))
            continue;
        paths.insert(path);
        ports.append(Port_t{path, description, friendly_name(description, path)});
    }
    return ports;
}

QString PortList::friendly_name(const QString& description, const QString& port_name)
{
    if (description.isEmpty())
        return QStringLiteral("(%1)").arg(port_name);
    return QStringLiteral("%1 (%2)").arg(description, port_name);
}
