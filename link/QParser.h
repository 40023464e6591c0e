#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QThread>

#include <cstdint>
#include <vector>

// Cuts a byte stream into frames:
// 0xAA 0xBB, cmd, sub, 16-bit LE length, payload, 16-bit LE sum of cmd..payload.
class QParser : public QThread
{
    Q_OBJECT

public:
    struct Message_t
    {
        uint8_t cmd = 0;
        uint8_t sub = 0;
        uint16_t length = 0;
        std::vector<uint8_t> payload;
        uint16_t checksum = 0;
    };

    QParser();
    ~QParser() override;

    void set_sync_bytes(uint8_t first, uint8_t second);
    void reset();
    void parse_byte(uint8_t byte);
    void parse(QByteArray& bytes);
    void enqueue(QByteArray& bytes);

    int good_frames = 0;
    int byte_count = 0;
    int error_count = 0;
    uint8_t sync1 = 0xAA;
    uint8_t sync2 = 0xBB;
    QMutex queue_mutex;
    QMutex run_mutex;
    QList<QByteArray> chunks;
    int state = 0;
    Message_t message;
    uint16_t sum = 0;

signals:
    void PayloadReceived(QParser::Message_t& message);
    void FramingError(QParser::Message_t message);

protected:
    void run() override;

private:
    void clear_message();
    void finish_frame();
    // The frame starting with the first sync byte at `frame`, in one step when the second
    // sync byte matches and all of it lies within `available` bytes; false (nothing done)
    // otherwise.
    bool parse_whole_frame(const uint8_t* frame, qsizetype available);

    bool draining = false;  // a pass of run() is active or about to start
};

Q_DECLARE_METATYPE(QParser::Message_t)
