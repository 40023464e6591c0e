#pragma once

#include <QByteArray>
#include <QList>

#include "EmuService.h"

// The board's SD card: status and file list ('s','C' -> 's',0xCD then 's',0xCF), card recording
// (start 's','r' -> 0xFA with the new file's name, pause and resume 's','p' -> 0xFB, stop
// 's','s' -> 0xFC with four counts), format ('s','e' -> 0xCE "started", then 0xCE
// "formatted"), file size ('s','f' -> 0xFF), delete ('s','c' -> 0xFD) and download ('s','d' ->
// 0xF8 size, the file in 0xF7 chunks of one 512-byte sector each, 0xF6 done). A request the
// card cannot serve is answered with its "not done" form.
//
// A card recording stores what a board writes on its card: the sensor report, then every
// sensor-data block ('S',0xE2), register-values message ('S',0xE1 and 0xE4), interrupt-line
// sample ('S',0xCC) and magnetometer sample ('m',0x10) the board sends while it records (not
// while paused), each frame as it goes out before any link fault. Before the first magnetometer sample, and again whenever the setting
// has changed, it stores the magnetometer configuration ('m','A' with the range in force), so
// the file's samples decode at their own scale. The stop report counts the samples of each
// stream, and as packets every frame stored (the report and the configurations too).
// set_record() replaces the next recording with a given file and counts.
//
// A download is sent at the pace the host reads it (a bounded amount waits in the output), so a
// large file costs the board no more memory than the file; a download request while one is
// being sent ends the first without its end report. set_download_fault() makes downloads go
// wrong in the ways a board's might.
class EmuSdService : public EmuService
{
public:
    struct File
    {
        QByteArray name;
        QByteArray data;
    };
    struct RecordCounts
    {
        uint32_t data = 0;
        uint32_t interrupts = 0;
        uint32_t magnet = 0;
        uint32_t packets = 0;
    };

    enum class DownloadFault {
        None,
        Shuffled,         // the chunks in a scrambled order
        MissingChunk,     // the middle chunk left out
        PastEnd,          // the last chunk carries 300 more bytes than the file
        Oversized,        // the size announced is 4 GiB - 1, the file sent as it is
        RefusedThenSent,  // the size reply says "not done", the chunks and "done" follow anyway
        Unanswered,       // the request is left without any reply, as one the board never got
        // The next `amount` requests never reach the board (a frame lost on the link, or one whose
        // checksum it refused); the later ones are answered.
        RequestLost,
        // The board is busy when the request comes and answers it late: only once another
        // request has come, `amount` ms after that one, and then that one in its turn.
        AnsweredLate,
        // The board falls silent after `amount` chunks: no further chunk, no end report.
        StopsMidway,
    };

    explicit EmuSdService(EmuBoard& board);

    QList<Request> requests() const override;
    void handle(const EmuFrame& request) override;
    Clock::time_point next_tick() const override;
    void tick(Clock::time_point now) override;

    // 0 not detected, 1 detected, 2 corrupted, 3 invalid format (4 and 5 come from recording).
    void set_state(uint8_t state);
    void set_sectors(uint32_t sectors);
    void set_files(const QList<File>& files);
    // A card of `count` recordings named REC_0001.klr, REC_0002.klr and so on, each holding a
    // few bytes of its own. A name takes 13 bytes of the one file-list frame, TAB included, so
    // the frame holds at most max_filled_files of them; a list that does not fit (set_files()
    // too) is sent as far as it fits, with a word on the standard error.
    void fill_files(int count);
    static constexpr int filled_name_bytes = 13;
    static constexpr int max_filled_files = EmuFrame::max_payload / filled_name_bytes;
    // What the next card recording leaves on the card and reports when it stops, whatever
    // the board sends meanwhile.
    void set_record(const QByteArray& data, const RecordCounts& counts);
    // Called by the board for every message it sends: a recording keeps the samples and the
    // register values the board sends meanwhile.
    void record_sent(uint8_t cmd, uint8_t sub, const QByteArray& frame);
    QList<File> files() const;
    uint8_t state() const;
    void set_download_fault(DownloadFault fault, int amount = 0);
    // Card recordings whose start report and status name no file, as a board that tells none.
    void set_unnamed_recording(bool unnamed);
    // Downloads whose end report has gone out.
    int downloads_finished() const;

private:
    void send_status();
    void send_file_list();
    int find(const QByteArray& name) const;
    // The size reply to a download request, and the download of the file when the card has it.
    void answer_download(const QByteArray& name);
    void start_download(const QByteArray& data);
    void send_chunk(int index);

    uint8_t card_state = 1;
    uint32_t sector_count = 3862528;  // about 1.8 GiB
    QList<File> card_files;
    QByteArray recording_name;
    bool unnamed_recording = false;
    int next_record = 1;
    // The recording under way: its file and counts; a given record replaces the next one.
    QByteArray record_data;
    RecordCounts record_counts;
    QByteArray recorded_magnet_configuration;  // the last one stored in the recording
    bool record_given = false;
    QByteArray given_data;
    RecordCounts given_counts;

    // The download being sent: its file, the order of its chunks (empty: in order), the next
    // chunk, and the bytes queued since it started, against the board's written count.
    DownloadFault download_fault = DownloadFault::None;
    int fault_amount = 0;
    // Requests of an answer that comes late, oldest first, and when the first is answered.
    QList<QByteArray> held_requests;
    bool answering_late = false;
    Clock::time_point late_answer_at{};
    bool downloading = false;
    QByteArray download_data;
    QList<int> chunk_order;
    int chunk_count = 0;
    int next_chunk = 0;
    qint64 written_at_start = 0;
    qint64 queued_bytes = 0;
    Clock::time_point next_send{};
    int finished_downloads = 0;
};
