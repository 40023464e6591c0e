#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "QTXB.h"

class QSensors;

// The accelerometer range a record file's samples are read at. A file says it only where it
// holds the range register's value (register values the board sent while it recorded) or, for
// an analog part, the range pins of its blocks; where it says nothing, the user tells which of
// the model's ranges it was recorded at, the range the connected sensor of that model runs at
// being the likeliest. The sensor passed is the file's sensor with the model the user picked.
class RecordedRange
{
public:
    // Where the range the samples are read at came from.
    enum class Source {
        File,       // the file states it
        Connected,  // the connected sensor's, of the same model
        Chosen,     // the user's pick, or the model's first preselected
    };

    // Option `option` of the model's "Accel Range (g)" setting from sample `first_sample` on.
    struct Span
    {
        qsizetype first_sample = 0;
        int option = 0;
    };

    // The options the user can pick from; empty for a sensor without acceleration.
    static QStringList options(const QSensors& sensor);

    // The ranges the file states for this model, in stream order, the first from sample 0: the
    // settings do not change while the board records, so the samples before the first
    // statement were taken at it. Of statements with no sample between them the last is the
    // one in force. Empty when no statement names one of the model's ranges.
    static QList<Span> stated(const QSensors& sensor, const QList<QTXB::RangeStatement>& statements);

    // The option of the range the connected sensor runs at, when it is of the picked model and
    // its settings have been read from the board; -1 otherwise.
    static int connected(const QSensors& sensor, const QTXB& live);

    // The scale and range of each span: the option's range record, or for an option without one
    // the sensor's own scale and limits.
    static QList<QTXB::AccelSpan> scales(const QSensors& sensor, const QList<Span>& spans);

    // What the summary says: "±8g (stated by the file)", "±2g, ±8g from sample 400 (stated by
    // the file)", "±8g (the connected TVA685's range: the file does not state it)", "±2g
    // (chosen: the file does not state it)", "±40g (the part's only range)".
    static QString describe(const QSensors& sensor, const QList<Span>& spans, Source source);
};
