#pragma once

#include <QFile>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

// One file of the board's SD card on its way to the PC. The board announces the size, sends the
// file in chunks, one sector after the other, each with its sector number, and ends with a
// report; the chunks go straight into a partial file beside the target, so nothing is held in
// memory by the board's word, and the target is replaced only by a partial file that the chunks
// filled up to the announced size.
//
// A chunk that is not the next one, or lies past the size, ends the download: its number is all
// that says where its bytes go, and a number the board got wrong (or the link changed) would
// otherwise write them anywhere up to 2 TiB into the partial file.
//
// The folder may be shared: the partial file gets a fresh name and is created only where no
// entry of that name exists, so it never writes through a link someone put there; it is moved
// onto the target by a rename, which replaces a link rather than following it. An entry of the
// target's name is replaced only with the user's consent.
//
// A download keeps the folder and name it was requested with. The board's replies carry no name
// and it answers requests in order, so each size reply belongs to the oldest request not answered
// yet, also one given up (for a newer request, or because the board kept silent): that reply is
// dropped, and the one after it belongs to the next request. A request that never reached the
// board would leave every later reply taken for the one before it; that shows when a reply was
// taken for a given-up request and the newer request then goes unanswered as well: the dropped
// reply was the newer one's, and the queue starts afresh. Only one download runs at a time: any
// size reply while it runs abandons it, a newer one's announcement or one dropped. Chunks and
// end reports while none runs are ignored. Where a write fails, error() gives the system's
// reason.
class SdDownload
{
public:
    // NoRequest: no request is open, the reply answers none; GivenUp: it answers a request
    // given up. Both are dropped whole: their chunks and end report too.
    enum class Start { NoRequest, GivenUp, Started, OpenFailed };
    struct StartResult
    {
        Start outcome;
        // GivenUp: the request whose reply it was.
        QString given_up;
        // The download that ran until this reply, ended by it; empty when none ran.
        QString interrupted;
    };
    // What the board's silence for silence_ms means: nothing (no download runs or is awaited),
    // a request it did not answer, one it did not answer after a reply taken for an earlier
    // request given up (OutOfStep: that reply was most likely this one's, and the requests
    // start afresh), or a download whose chunks stopped.
    enum class Silence { None, Unanswered, OutOfStep, Stalled };
    struct SilenceResult
    {
        Silence meaning;
        // The file given up; empty for None.
        QString name;
    };
    // OutOfPlace: not the next chunk; PastEnd: it begins at or past the announced size. Both
    // end the download.
    enum class Chunk { Ignored, Stored, OutOfPlace, PastEnd, WriteFailed };
    enum class End { Ignored, Saved, Failed, WriteFailed, NotReplaced };

    // How long the board may take to answer a download request with the file's size. The
    // request (8 bytes of frame and a name of at most 255) and the reply (13 bytes) take under
    // 25 ms at 115200 baud. Between them the board looks the file up and opens it, reading its
    // card's folder and allocation table: a few blocks for a card of a few hundred files, at
    // most 100 ms a block (the read time-out an SD card is held to), well under a second. Five
    // seconds leave room for a card of thousands of files and for a sensor stream that shares
    // the link, and do not keep the user waiting much longer than a board that is gone would.
    static constexpr int answer_time_ms = 5000;
    // How long a running download may go without a chunk. The board reads the file a sector at a
    // time, each read at most 100 ms, and a chunk of one sector takes under 50 ms at 115200 baud:
    // a stream sharing the link leaves the gap far below this.
    static constexpr int chunk_gap_ms = 5000;

    SdDownload() = default;
    ~SdDownload();
    SdDownload(const SdDownload&) = delete;
    SdDownload& operator=(const SdDownload&) = delete;

    // The user asked for a card file: it is saved as folder + "/" + file_name (a checked name);
    // `replace`: the user agreed to replace what has that name now.
    void request(const QString& folder, const QString& file_name, bool replace = false);
    // The board's size reply "done": the oldest request starts (a running one is abandoned).
    StartResult start(uint32_t size);
    // The board's size reply "not done": the oldest request is forgotten; a running download
    // goes on. False when that request had been given up (nobody waits for its answer).
    bool refuse();
    // A chunk at byte `offset`: taken when it begins where the bytes received so far end, and
    // below the announced size; its bytes at or past that size are dropped. Any other ends the
    // download (OutOfPlace, PastEnd). A chunk of a download announced with size 0 is ignored.
    Chunk add(uint64_t offset, const uint8_t* data, size_t size);
    // The board's end report. Saved only when it says done and every byte was received.
    // When the target's name is taken without the user's consent at the request, `may_replace`
    // is asked; without it, or when it says no, the download is dropped (NotReplaced).
    End finish(bool done, const std::function<bool()>& may_replace = {});
    // Drops a running download and its partial file.
    void abandon();
    // Drops the running download and gives up every request not answered yet: their replies,
    // which the board still sends in their turn, are ignored. The name of the download given
    // up (the running one, or the last one asked for), empty when there was none.
    QString give_up();
    // The name of the last request not answered yet that is not given up; empty when none.
    QString awaited_name() const;
    // Whether the board owes something the user waits for: a running download or an awaited
    // request. The board's silence is measured while it does.
    bool waiting() const { return active || !awaited_name().isEmpty(); }
    // How long the board may stay silent now: answer_time_ms for an awaited answer,
    // chunk_gap_ms within a download.
    int silence_ms() const { return active ? chunk_gap_ms : answer_time_ms; }
    // The board sent nothing for silence_ms: what it owes is given up (give_up()), keeping its
    // turn, or, when OutOfStep, every request not answered yet is forgotten.
    SilenceResult silent();
    // Drops the running download and every request not answered yet (the board is gone).
    // True when a download ran or a request was awaited.
    bool reset();

    bool running() const { return active; }
    // Of the running download, or the last one.
    QString file_name() const { return name; }
    QString target_path() const;
    // The partial file of the running download.
    QString partial_path() const { return part.fileName(); }
    uint32_t size() const { return announced; }
    // The bytes received of the running download, or the last one.
    uint64_t received() const { return received_bytes; }
    // received() x 100 / size, rounded down.
    uint64_t progress() const { return announced == 0 ? 0 : received_bytes * 100 / announced; }
    bool covered() const { return received_bytes == announced; }
    // The system's reason for the last OpenFailed or WriteFailed.
    QString error() const { return failure; }

    // Something of that name is there, a file, a folder, or a link, also one that leads nowhere.
    static bool entry_exists(const QString& path);

private:
    // Keeps the reason of the failed write and drops the download.
    Chunk write_failed();
    bool create_partial_file();

    struct Request
    {
        QString folder;
        QString name;
        bool replace;
        bool given_up = false;
    };
    QList<Request> pending;

    bool active = false;
    QString folder;
    QString name;
    bool replace = false;
    uint32_t announced = 0;
    uint64_t received_bytes = 0;
    QFile part;
    QString failure;
    // A reply was taken for a given-up request since the last one taken for its own request.
    bool took_given_up_reply = false;
};
