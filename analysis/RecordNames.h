#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <functional>

// The names of the three PC-recording files (sensor data, interrupts, magnetometer): the
// default and automatic names and the suffix rule of names chosen in a dialog. The clock is a
// member so that automatic names can be checked at a chosen time.
class RecordNames
{
public:
    enum Kind { Data = 0, Interrupts = 1, Magnet = 2 };

    // The fixed texts of one kind of file.
    struct Texts
    {
        const char* kind_word;       // in the titles of the check warnings
        const char* browse_title;
        const char* browse_default;  // also the name set when automatic labelling goes off
        const char* open_title;      // title of the "No such file" warning
    };
    static const Texts& texts(Kind kind);

    // ".csv" appended unless the name already ends with it (case-sensitive).
    static QString with_csv_suffix(const QString& name);
    // A model name made fit to stand inside a file name: path separators, "..", ':' and
    // control characters become '_', so a name from the board cannot leave the folder.
    static QString safe_sensor_text(const QString& sensor);
    // The working folder's "Record" folder.
    static QString record_folder();
    // The folder of automatic names: the text before the last '/' of the data name, or the
    // record folder when that does not exist.
    static QString automatic_folder(const QString& data_name);
    // "_yyyy-MM-dd_hh-mm-ss" of a time.
    static QString stamp(const QDateTime& time);

    // Proposal of the save dialog that Start shows for an empty name.
    static QString start_default(Kind kind, const QString& sensor);
    // folder + "/Recorded_Data.csv" (likewise for the others).
    static QString plain_name(Kind kind, const QString& folder);
    // folder + "/Recorded_Data_" + sensor + stamp + ".csv"; the magnetometer name has no
    // sensor text. An empty folder stands for the record folder.
    QString automatic_name(Kind kind, const QString& folder, const QString& sensor) const;

    // The title and text of the warning for two of these names that stand for one file (so
    // "a.csv" and "./a.csv"): two writers would truncate and write the one file together. It
    // names both outputs and the file; empty when every file has a name of its own. An empty
    // name is an output that is not written.
    static const char* const shared_file_title;
    static QString shared_file(const std::array<QString, 3>& names);

    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
};
