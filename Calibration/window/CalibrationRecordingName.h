#pragma once

#include <QDateTime>
#include <QString>

// The name a calibration recording is made under: the sensor model's text, "_CRD" and the local
// time stamp "_yyyy-MM-dd_hh-mm-ss", then ".csv". The name is what tells later which sensor a
// recording was made with; recordings named otherwise (renamed, or from elsewhere) name none.
class CalibrationRecordingName
{
public:
    // The file name (without folder) of a recording of the model started at when.
    static QString of(const QString& model_text, const QDateTime& when);
    // The model part of a recording's file name, as of() writes it; empty when the name is not
    // of that form.
    static QString model_of(const QString& file_name);
    // The model's text as a file name holds it: the board's catalogue text must not lead the
    // file into another folder or make its name one the file system refuses.
    static QString model_part(const QString& model_text);
    // Whether two model texts (a recording's model part, a settings file's sensor name, the
    // connected sensor's model) name one sensor: as file names hold them, without regard to case.
    static bool same_model(const QString& a, const QString& b);
};
