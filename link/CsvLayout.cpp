/*
 * Produces the text of the CSV files: header lines for sensor data, calibration, interrupt and
 * magnetometer files, and the rows of the last two. Sensor data columns follow the axis masks and
 * flags of the sensor, while interrupt columns follow its type number. The interrupt header and
 * rows both take their columns from the same lookup, which keeps them aligned; a new type needs
 * only an entry there. Rows are appended to the caller's buffer, and each header and row ends with
 * a newline.
 */
#include "CsvLayout.h"

#include <memory>
#include <vector>

#include "CsvNumber.h"
#include "QPayload.h"
#include "QSensors.h"

namespace {

// The interrupt lines a sensor type records: column names and the level bit each one shows,
// in column order. The names are the board's own for each family; types 16 and those whose
// rows carry the time alone name their columns too, so every file that gets rows has a header.
struct InterruptColumn
{
    const char* name;
    int bit;
};

struct InterruptColumns
{
    const InterruptColumn* columns;
    int count;
};

constexpr InterruptColumn int1_in2[] = {{"INT1", 0}, {"IN2", 1}};
constexpr InterruptColumn int1_int2[] = {{"INT1", 0}, {"INT2", 1}};
constexpr InterruptColumn drdy_int1_in2[] = {{"DRDY", 0}, {"INT1", 1}, {"IN2", 2}};
constexpr InterruptColumn sync[] = {{"SYNC", 0}};
constexpr InterruptColumn drdy[] = {{"DRDY", 0}};
constexpr InterruptColumn drdy_wm[] = {{"DRDY", 0}, {"WM", 1}};
constexpr InterruptColumn ov[] = {{"OV", 0}};

template <std::size_t N>
constexpr InterruptColumns of(const InterruptColumn (&columns)[N])
{
    // The count comes from the array's own size, and the pointer stays valid because the column
    // arrays have static storage.
    return {columns, int(N)};
}

InterruptColumns interrupt_columns(int type)
{
    switch (type) {
    case 2: case 3: case 4: case 5: case 6: case 8: case 9: case 10:
        return of(int1_in2);
    case 11: case 16:
        return of(int1_int2);
    case 7:
        return of(drdy_int1_in2);
    case 13:
        return of(sync);
    case 20: case 21: case 22:
        return of(drdy);
    case 23:
        return of(drdy_wm);
    case 28:
        return of(ov);
    // An unlisted type gets no level columns: its header is just Time and its rows hold the time
    // alone.
    default:
        return {nullptr, 0};
    }
}

void append_axes(QString& out, uint8_t axes, const char* const (&names)[3])
{
    // Bit k of the mask selects name k, so a mask of 5 appends the x and z columns and 0 appends
    // nothing.
    for (int k = 0; k < 3; ++k)
        if (axes & (1u << k))
            out += QLatin1String(names[k]);
}

}  // namespace

QString CsvLayout::data_header(const QSensors& sensor, bool accel_in_ms2)
{
    static const char* const accel_delta[3] = {",Ax(m/s)", ",Ay(m/s)", ",Az(m/s)"};
    static const char* const accel_ms2[3] = {",Ax(m/s2)", ",Ay(m/s2)", ",Az(m/s2)"};
    static const char* const accel_g[3] = {",Ax(g)", ",Ay(g)", ",Az(g)"};
    static const char* const angular[3] = {",AAx(rad/s2)", ",AAy(rad/s2)", ",AAz(rad/s2)"};
    static const char* const gyro_delta[3] = {",Gx(deg)", ",Gy(deg)", ",Gz(deg)"};
    static const char* const gyro_rate[3] = {",Gx(deg/s)", ",Gy(deg/s)", ",Gz(deg/s)"};

    QString header = QStringLiteral("Time(s)");
    // Delta output takes precedence: its columns are in m/s whatever accel_in_ms2 says. That
    // argument only chooses between m/s2 and g for ordinary samples.
    append_axes(header, sensor.accel_axes,
                sensor.delta_output ? accel_delta : accel_in_ms2 ? accel_ms2 : accel_g);
    append_axes(header, sensor.angular_accel_axes, angular);
    append_axes(header, sensor.gyro_axes, sensor.delta_output ? gyro_delta : gyro_rate);
    if (sensor.has_temperature)
        header += QLatin1String(",Temp(dec C)");
    header += QLatin1Char('\n');
    return header;
}

QString CsvLayout::calibration_header(const QSensors& sensor)
{
    QString header = QStringLiteral("time");
    // Here the mask is only tested for being nonzero: a single enabled axis still brings all six
    // columns of the group.
    if (sensor.accel_axes)
        header += QLatin1String(", a1x, a1y, a1z, ta1x, ta1y, ta1z");
    if (sensor.gyro_axes)
        header += QLatin1String(", g1x, g1y, g1z, tg1x, tg1y, tg1z");
    header += QLatin1Char('\n');
    return header;
}

QString CsvLayout::interrupt_header(int type)
{
    const InterruptColumns layout = interrupt_columns(type);
    QString header = QStringLiteral("Time");
    for (int k = 0; k < layout.count; ++k)
        header += QLatin1Char(',') + QLatin1String(layout.columns[k].name);
    header += QLatin1Char('\n');
    return header;
}

QString CsvLayout::magnet_header()
{
    return QStringLiteral("Time,Mx,My,Mz\n");
}

void CsvLayout::append_interrupt_row(QByteArray& out, double time, uint8_t levels, int type)
{
    const InterruptColumns layout = interrupt_columns(type);
    CsvNumber::append_fixed(out, time, 5);
    // Columns appear in table order and each picks its own bit. For type 7, levels of 5 append
    // ,1,0,1 for DRDY, INT1 and IN2.
    for (int k = 0; k < layout.count; ++k) {
        out += ',';
        out += (levels >> layout.columns[k].bit) & 1 ? '1' : '0';
    }
    out += '\n';
}

void CsvLayout::append_interrupt_row(QString& out, double time, uint8_t levels, int type)
{
    // Formats through the byte version so that both overloads write the same row.
    QByteArray row;
    append_interrupt_row(row, time, levels, type);
    out += QLatin1StringView(row);
}

void CsvLayout::append_magnet_row(QByteArray& out, double time, const double (&field)[3])
{
    CsvNumber::append_fixed(out, time, 5);
    for (double value : field) {
        // Six significant digits turn 0.1234567 into 0.123457, and large values switch to an
        // exponent: 1234567 becomes 1.23457e+06.
        out += ',';
        // The general format with 6 significant digits, as QString::number() writes it.
        out += QByteArray::number(value);
    }
    out += '\n';
}

bool CsvLayout::has_calibration_layout(int type)
{
    // The decoders know their layouts: ask one built on a block long enough for any type.
    static const std::vector<uint8_t> block(4096, 0);
    // The decoder is made only for this question and freed on return, while the static block is
    // reused by later calls. A null result from create() counts as having no calibration layout.
    const std::unique_ptr<QPayload> decoder(QPayload::create(block, type));
    return decoder && decoder->has_calibration_row();
}
