#include "RegisterFileLine.h"

#include <QIODevice>

namespace {

// A file saved by an editor that ends lines with CR LF reads as one ended with LF.
QString line_text(const QByteArray& line)
{
    if (line.endsWith("\r\n"))
        return QString::fromUtf8(line.first(line.size() - 2)) + QLatin1Char('\n');
    return QString::fromUtf8(line);
}

}  // namespace

QByteArray RegisterFileLine::read_line(QIODevice& device, qint64 limit)
{
    // An editor of another system may end the lines with CR alone: read by LF only, such a
    // file is one long sensor line whose model never matches.
    QByteArray line;
    char c = 0;
    while (line.size() < limit && device.getChar(&c)) {
        if (c == '\r') {
            char next = 0;
            if (device.peek(&next, 1) == 1 && next == '\n')
                device.getChar(&next);
            c = '\n';
        }
        line += c;
        if (c == '\n')
            break;
    }
    return line;
}

QByteArray RegisterFileLine::sensor_line(const QString& family, const QString& model)
{
    return (family + QLatin1Char(',') + model + QLatin1Char('\n')).toLatin1();
}

QByteArray RegisterFileLine::register_line(const QStringList& cells)
{
    QString line;
    for (const QString& cell : cells)
        line += cell + QLatin1Char(',');
    line += QLatin1Char('\n');
    return line.toLatin1();
}

RegisterFileLine::Sensor RegisterFileLine::parse_sensor_line(const QByteArray& line)
{
    const QString text = line_text(line);
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {text, QString()};
    QString model = text.mid(comma + 1);
    // A file of the sensor line alone may end without its line feed.
    if (model.endsWith(QLatin1Char('\n')))
        model.chop(1);
    return {text.left(comma), model};
}

bool RegisterFileLine::is_blank(const QByteArray& line)
{
    return line.trimmed().isEmpty();
}

RegisterFileLine::Register RegisterFileLine::parse_register_line(const QByteArray& line)
{
    const QStringList fields = line_text(line).split(QLatin1Char(','));
    return {fields.value(0), fields.value(1), fields.value(2)};
}
