#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

// The lines of a register configuration file (".klrc"): the sensor line "family,model\n", then
// per register row its five cells each followed by "," and the line ended by "\n". Written as
// Latin-1, read as UTF-8; a line read back that ends in CR LF or CR alone counts as ended by LF.
class RegisterFileLine
{
public:
    struct Sensor
    {
        QString family;
        QString model;
    };
    // The first three fields of a register line, as the file holds them.
    struct Register
    {
        QString address;
        QString name;
        QString value;
    };

    // The next line of `device`, at most `limit` bytes of it (a longer line is read as
    // several), its end given as "\n" whether the file ends it with LF, CR LF or CR; empty at
    // the end of the file.
    static QByteArray read_line(QIODevice& device, qint64 limit);

    static QByteArray sensor_line(const QString& family, const QString& model);
    static QByteArray register_line(const QStringList& cells);

    // The family is the text before the first ","; the model the text after it without the
    // line's line feed.
    static Sensor parse_sensor_line(const QByteArray& line);
    // Missing fields are empty.
    static Register parse_register_line(const QByteArray& line);
    // Nothing but blanks and the line end.
    static bool is_blank(const QByteArray& line);
};
