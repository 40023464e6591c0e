#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QThread>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Cuts a byte stream into frames:
// 0xAA 0xBB, cmd, sub, 16-bit LE length, payload, 16-bit LE sum of cmd..payload.
// After a corruption every good frame that follows is still found: a byte that breaks the
// second sync byte is looked at again as a first sync byte, and when a frame fails its sum (or
// claims more than its kind can carry) the search restarts at the byte after its first sync
// byte, over the bytes that frame took.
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

    // The longest payload a message kind (cmd, sub) can carry, as its owner knows it: a frame of
    // that kind claiming more is refused at once as a bad frame instead of holding every frame
    // after it until its length has come. A kind without a bound takes any 16-bit length, as
    // the frame format allows; a new parser bounds nothing.
    void set_longest_payload(uint8_t cmd, uint8_t sub, uint16_t bound);
    void clear_longest_payload(uint8_t cmd, uint8_t sub);
    bool plausible_length(uint8_t cmd, uint8_t sub, uint16_t length) const;

    QParser();
    ~QParser() override;

    void set_sync_bytes(uint8_t first, uint8_t second);
    void reset();
    void parse_byte(uint8_t byte);
    void parse(QByteArray& bytes);
    void enqueue(QByteArray& bytes);
    // The stream has ended (the end of a file): a frame still being assembled can never be
    // completed. Its bytes after its first sync byte are searched again for frames, and true is
    // returned when there was one.
    bool end_of_stream();

    int good_frames = 0;
    int byte_count = 0;
    int error_count = 0;
    // Frames refused after their sync word: a bad checksum or an impossible length.
    int bad_frames = 0;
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
    // One step of the frame machine; parse_byte() without the byte count.
    void step(uint8_t byte);
    // Steps over `size` bytes, taking the long runs at once; stops early, returning how many
    // it took, when a failed frame has put its bytes in `rescan`.
    qsizetype step_span(const uint8_t* data, qsizetype size);
    // step_span() over the bytes, and over every failed frame's bytes before those after it.
    void consume(const uint8_t* data, qsizetype size);
    // Counts the frame being assembled as bad, reports it and queues its bytes as far as
    // `received` for a new search (rescan_frame); the machine is then back in state 0.
    void refuse_frame(int received);
    // Queues, for a new search, the bytes the frame being assembled took after its first sync
    // byte, as far as `received` (the state it had reached; 9 once its last byte came).
    void rescan_frame(int received);
    // The frame starting with the first sync byte at `frame`, in one step when the second
    // sync byte matches, its length is plausible and all of it lies within `available` bytes;
    // its size then, 0 (nothing done) otherwise.
    qsizetype parse_whole_frame(const uint8_t* frame, qsizetype available);

    std::vector<uint8_t> rescan;  // bytes to search again before the rest; empty between calls

    // Longest payload by sub-command, for each command that has a bound; 0xFFFF (any length)
    // where none is set. Tables only for the commands that need one: a probe's parser has none.
    // A bound may be lifted from another thread while frames are cut (a family chosen, a link
    // reset), so each entry is atomic; a table is only ever added by the owner's set-up or by
    // the thread that cuts the frames.
    std::array<std::unique_ptr<std::array<std::atomic<uint16_t>, 256>>, 256> longest;

    bool draining = false;  // a pass of run() is active or about to start
};

Q_DECLARE_METATYPE(QParser::Message_t)
