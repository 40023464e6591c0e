#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringEncoder>
#include <QThread>

#include "QueueDrain.h"

#include <atomic>
#include <vector>

// Writes lines of text to one file from its own thread, so that the thread that decodes the
// board's messages never waits for the disk. A line is any text: callers end each line
// themselves. The file is opened truncated in text mode (line feeds become the platform's
// line ends) and written as UTF-8: text is encoded as it is appended, as one stream would
// encode it, and lines that come as bytes are taken as UTF-8 already. The queue gathers what
// is appended into blocks of about a megabyte, each written with one call. An append starts
// the thread when it is idle; the thread writes until the queue stays empty for a moment,
// then ends.
//
// A writer made with `until_a_row` leaves the file as it is until a line after the first (the
// header) comes: only then is the file truncated and the header written with it. So a writer
// that is given no row empties no existing file. Whether the file can be opened is checked at
// once all the same, without changing it.
//
// A file that cannot be opened or written is reported once through failed(), with the system's
// reason; from then on the writer drops what it is given, and append() says so. A write that
// stops inside a row leaves the file cut back to its last whole line. The first text appended
// is the file's header: rows_written() counts the lines after it that reached the file.
// Closing checks that the path still names the file written; a file removed (or replaced)
// meanwhile is reported, and counts no rows.
class QCsvWriter : public QThread
{
    Q_OBJECT

public:
    explicit QCsvWriter(const QString& path, bool until_a_row = false);
    // Writes out what is still queued and closes the file if close() was not called; waits
    // for a running pass, never terminates it.
    ~QCsvWriter() override;

    // Queue lines for the writer thread. True when they were accepted for an open file; false
    // (and dropped) after a failure or after close().
    bool append(const QString& line);
    bool append_lines(const std::vector<QString>& lines);
    // The same for text already encoded (rows rendered as bytes).
    bool append_bytes(QByteArrayView lines);

    // Waits for a running pass, writes every line still queued, then closes the file.
    // Called once, from the appending thread, after its last append.
    void close();

    // False once the file failed to open or to write, and after close().
    bool is_open() const { return writable.load(); }
    // Whether the file could not be opened: the constructor's result, which a write failing
    // later in the writer thread does not change.
    bool open_failed() const { return open_refused; }
    // What went wrong, empty while nothing did.
    QString error_string() const;
    // Whole lines in the file after the header's, as far as the writer thread has written
    // them; after close(), the rows the file holds. Read in the appending thread.
    quint64 rows_written() const;
    // Whether the file at the path was opened for writing (and so emptied): a writer made with
    // `until_a_row` that never got a row leaves the file as it was.
    bool wrote_file() const { return opened_for_writing.load(); }
    // Whether close() found the file removed or replaced.
    bool removed() const { return file_removed; }

    QMutex queue_mutex;
    QMutex file_mutex;
    // What is still to be written, in append order, as UTF-8 blocks.
    QList<QByteArray> queue;
    QFile* file = nullptr;

signals:
    // Emitted at most once per writer. An open failure is delivered queued, so that a receiver
    // connected right after construction gets it; a write failure comes from the writer thread
    // (or from close()).
    void failed(const QString& message);

protected:
    void run() override;

private:
    // The queued block that `bytes` more go into (queue_mutex held): the last one, or a new
    // one once that is full.
    QByteArray& block_for(qsizetype bytes);
    // Queues encoded lines, in order, under one lock; false when the writer takes none.
    bool push(QList<QByteArray>& lines);
    // Writes `blocks` in order and flushes; file_mutex held by the caller.
    void write_lines(const QList<QByteArray>& blocks);
    // Writes one block whole; on a failure cuts the file back to its last whole line and
    // reports. False when the file failed.
    bool write_whole(const QByteArray& block);
    // Takes the line count of the header: the first text appended (appending thread).
    void note_first_text(quint64 lines);
    quint64 rows_in(quint64 lines) const;
    void fail(const QString& message);
    // The opening failure's report, delivered queued.
    void fail_to_open(const QString& message);
    // A deferred writer's lines: the header is held until a row follows it. False while
    // nothing is to be queued yet.
    bool release_held(QList<QByteArray>& lines);

    QString path;
    bool draining = false;  // a pass of run() is active or about to start (queue_mutex)
    QueueDrain::Wake more;  // woken by an append while the thread waits for lines
    std::atomic<bool> writable{false};
    bool open_refused = false;  // set in the constructor only, before the thread can start
    // Deferred opening (appending thread only): the file opens with the first write.
    bool deferred = false;
    bool header_held = false;
    QByteArray held_header;
    QStringEncoder encoder{QStringConverter::Utf8};  // appending thread only
    bool first_text_seen = false;                    // appending thread only
    // Lines of the header; set before the header is queued, so the writer thread sees it.
    std::atomic<quint64> header_lines{0};
    // Whole lines in the file, and the bytes they take on disk (writer thread, or close()).
    std::atomic<quint64> lines_in_file{0};
    qint64 whole_bytes = 0;
    std::atomic<bool> opened_for_writing{false};
    bool file_removed = false;  // set by close()
    mutable QMutex error_mutex;
    QString error_text;
};
