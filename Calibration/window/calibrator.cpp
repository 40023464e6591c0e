/*
 * Runs a CalibrationRun on a Qt thread, converting paths and texts between QString and UTF-8 and
 * turning the library's progress callback into a signal. The sensor is read only during
 * construction, so its pointer is not kept. Files have to be added before the start, because run()
 * uses the same library_run without a lock.
 */
#include "calibrator.h"

#include "QSensors.h"

namespace {

CalibrationRun make_run(double longitude, double latitude, double height, double heading, const QSensors* sensor)
{
    // The tab is shown only for a detected sensor; without one the constants are zero.
    if (!sensor)
        return CalibrationRun(longitude, latitude, height, heading, std::u16string(), 0, 0, 0, 0);
    return CalibrationRun(longitude, latitude, height, heading, sensor->model.toStdU16String(), sensor->accel_scale,
                          sensor->gyro_scale, sensor->temperature_scale, sensor->temperature_offset);
}

}  // namespace

calibrator::calibrator(double longitude, double latitude, double height, double heading, const QSensors* sensor)
    : library_run(make_run(longitude, latitude, height, heading, sensor))
{
}

void calibrator::add_file(const QString& path)
{
    files << path;
    library_run.add_file(path.toUtf8().toStdString());
}

QString calibrator::settings_note() const
{
    const std::string& note = library_run.settings_note();
    return QString::fromUtf8(note.data(), qsizetype(note.size()));
}

void calibrator::run()
{
    // The callback captures this, so the object has to outlive the run.
    library_run.set_progress([this](const std::string& text, int percent) {
        emit calibration_progress_report(QString::fromUtf8(text.data(), qsizetype(text.size())), percent);
    });
    const bool success = library_run.run();
    QStringList outputs;
    for (const std::string& text : library_run.outputs())
        outputs << QString::fromUtf8(text.data(), qsizetype(text.size()));
    // Sent on failure too, so the log texts arrive either way.
    emit calibration_ended(outputs, success);
}
