#include "PortList.h"

#include <QSerialPortInfo>
#include <QSet>
#include <QtGlobal>

QList<PortList::Port_t> PortList::available_ports()
{
    QList<Port_t> ports;
    QSet<QString> seen;
    const auto add = [&](const QString& name, const QString& location, const QString& description) {
        if (seen.contains(name) || seen.contains(location))
            return;
        seen.insert(name);
        seen.insert(location);
        ports.append(Port_t{name, description, friendly_name(description, name)});
    };

    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        add(info.portName(), info.systemLocation(), info.description());

    const QString extra = qEnvironmentVariable(extra_ports_variable);
    for (const QString& path : parse_extra_ports(extra))
        add(path, path, QString());
    return ports;
}

QStringList PortList::parse_extra_ports(const QString& value)
{
    QStringList paths;
    for (const QString& part : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!paths.contains(part))
            paths.append(part);
    }
    return paths;
}

QString PortList::friendly_name(const QString& description, const QString& port_name)
{
    if (description.isEmpty())
        return QStringLiteral("(%1)").arg(port_name);
    return QStringLiteral("%1 (%2)").arg(description, port_name);
}
