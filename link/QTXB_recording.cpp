#include "QTXB.h"

#include "CsvLayout.h"
#include "QCsvWriter.h"
#include "QPayload.h"
#include "QSensors.h"
#include "UserLog.h"

namespace {

// The first words of a recording's failure. An export writes its files through the same
// recording, and says so: a failed export that spoke of a recording would name something the
// user never started.
QString failure_lead(bool export_pass, bool stopped)
{
    if (export_pass)
        return stopped ? QStringLiteral("Export stopped: ") : QStringLiteral("Export not started: ");
    return stopped ? QStringLiteral("Recording stopped: ") : QStringLiteral("Recording not started: ");
}

QString rows_text(quint64 rows)
{
    return rows == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(rows);
}

QString frames_text(int frames)
{
    return frames == 1 ? QStringLiteral("1 frame") : QStringLiteral("%1 frames").arg(frames);
}

}  // namespace

// --- PC recording -------------------------------------------------------------------------

void QTXB::record_data_block(QPayload& decoder)
{
    if (!recording || !data_writer || !sensor)
        return;
    // A block without a calibration layout would give bare times: never into that file.
    if (calibration_format && !decoder.has_calibration_row())
        return;
    decoder.select_columns(*sensor);
    if (calibration_format)
        decoder.append_calibration_csv(csv_rows, ',', '\n');
    else
        decoder.append_csv(csv_rows, ',', '\n');
    add_range_column(csv_rows);
    if (append_rows(*data_writer))
        data_lines += sensor->samples_per_packet;
}

bool QTXB::append_rows(QCsvWriter& writer)
{
    const bool taken = writer.append_bytes(csv_rows);
    csv_rows.resize(0);  // keeps the room
    return taken;
}

void QTXB::set_recording(bool on)
{
    // Files still open (a paused recording) are finished before new ones are opened.
    recording = false;
    calibration_format = false;
    report_recording_errors(failure_lead(export_pass, true), close_writers());
    if (!on)
        return;

    closed_files.clear();
    data_lines = 0;
    interrupt_lines = 0;
    magnet_lines = 0;
    unread_frames = 0;
    unfit_block_warned = false;
    // The board's magnetometer samples need no sensor: without one they alone are recorded.
    const bool sensor_detected = sensor && sensor_state == Sensor_Detect_Status::Detected;
    if (!sensor_detected && !record_magnet) {
        emit recording_failed(failure_lead(export_pass, false) +
                              (export_pass ? QStringLiteral("no sensor is detected in the record file.")
                                           : QStringLiteral("no sensor is detected.")));
        return;
    }
    if (sensor_detected) {
        data_writer = open_writer(data_file_name, data_csv_header());
        if (record_interrupts)
            interrupt_writer = open_writer(interrupt_file_name, interrupt_csv_header());
    }
    if (record_magnet)
        magnet_writer = open_writer(magnet_file_name, CsvLayout::magnet_header());
    // Only a file that did not open refuses the start: a first write failing already (a full
    // disk) stops the recording through the writer's report, however soon its thread gets there.
    for (QCsvWriter* writer : {data_writer, interrupt_writer, magnet_writer}) {
        if (writer && writer->open_failed()) {
            report_recording_errors(failure_lead(export_pass, false), close_writers());
            return;
        }
    }
    recording = true;
}

void QTXB::set_calibration_recording(bool on)
{
    recording = false;
    report_recording_errors(QStringLiteral("Recording stopped: "), close_writers());
    if (!on)
        return;

    calibration_format = true;
    closed_files.clear();
    data_lines = 0;
    unread_frames = 0;
    unfit_block_warned = false;
    if (!sensor || sensor_state != Sensor_Detect_Status::Detected) {
        emit recording_failed(QStringLiteral("Calibration recording not started: no sensor is detected."));
        return;
    }
    if (!CsvLayout::has_calibration_layout(sensor->type)) {
        const QString name = sensor->family.isEmpty() ? QStringLiteral("type %1").arg(sensor->type) : sensor->family;
        emit recording_failed(
            QStringLiteral("Calibration recording not started: samples of %1 have no calibration layout.").arg(name));
        return;
    }
    data_writer = open_writer(data_file_name, calibration_csv_header());
    if (data_writer->open_failed()) {
        report_recording_errors(QStringLiteral("Calibration recording not started: "), close_writers());
        return;
    }
    recording = true;
}

QString QTXB::data_csv_header() const
{
    if (!sensor)
        return QString();
    QString header = CsvLayout::data_header(*sensor, accel_in_ms2);
    // An export's rows name the range they were read at (see add_range_column).
    if (export_pass && !accel_spans.isEmpty() && header.endsWith(QLatin1Char('\n')))
        header.insert(header.size() - 1, QLatin1String(",Accel range(g)"));
    return header;
}

QString QTXB::calibration_csv_header() const
{
    return sensor ? CsvLayout::calibration_header(*sensor) : QString();
}

QString QTXB::interrupt_csv_header() const
{
    return sensor ? CsvLayout::interrupt_header(sensor->type) : QString();
}

QCsvWriter* QTXB::open_writer(const QString& path, const QString& header)
{
    // An export writes a file only once the record file has given it a row: a file that
    // turns out to hold no samples leaves an existing CSV file as it was.
    auto* writer = new QCsvWriter(path, export_pass);
    if (writer->open_failed())
        return writer;
    // The report comes from the writer's thread. It stops the recording it belongs to; once
    // that recording has ended, closing the file has reported the error already.
    const uint64_t run = recording_run;
    connect(writer, &QCsvWriter::failed, this, [this, run](const QString&) {
        if (run != recording_run)
            return;
        recording = false;
        report_recording_errors(failure_lead(export_pass, true), close_writers());
    });
    writer->append(header);
    return writer;
}

QStringList QTXB::close_writers()
{
    ++recording_run;
    QStringList errors;
    const struct
    {
        QCsvWriter** writer;
        uint64_t* rows;
        const QString& path;
    } files[] = {{&data_writer, &data_lines, data_file_name},
                 {&interrupt_writer, &interrupt_lines, interrupt_file_name},
                 {&magnet_writer, &magnet_lines, magnet_file_name}};
    for (const auto& file : files) {
        QCsvWriter* writer = std::exchange(*file.writer, nullptr);
        if (!writer)
            continue;
        // A failure of the last write is read below, not delivered into this loop.
        disconnect(writer, nullptr, this, nullptr);
        writer->close();
        const QString error = writer->error_string();
        if (!error.isEmpty())
            errors << error;
        // While recording, a counter tells the rows handed to the writer; from here on, the
        // rows in the file, whatever a failure or a removal left of them.
        *file.rows = writer->rows_written();
        closed_files.append(
            {file.path, *file.rows, writer->wrote_file(), !error.isEmpty() && !writer->removed(), writer->removed()});
        delete writer;
    }
    return errors;
}

QString QTXB::files_left_report(bool stopped_early) const
{
    QStringList lines;
    for (const ClosedFile& file : closed_files) {
        // A file never written was left as it was; a removed one is gone, as its error says.
        if (!file.written || file.removed)
            continue;
        const QString rows = rows_text(file.rows);
        lines << ((file.failed || stopped_early) ? QStringLiteral("%1: partial, %2").arg(file.path, rows)
                                                 : QStringLiteral("%1: %2").arg(file.path, rows));
    }
    if (lines.isEmpty())
        return QString();
    lines.prepend(QStringLiteral("Files left:"));
    return lines.join(QLatin1String("\r\n"));
}

void QTXB::report_recording_errors(const QString& lead, const QStringList& errors)
{
    // One failure, one report: files that failed together (a folder that does not exist, a
    // full disk) are named in it line by line, each with its reason.
    if (!errors.isEmpty())
        emit recording_failed(lead + errors.join(QLatin1String("\r\n")));
}

void QTXB::end_sensor_recording(const QString& reason)
{
    // A record file's export follows its own sensor rule; a magnetometer file alone needs no
    // sensor.
    if (mode != LiveBoard || (!data_writer && !interrupt_writer))
        return;
    set_recording(false);
    QStringList kept;
    for (const ClosedFile& file : std::as_const(closed_files)) {
        if (file.written && !file.removed)
            kept << QStringLiteral("%1 keeps its %2.").arg(file.path, rows_text(file.rows));
    }
    kept.prepend(QStringLiteral("Recording stopped: ") + reason + QLatin1Char('.'));
    if (const QString unread = unread_frames_note(); !unread.isEmpty())
        kept << unread;
    emit recording_ended(kept.join(QLatin1Char(' ')));
}

void QTXB::on_refused_frame(const QParser::Message_t& frame)
{
    // A block frame refused for its length claims more than the sensor's blocks hold; one
    // refused for its sum was hit on the way.
    count_unread_frame(frame.cmd == 'S' && frame.sub == 0xE2 &&
                       !parser.plausible_length(frame.cmd, frame.sub, frame.length));
}

void QTXB::count_unread_frame(bool unfit_block)
{
    // The sensor's samples are what such frames take from a file: a magnetometer file alone
    // misses none, and a paused recording writes no rows anyway.
    if (mode != LiveBoard || !recording || !data_writer)
        return;
    ++unread_frames;
    if (!unfit_block || unfit_block_warned || !sensor)
        return;
    unfit_block_warned = true;
    qCWarning(UserLog::category, "%s",
              qPrintable(QStringLiteral("Recording: the board's sample blocks no longer fit the %1 (%2) it reported, "
                                        "so they are not recorded (%3 unread so far). The board may hold another "
                                        "sensor; the recording's end counts every frame it could not read.")
                             .arg(sensor->model, sensor->family, frames_text(unread_frames))));
}

QString QTXB::unread_frames_note() const
{
    if (unread_frames == 0)
        return QString();
    return frames_text(unread_frames) +
           (unread_frames == 1 ? QStringLiteral(" of the board's stream could not be read and is not recorded.")
                               : QStringLiteral(" of the board's stream could not be read and are not recorded."));
}
