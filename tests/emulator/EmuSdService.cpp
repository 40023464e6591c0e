/*
 * Plays an SD card: a state byte decides which requests are served, frames the board sends can be
 * recorded, and stored files are streamed back in chunks. A recording starts and stops in
 * handle(), record_sent() fills it in between, and the stop turns it into a file on the card. For
 * a download, handle() leads only to the size reply; tick() then sends the chunks as the output
 * drains, woken at the times next_tick() gives. The chosen fault is consulted all along that
 * download path.
 */
#include "EmuSdService.h"

#include "EmuBoard.h"
#include "EmuMagnetService.h"
#include "EmuSensorService.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

constexpr int sector = 512;
// What a download leaves waiting in the board's output at most, in bytes.
constexpr qint64 output_window = 64 * 1024;
constexpr qint64 frame_overhead = 8;  // sync, command, sub-command, length, sum

// The states in which files can be listed, sized, deleted and downloaded: idle (1), recording (4)
// and paused (5).
bool usable(uint8_t state)
{
    return state == 1 || state == 4 || state == 5;
}

}  // namespace

EmuSdService::EmuSdService(EmuBoard& owner)
    : EmuService(owner)
{
}

QList<EmuService::Request> EmuSdService::requests() const
{
    return {{'s', 'C'}, {'s', 'r'}, {'s', 'p'}, {'s', 's'}, {'s', 'e'}, {'s', 'd'}, {'s', 'f'}, {'s', 'c'}};
}

// Compares whole names byte for byte; of two files with the same name the first one is found.
int EmuSdService::find(const QByteArray& name) const
{
    for (int i = 0; i < card_files.size(); ++i) {
        if (card_files[i].name == name)
            return i;
    }
    return -1;
}

void EmuSdService::send_status()
{
    // What follows the state byte depends on it: the sector count when idle, the file name while
    // recording or paused, nothing in the other states.
    QByteArray reply(1, char(card_state));
    if (card_state == 1)
        EmuFrame::append_u32(reply, sector_count);
    else if ((card_state == 4 || card_state == 5) && !unnamed_recording)
        reply += recording_name;
    board.send('s', 0xCD, reply);
}

void EmuSdService::send_file_list()
{
    // One frame takes the list: a card of more names than fit sends those that do, and says so.
    QByteArray list;
    qsizetype sent = 0;
    for (const File& file : card_files) {
        // The added 1 is the TAB. Checking before appending keeps a name from being cut in the
        // middle.
        if (list.size() + file.name.size() + 1 > EmuFrame::max_payload)
            break;
        list += file.name + '\t';
        ++sent;
    }
    if (sent < card_files.size()) {
        std::fprintf(stderr, "emulated SD card: %lld names do not fit in one file-list frame; the first %lld sent\n",
                     static_cast<long long>(card_files.size()), static_cast<long long>(sent));
    }
    board.send('s', 0xCF, list);
}

void EmuSdService::handle(const EmuFrame& request)
{
    auto done = [](bool ok) { return QByteArray(1, char(ok ? 1 : 0)); };
    switch (request.sub) {
    case 'C':
        send_status();
        if (usable(card_state))
            send_file_list();
        break;
    case 'r':
        // Only an idle card starts a recording, so a second start is refused and leaves the one
        // under way untouched.
        if (card_state != 1) {
            board.send('s', 0xFA, done(false));
            break;
        }
        // Number 7 gives REC_007.klr; 1000 keeps its four digits. Formatting does not reset the
        // counter, so names go on from where they were.
        recording_name = QByteArray("REC_") + QByteArray::number(next_record++).rightJustified(3, '0') + ".klr";
        card_state = 4;
        // The file opens with the sensor it records, as a record file does.
        record_data = EmuFrame::encode('S', 0xDE, board.sensor().report());
        record_counts = {};
        record_counts.packets = 1;  // the packets count every frame stored, the report too
        // Left over from an earlier recording, an unchanged configuration would not be stored in
        // this file.
        recorded_magnet_configuration.clear();
        board.send('s', 0xFA, done(true) + (unnamed_recording ? QByteArray() : recording_name));
        break;
    case 'p':
        // One request both pauses and resumes. The reply is 1 either way, so it tells only whether
        // there is a recording.
        if (card_state == 4 || card_state == 5)
            card_state = card_state == 4 ? 5 : 4;
        board.send('s', 0xFB, done(card_state == 4 || card_state == 5));
        break;
    case 's': {
        const bool ok = card_state == 4 || card_state == 5;
        QByteArray reply = done(ok);
        // A stop without a recording reports four zeros. Otherwise the counts come from the same
        // source as the file stored below.
        const RecordCounts counts = !ok ? RecordCounts{} : record_given ? given_counts : record_counts;
        for (uint32_t count : {counts.data, counts.interrupts, counts.magnet, counts.packets})
            EmuFrame::append_u32(reply, count);
        if (ok) {
            // The file has to be stored before its name and data are cleared. A given record
            // serves one stop only; the next recording keeps its own frames again.
            card_files.append({recording_name, record_given ? given_data : record_data});
            record_given = false;
            record_data.clear();
            recording_name.clear();
            card_state = 1;
        }
        board.send('s', 0xFC, reply);
        break;
    }
    case 'e':
        // Only an undetected card refuses. Formatting also brings a corrupted or invalid card back
        // to idle, and drops a recording under way without storing it.
        if (card_state == 0) {
            board.send('s', 0xCE, QByteArray(1, char(0)));
            break;
        }
        board.send('s', 0xCE, QByteArray(1, char(2)));
        card_files.clear();
        recording_name.clear();
        card_state = 1;
        board.send('s', 0xCE, QByteArray(1, char(1)));
        break;
    case 'f': {
        const int index = usable(card_state) ? find(request.payload) : -1;
        QByteArray reply = done(index >= 0);
        EmuFrame::append_u32(reply, index >= 0 ? uint32_t(card_files[index].data.size()) : 0);
        board.send('s', 0xFF, reply);
        break;
    }
    case 'c': {
        const int index = usable(card_state) ? find(request.payload) : -1;
        if (index >= 0)
            card_files.removeAt(index);
        board.send('s', 0xFD, done(index >= 0));
        break;
    }
    case 'd':
        if (download_fault == DownloadFault::Unanswered)
            break;
        // With an amount of 2, two requests are dropped and the third is answered, although the
        // fault stays set.
        if (download_fault == DownloadFault::RequestLost && fault_amount > 0) {
            --fault_amount;
            break;
        }
        if (download_fault == DownloadFault::AnsweredLate) {
            held_requests.append(request.payload);
            // The request that makes two waiting starts the delay. With an amount of 50, requests
            // at 0 and 200 ms have the first answered at about 250 ms.
            if (held_requests.size() == 2) {
                answering_late = true;
                late_answer_at = Clock::now() + std::chrono::milliseconds(fault_amount);
                board.reschedule();
            }
            break;
        }
        answer_download(request.payload);
        break;
    default:
        break;
    }
}

void EmuSdService::answer_download(const QByteArray& name)
{
    // A new request ends the download being sent, as a board that starts another file.
    downloading = false;
    const int index = usable(card_state) ? find(name) : -1;
    // This changes only the flag byte. Whether chunks follow depends on the index alone, which is
    // how a refused download can still be sent.
    const bool refused = index < 0 || download_fault == DownloadFault::RefusedThenSent;
    QByteArray size_reply(1, char(refused ? 0 : 1));
    uint32_t size = index >= 0 ? uint32_t(card_files[index].data.size()) : 0;
    if (download_fault == DownloadFault::Oversized)
        size = 0xFFFFFFFFu;
    EmuFrame::append_u32(size_reply, size);
    board.send('s', 0xF8, size_reply);
    if (index >= 0)
        start_download(card_files[index].data);
}

void EmuSdService::start_download(const QByteArray& data)
{
    // The download keeps its own data, so deleting the file or replacing the card's files
    // meanwhile does not disturb it.
    download_data = data;
    // Rounds up: 1025 bytes make (1025 + 511) / 512 = 3 chunks, the last of one byte. An empty
    // file has none.
    chunk_count = int((data.size() + sector - 1) / sector);
    chunk_order.clear();
    if (download_fault == DownloadFault::Shuffled || download_fault == DownloadFault::MissingChunk) {
        for (int i = 0; i < chunk_count; ++i)
            chunk_order.append(i);
        // The fixed seed makes the scrambled order repeatable. Without scrambling, the middle
        // chunk goes: index 1 of three, or the only one of a single-chunk file.
        if (download_fault == DownloadFault::Shuffled)
            std::shuffle(chunk_order.begin(), chunk_order.end(), std::mt19937(36));
        else if (chunk_count > 0)
            chunk_order.removeAt(chunk_count / 2);
    }
    next_chunk = 0;
    written_at_start = board.board_byte_count();
    queued_bytes = 0;
    downloading = true;
    next_send = Clock::now();
    board.reschedule();
}

void EmuSdService::send_chunk(int index)
{
    // The index is the chunk's place in the file, not in the sending order, so the host can put
    // scrambled chunks right. Widening it before the multiplication keeps offsets of 2 GiB and
    // more from overflowing an int.
    QByteArray chunk;
    EmuFrame::append_u32(chunk, uint32_t(index));
    chunk += download_data.mid(qsizetype(index) * sector, sector);
    if (download_fault == DownloadFault::PastEnd && index == chunk_count - 1)
        chunk += QByteArray(300, char(0xEE));
    // A full chunk counts 4 + 512 + 8 = 524 bytes towards the output window.
    queued_bytes += chunk.size() + frame_overhead;
    board.send('s', 0xF7, chunk);
}

// A running download comes first, so a late answer waits until it has ended. The maximum time
// point means there is nothing to do.
EmuService::Clock::time_point EmuSdService::next_tick() const
{
    if (downloading)
        return next_send;
    return answering_late ? late_answer_at : Clock::time_point::max();
}

void EmuSdService::tick(Clock::time_point now)
{
    // The requests held for a late answer go out in order, each once the one before has ended.
    if (!downloading && answering_late && now >= late_answer_at) {
        answer_download(held_requests.takeFirst());
        // The delay has passed by now, so a request still held is answered at the first tick after
        // this download ends.
        answering_late = !held_requests.isEmpty();
        if (!downloading)
            return;
    }
    // An empty order normally means file order. With a chunk left out it means that the file's
    // only chunk was removed, so nothing is to be sent.
    int total = chunk_order.isEmpty() && download_fault != DownloadFault::MissingChunk ? chunk_count
                                                                                      : int(chunk_order.size());
    // An amount that reaches the chunk count stops nothing: 3 of 10 chunks end in silence, 10 of
    // 10 end with the report.
    const bool stops = download_fault == DownloadFault::StopsMidway && fault_amount < total;
    if (stops)
        total = fault_amount;
    // Bytes queued less bytes written since the start are those still waiting. The check comes
    // before each chunk, so the last may pass the window: with nothing drained, 126 full chunks go
    // out, 66024 bytes.
    while (downloading && next_chunk < total &&
           written_at_start + queued_bytes - board.board_byte_count() < output_window) {
        send_chunk(chunk_order.isEmpty() ? next_chunk : chunk_order[next_chunk]);
        ++next_chunk;
    }
    if (downloading && next_chunk >= total) {
        if (!stops) {
            board.send('s', 0xF6, QByteArray(1, char(1)));
            ++finished_downloads;
        }
        downloading = false;
        download_data.clear();
    }
    // A full window is looked at again after a millisecond.
    next_send = now + std::chrono::milliseconds(1);
}

// Requests held for a late answer are dropped unanswered.
void EmuSdService::set_download_fault(DownloadFault fault, int amount)
{
    std::lock_guard lock(board.mutex());
    download_fault = fault;
    fault_amount = amount;
    held_requests.clear();
    answering_late = false;
}

void EmuSdService::set_unnamed_recording(bool unnamed)
{
    std::lock_guard lock(board.mutex());
    unnamed_recording = unnamed;
}

int EmuSdService::downloads_finished() const
{
    std::lock_guard lock(board.mutex());
    return finished_downloads;
}

void EmuSdService::set_state(uint8_t state)
{
    std::lock_guard lock(board.mutex());
    card_state = state;
}

void EmuSdService::set_sectors(uint32_t sectors)
{
    std::lock_guard lock(board.mutex());
    sector_count = sectors;
}

void EmuSdService::set_files(const QList<File>& files)
{
    std::lock_guard lock(board.mutex());
    card_files = files;
}

void EmuSdService::fill_files(int count)
{
    QList<File> files;
    files.reserve(std::max(count, 0));
    for (int i = 1; i <= count; ++i) {
        const QByteArray number = QByteArray::number(i).rightJustified(4, '0');
        files.append({"REC_" + number + ".klr", "file " + number});
    }
    set_files(files);
}

// The record is picked up at the stop, so it also replaces a recording already under way.
void EmuSdService::set_record(const QByteArray& data, const RecordCounts& counts)
{
    std::lock_guard lock(board.mutex());
    record_given = true;
    given_data = data;
    given_counts = counts;
}

// Register values have no count of their own and show up only among the packets.
void EmuSdService::record_sent(uint8_t cmd, uint8_t sub, const QByteArray& frame)
{
    if (card_state != 4)
        return;
    if (cmd == 'S' && sub == 0xE2)
        ++record_counts.data;
    else if (cmd == 'S' && sub == 0xCC)
        ++record_counts.interrupts;
    else if (cmd == 'm' && sub == 0x10)
        ++record_counts.magnet;
    else if (cmd != 'S' || (sub != 0xE1 && sub != 0xE4))  // the sensor's register values go in too
        return;
    if (cmd == 'm') {
        // The file holds no other magnetometer setting: its samples are read at the range
        // stored before them.
        const QByteArray configuration = board.magnet().configuration_payload();
        // The first magnetometer sample after a start adds two frames, taking the packets from 1
        // to 3 and the magnet count to 1.
        if (configuration != recorded_magnet_configuration) {
            record_data += EmuFrame::encode('m', 'A', configuration);
            ++record_counts.packets;
            recorded_magnet_configuration = configuration;
        }
    }
    ++record_counts.packets;
    record_data += frame;
}

QList<EmuSdService::File> EmuSdService::files() const
{
    std::lock_guard lock(board.mutex());
    return card_files;
}

uint8_t EmuSdService::state() const
{
    std::lock_guard lock(board.mutex());
    return card_state;
}
