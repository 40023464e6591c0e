#pragma once

#include <QString>
#include <QStringList>
#include <QThread>

#include "CalibrationRun.h"

class QSensors;

// The calibration run of the window, on a thread of its own: the library's run over the files
// added before the start, its progress lines and its end sent back as signals (queued to the
// window). Used once: created, given its files, started, deleted after its thread has ended.
class calibrator : public QThread
{
    Q_OBJECT

public:
    // The location as typed (degrees, metres) and the sensor whose model name and conversion
    // constants the settings file carries; they are copied here, in the caller's thread.
    calibrator(double longitude, double latitude, double height, double heading, const QSensors* sensor);

    void add_file(const QString& path);
    const QStringList& input_files() const { return files; }
    // What the user must hear of at the run's end (files left out, slopes written as 0), one
    // line each; read once the thread has ended.
    QString settings_note() const;
    // No settings file was written, and no recording of the files' sensor could give one.
    bool sensor_cannot_be_calibrated() const { return library_run.sensor_cannot_be_calibrated(); }
    // The hardware thread count the worker limit is taken from (by default the machine's).
    void set_concurrency(unsigned hardware_threads) { library_run.set_concurrency(hardware_threads); }

signals:
    // Emitted from the run's thread and from its workers.
    void calibration_progress_report(QString text, int progress);
    // Emitted once, last: every file's log text, and whether the settings file was written.
    void calibration_ended(QStringList outputs, bool success);

protected:
    void run() override;

private:
    CalibrationRun library_run;
    QStringList files;
};
