#pragma once

#include <QDateTime>
#include <QString>

class QFileDevice;

// Files the user names, in a dialog, a drop or a text field: whether one can be read, and
// which file a name for an output stands for.
class UserFile
{
public:
    // Why the file at `path` cannot be read; empty for a regular file that opens for reading.
    // Only a regular file is opened to find out: opening a FIFO for reading waits for a writer,
    // for ever when none comes, and a device may wait just as long.
    static QString read_fault(const QString& path);
    // "Cannot read <path>: <why>." for something that exists but cannot be read as a file;
    // empty for a file that can be read, and for a name of nothing, whose open fails at once
    // for the caller to report in its own words.
    static QString refusal(const QString& path);

    // Why `path` cannot be written as a file: "it is a folder" or "it is a FIFO, ..." for
    // something there that is no regular file; empty for a regular file and for a name of
    // nothing. Checked before any open for writing: the open of a FIFO waits for a reader, for
    // ever when none comes, and truncating a device is not the user's intent.
    static QString write_fault(const QString& path);
    // "Cannot write <path>: <why>." for such a path; empty where writing may be tried.
    static QString write_refusal(const QString& path);

    // The file a name for an output stands for: the canonical path of the file, or, while it
    // does not exist, the canonical path of its folder with the name. So "a.csv", "./a.csv" and
    // a link to it are one file.
    static QString target(const QString& path);
    // Whether two names stand for one file.
    static bool same_file(const QString& a, const QString& b);
    // Whether `path` still names the file `open` has open: false once that file was removed,
    // or replaced by another under the same name.
    static bool names_open_file(const QString& path, const QFileDevice& open);
    // Why the system cannot take `path` as a file name, when that is why it did not open: it is
    // not valid UTF-8 (such a name reaches the program with its bad bytes replaced, so no file
    // of the name shown exists), or it or a part of it is longer than the system allows. Empty
    // otherwise.
    static QString name_fault(const QString& path);

    // What a file looked like at one moment: a file that was rewritten, cut or grown since
    // differs in its size or its modification time.
    struct Stamp
    {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;

        bool operator==(const Stamp& other) const
        {
            return exists == other.exists && size == other.size && modified == other.modified;
        }
        bool operator!=(const Stamp& other) const { return !(*this == other); }
    };
    static Stamp stamp(const QString& path);
};
