// The frame parser on any byte stream. The first input byte sets how the rest is cut into
// chunks (its bit 6 bounds the payloads of four commands in both parsers, as a board object
// bounds its replies of a fixed size); a second parser takes the same bytes one parse_byte()
// at a time. Both must deliver
// the same frames and end in the same state, every delivered payload holds exactly its length
// field's bytes, and each good frame, built again by the frame writer, parses back to itself.

#include <QByteArray>
#include <QList>
#include <QObject>

#include <cstddef>
#include <cstdint>

#include "FuzzApp.h"
#include "Frame.h"
#include "QParser.h"

namespace {

struct Seen
{
    QList<QParser::Message_t> good;
    QList<QParser::Message_t> bad;
};

void listen(QParser& parser, Seen& seen)
{
    QObject::connect(&parser, &QParser::PayloadReceived, &parser,
                     [&seen](QParser::Message_t& message) { seen.good.append(message); }, Qt::DirectConnection);
    QObject::connect(&parser, &QParser::FramingError, &parser,
                     [&seen](QParser::Message_t message) { seen.bad.append(message); }, Qt::DirectConnection);
}

bool same(const QParser::Message_t& a, const QParser::Message_t& b)
{
    return a.cmd == b.cmd && a.sub == b.sub && a.length == b.length && a.checksum == b.checksum &&
           a.payload == b.payload;
}

bool same(const QList<QParser::Message_t>& a, const QList<QParser::Message_t>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i]))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    FuzzApp::init((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype chunk = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    QParser chunked;
    QParser bytewise;
    if (data[0] & 0x40) {
        for (QParser* parser : {&chunked, &bytewise})
            for (int cmd : {'M', 'S', 'm', 's'})
                for (int sub = 0; sub < 256; ++sub)
                    parser->set_longest_payload(uint8_t(cmd), uint8_t(sub), uint16_t((cmd ^ sub) & 0x3F));
    }
    Seen by_chunk, by_byte;
    listen(chunked, by_chunk);
    listen(bytewise, by_byte);
    // Chunk sizes vary along the stream, so that boundaries fall in every state.
    for (qsizetype at = 0, step = chunk; at < bytes.size(); at += step, step = 1 + (step * 7 + 3) % 97) {
        QByteArray piece = bytes.mid(at, step);
        chunked.parse(piece);
    }
    for (char byte : bytes)
        bytewise.parse_byte(uint8_t(byte));

    if (!same(by_chunk.good, by_byte.good) || !same(by_chunk.bad, by_byte.bad))
        FuzzApp::fail("chunked and byte-wise parsing delivered different frames");
    if (chunked.good_frames != bytewise.good_frames || chunked.error_count != bytewise.error_count ||
        chunked.byte_count != bytewise.byte_count || chunked.state != bytewise.state || chunked.sum != bytewise.sum)
        FuzzApp::fail("chunked and byte-wise parsing ended in different states");
    if (chunked.good_frames != int(by_chunk.good.size()) || chunked.byte_count != int(bytes.size()))
        FuzzApp::fail("counters disagree with what was delivered");

    for (const QParser::Message_t& message : by_chunk.good) {
        if (message.payload.size() != message.length)
            FuzzApp::fail("a delivered payload does not hold its length");
        QByteArray frame;
        const QByteArray payload(reinterpret_cast<const char*>(message.payload.data()), qsizetype(message.payload.size()));
        if (!Frame::build(message.cmd, message.sub, payload, frame))
            FuzzApp::fail("the frame writer refused a frame the parser accepted");
        QParser again;
        Seen back;
        listen(again, back);
        again.parse(frame);
        if (back.good.size() != 1 || !back.bad.isEmpty() || !same(back.good.first(), message) || again.state != 0)
            FuzzApp::fail("a frame built from a parsed message does not parse back to it");
    }
    return 0;
}
