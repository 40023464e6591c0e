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

    explicit EmuSdService(EmuBoard& board);

    QList<Request> requests() const override;
    void handle(const EmuFrame& request) override;

    // 0 not detected, 1 detected, 2 corrupted, 3 invalid format (4 and 5 come from recording).
    void set_state(uint8_t state);
    void set_sectors(uint32_t sectors);
    void set_files(const QList<File>& files);
    // What the next card recording leaves on the card and reports when it stops.
    void set_record(const QByteArray& data, const RecordCounts& counts);
    QList<File> files() const;
    uint8_t state() const;

private:
    void send_status();
    void send_file_list();
    int find(const QByteArray& name) const;

    uint8_t card_state = 1;
    uint32_t sector_count = 3862528;  // about 1.8 GiB
    QList<File> card_files;
    QByteArray recording_name;
    int next_record = 1;
    QByteArray record_data = QByteArray("\xAA\xBB\x4D\x42\x00\x00\x8F\x00", 8);
    RecordCounts record_counts{100, 2, 10, 112};
};
