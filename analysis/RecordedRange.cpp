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
    for (const QTXB::RangeStatement& statement : statements) {
        const int option = option_of(sensor, statement);
        if (option < 0 || (!spans.isEmpty() && spans.last().option == option))
            continue;
        spans.append({spans.isEmpty() ? 0 : statement.first_sample, option});
    }
    return spans;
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

QString RecordedRange::describe(const QSensors& sensor, const QList<Span>& spans, bool stated)
{
    const QStringList names = options(sensor);
    QStringList parts;
    for (const Span& span : spans) {
        const QString name = names.value(span.option);
        parts << (span.first_sample == 0 ? name : QStringLiteral("%1 from sample %2").arg(name).arg(span.first_sample));
    }
    const QString source = stated              ? QStringLiteral(" (stated by the file)")
                           : names.size() == 1 ? QStringLiteral(" (the part's only range)")
                                               : QStringLiteral(" (chosen: the file does not state it)");
    return parts.join(QLatin1String(", ")) + source;
}
