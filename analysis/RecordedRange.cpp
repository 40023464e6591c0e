#include "RecordedRange.h"

#include "QSensors.h"
#include "SettingSync.h"

namespace {

const QSensors::Setting_t& range_setting(const QSensors& sensor)
{
    return sensor.settings[QSensors::slot_accel_range];
}

// The option a statement names, read as the board's register values and an analog block's
// pins are read everywhere else; -1 for none.
int option_of(const QSensors& sensor, const QTXB::RangeStatement& statement)
{
    QSensors::Setting_t setting = range_setting(sensor);
    const bool found = statement.pins ? SettingSync::select_first_match(setting, statement.bits)
                                      : SettingSync::select_last_match(setting, statement.bits);
    return found && setting.index < setting.options.size() ? int(setting.index) : -1;
}

}  // namespace

QStringList RecordedRange::options(const QSensors& sensor)
{
    return sensor.accel_axes != 0 ? range_setting(sensor).options : QStringList();
}

QList<RecordedRange::Span> RecordedRange::stated(const QSensors& sensor,
                                                 const QList<QTXB::RangeStatement>& statements)
{
    QList<Span> spans;
    if (options(sensor).isEmpty())
        return spans;
    // What is in force from each statement's sample on: a later statement before the same
    // sample replaces an earlier one, which no sample was taken at.
    QList<Span> in_force;
    for (const QTXB::RangeStatement& statement : statements) {
        const int option = option_of(sensor, statement);
        if (option < 0)
            continue;
        if (!in_force.isEmpty() && in_force.last().first_sample == statement.first_sample)
            in_force.last().option = option;
        else
            in_force.append({statement.first_sample, option});
    }
    for (const Span& span : in_force) {
        if (!spans.isEmpty() && spans.last().option == span.option)
            continue;
        spans.append({spans.isEmpty() ? 0 : span.first_sample, span.option});
    }
    return spans;
}

int RecordedRange::connected(const QSensors& sensor, const QTXB& live)
{
    // Until the board's registers (or an analog part's blocks) have been read, the live
    // sensor's range is its family's default, not what it runs at.
    if (live.sensor_state != Sensor_Detect_Status::Detected || !live.sensor || !live.sample_rate_derived)
        return -1;
    const QSensors& running = *live.sensor;
    if (running.family != sensor.family || running.model != sensor.model)
        return -1;
    const QSensors::Setting_t& setting = range_setting(running);
    if (setting.index >= setting.options.size())
        return -1;
    return int(options(sensor).indexOf(setting.options[setting.index]));
}

QList<QTXB::AccelSpan> RecordedRange::scales(const QSensors& sensor, const QList<Span>& spans)
{
    QList<QTXB::AccelSpan> out;
    for (const Span& span : spans) {
        const QSensors::Range_t* record = sensor.accel_ranges.value(span.option, nullptr);
        out.append({span.first_sample, record ? record->accel_scale : sensor.accel_scale,
                    record ? record->accel_max : sensor.accel_max});
    }
    return out;
}

QString RecordedRange::describe(const QSensors& sensor, const QList<Span>& spans, Source source)
{
    const QStringList names = options(sensor);
    QStringList parts;
    for (const Span& span : spans) {
        const QString name = names.value(span.option);
        parts << (span.first_sample == 0 ? name : QStringLiteral("%1 from sample %2").arg(name).arg(span.first_sample));
    }
    QString said;
    if (source == Source::File)
        said = QStringLiteral(" (stated by the file)");
    else if (names.size() == 1)
        said = QStringLiteral(" (the part's only range)");
    else if (source == Source::Connected)
        said = QStringLiteral(" (the connected %1's range: the file does not state it)").arg(sensor.model);
    else
        said = QStringLiteral(" (chosen: the file does not state it)");
    return parts.join(QLatin1String(", ")) + said;
}
